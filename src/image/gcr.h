// The Disk II's 16-sector track encoding as DOS 3.3 writes it: address
// fields in 4-and-4 nibbles, data fields in 6-and-2 nibbles, and the
// interleave between the sector numbers on the track and DOS's own.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/disk_geometry.h"

namespace dfy {

inline constexpr std::array<std::uint8_t, 3> address_prologue{0xD5, 0xAA, 0x96};
inline constexpr std::array<std::uint8_t, 3> data_prologue{0xD5, 0xAA, 0xAD};
// The address prologue of a 13-sector disk (DOS 3.2 and older), which
// this program does not read.
inline constexpr std::array<std::uint8_t, 3> address_prologue_13{0xD5, 0xAA,
                                                                 0xB5};
inline constexpr std::array<std::uint8_t, 2> field_epilogue{0xDE, 0xAA};

// Nibbles of an address field after its prologue: volume, track, sector
// and checksum, two 4-and-4 nibbles each.
inline constexpr std::size_t address_field_nibbles = 8;
// Nibbles of a data field after its prologue: 342 of 6-and-2 data and one
// checksum nibble.
inline constexpr std::size_t data_field_nibbles = 343;

// The DOS logical sector that each physical sector of a track holds.
extern const std::array<std::uint8_t, max_sectors_per_track>
    logical_of_physical;
// The physical sector that holds each DOS logical sector.
extern const std::array<std::uint8_t, max_sectors_per_track>
    physical_of_logical;

// 4-and-4: a byte as two nibbles (odd bits, then even bits, each with the
// other bits set), and back.
std::array<std::uint8_t, 2> encode_4and4(std::uint8_t value);
std::uint8_t decode_4and4(std::uint8_t first, std::uint8_t second);

// The eight nibbles of an address field; the checksum is the exclusive or
// of volume, track and sector.
std::array<std::uint8_t, address_field_nibbles> encode_address_field(
    std::uint8_t volume, std::uint8_t track, std::uint8_t sector);

// What an address field names.
struct AddressField {
  std::uint8_t volume;
  std::uint8_t track;
  std::uint8_t sector;
};
// Reads the eight nibbles after an address prologue; false when the
// checksum does not match (`out` then holds what was read).
bool decode_address_field(
    std::span<const std::uint8_t, address_field_nibbles> in, AddressField& out);

// The third epilogue nibble DOS writes after both kinds of field; readers
// need only the first two.
inline constexpr std::uint8_t field_epilogue_end = 0xEB;

// 6-and-2: a sector's 256 bytes as 343 disk nibbles, and back. Decoding
// fails (returns false, `out` unspecified) on a nibble that is not a valid
// 6-and-2 disk byte or a wrong checksum.
// Whether a nibble is one of the 64 disk bytes of 6-and-2 encoding.
bool is_data_disk_byte(std::uint8_t nibble);

void encode_data_field(ConstSectorSpan data,
                       std::span<std::uint8_t, data_field_nibbles> out);
bool decode_data_field(std::span<const std::uint8_t, data_field_nibbles> in,
                       SectorSpan out);

}  // namespace dfy
