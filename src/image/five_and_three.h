// The 13-sector track encoding of DOS 3.2 and older: data fields in
// 5-and-3 nibbles (410 five-bit values and a checksum, each written as
// one of 32 disk bytes), the address prologue that tells such a disk, and
// the physical interleave its INIT writes round a track.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/disk_geometry.h"

namespace dfy {

// Nibbles of a 5-and-3 data field after its prologue: 410 values and one
// checksum nibble.
inline constexpr std::size_t data_field_nibbles_53 = 411;

// The sector number at each place round a 13-sector track, starting at
// any one of them: each is 3 less (mod 13) than the one before.
inline constexpr std::array<std::uint8_t, sectors_per_track_dos32>
    sector_of_place_13{0, 10, 7, 4, 1, 11, 8, 5, 2, 12, 9, 6, 3};

// Whether a nibble is one of the 32 disk bytes of 5-and-3 encoding.
bool is_data_disk_byte_53(std::uint8_t nibble);

// 5-and-3: a sector's 256 bytes as 411 disk nibbles, and back. Decoding
// fails (returns false, `out` unspecified) on a nibble that is not one of
// the 32 disk bytes or a wrong checksum; bits 3-4 of the first value,
// which carry nothing, are not looked at.
void encode_data_field_53(ConstSectorSpan data,
                          std::span<std::uint8_t, data_field_nibbles_53> out);
bool decode_data_field_53(
    std::span<const std::uint8_t, data_field_nibbles_53> in, SectorSpan out);

}  // namespace dfy
