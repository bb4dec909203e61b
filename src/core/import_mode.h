// How `in` stores a host file.
#pragma once

#include <cstdint>

namespace dfy {

enum class ImportMode : std::uint8_t {
  raw = 0,     // bytes unchanged
  text = 1,    // bit 7 set on every byte, each line end stored as 0x8D
  binary = 2,  // 4-byte header (load address, length) before the data
  // Bytes unchanged, taken from a tokenised program instead of the source.
  program = 3,
};

}  // namespace dfy
