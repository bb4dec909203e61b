// The 64-byte header of a 2IMG file; numbers are little endian.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace dfy {

inline constexpr std::size_t two_img_header_size = 64;
inline constexpr std::array<std::uint8_t, 4> two_img_magic{'2', 'I', 'M', 'G'};
inline constexpr std::size_t two_img_creator = 4;        // four letters
inline constexpr std::size_t two_img_header_length = 8;  // 16 bits
inline constexpr std::size_t two_img_version = 10;       // 16 bits
inline constexpr std::size_t two_img_format = 12;        // 32 bits
inline constexpr std::size_t two_img_flags = 16;         // 32 bits
inline constexpr std::size_t two_img_blocks = 20;        // 32 bits
inline constexpr std::size_t two_img_data_offset = 24;   // 32 bits
inline constexpr std::size_t two_img_data_length = 28;   // 32 bits
inline constexpr std::size_t two_img_comment_offset = 32;
inline constexpr std::size_t two_img_comment_length = 36;
inline constexpr std::size_t two_img_creator_offset = 40;
inline constexpr std::size_t two_img_creator_length = 44;

// Values of the format field.
inline constexpr std::uint32_t two_img_dos_order = 0;
inline constexpr std::uint32_t two_img_prodos_order = 1;
inline constexpr std::uint32_t two_img_nibbles = 2;

// Flags: the low byte holds the disk volume when this bit is set.
inline constexpr std::uint32_t two_img_volume_valid = 0x100;
inline constexpr std::uint32_t two_img_volume_mask = 0xFF;

}  // namespace dfy
