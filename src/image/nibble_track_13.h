// A 13-sector track as this program writes one for DOS 3.2: a gap of
// self-syncs, then for each place round the track (the physical
// interleave of sector_of_place_13) the sector's address field and, when
// it was ever written, a short gap and its 5-and-3 data field; a sector
// never written has self-syncs where its data field would be, room for
// DOS to write one there later.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/disk_geometry.h"
#include "image/image_format.h"
#include "image/nibble_track.h"

namespace dfy {

// Self-syncs of a 13-sector disk are nine bits long in a bit stream: FF
// and one zero bit.
inline constexpr unsigned sync_nibble_bits_13 = 9;

// Gaps of the layout, in self-syncs.
inline constexpr std::size_t gap13_before_first = 88;
inline constexpr std::size_t gap13_after_address = 10;
inline constexpr std::size_t gap13_after_data = 40;

// Nibbles of a data field with its prologue and epilogue.
inline constexpr std::size_t data_field_length_13 = 3 + 411 + 3;
// Nibbles of an address field with its prologue and epilogue.
inline constexpr std::size_t address_field_length = 3 + 8 + 3;

// The self-syncs in place of a never-written sector's gap, data field and
// the gap after it: as many nibbles (a NIB), or as many bits as near as
// nine-bit self-syncs come (a bit stream).
constexpr std::size_t unwritten_syncs_13(bool bit_stream) {
  const std::size_t nibbles =
      gap13_after_address + data_field_length_13 + gap13_after_data;
  if (!bit_stream) return nibbles;
  const std::size_t bits =
      (gap13_after_address + gap13_after_data) * sync_nibble_bits_13 +
      data_field_length_13 * 8;
  return (bits + sync_nibble_bits_13 - 1) / sync_nibble_bits_13;
}

inline constexpr std::size_t max_track_nibbles_13 =
    gap13_before_first + sectors_per_track_dos32 *
                             (address_field_length + unwritten_syncs_13(false));

// One track as nibbles; `sync[i]` tells whether nibbles[i] is a self-sync.
struct Track13 {
  std::array<std::uint8_t, max_track_nibbles_13> nibbles;
  std::array<bool, max_track_nibbles_13> sync;
  std::size_t count;
};

// Lays out track `track` of a 13-sector disk: `data` holds its sectors
// (16 places, the first 13 used), `written` tells which have a data field.
// `bit_stream` sizes the gaps of never-written sectors for nine-bit
// self-syncs.
void encode_track_13(
    std::span<const std::uint8_t, max_sectors_per_track * sector_size> data,
    std::uint8_t track, std::uint8_t volume,
    std::span<const bool, max_sectors_per_track> written, bool bit_stream,
    Track13& out);

// Which sectors of track `track` of a disk of that shape have a data
// field: all of them, but those the shape marks never written.
std::array<bool, max_sectors_per_track> written_sectors(const DiskShape& shape,
                                                        std::uint8_t track);

// The track's length as a bit stream, and the stream itself in `out`
// (first bit in the top bit of the first byte, the bytes after the last
// bit zero).
std::uint32_t track_13_bit_count(const Track13& track);
void encode_track_13_bits(const Track13& track, std::span<std::uint8_t> out);

}  // namespace dfy
