// The CRC-32 of WOZ files (polynomial 0xEDB88320, as zlib computes it).
#pragma once

#include <cstdint>
#include <span>

namespace dfy {

// Continues `crc` (0 to start) over `bytes`.
std::uint32_t crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc = 0);

}  // namespace dfy
