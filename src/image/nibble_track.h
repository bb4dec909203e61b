// A standard 16-sector track as DOS 3.3 formats it, one disk nibble at a
// time: a gap of sync nibbles, then for each physical sector its address
// field, a short gap, its data field and a longer gap.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/disk_geometry.h"

namespace dfy {

// The sync nibble of the gaps. On a real disk (and in a WOZ bit stream)
// each one is followed by two zero bits, which lets the controller fall
// into step with the nibbles that follow.
inline constexpr std::uint8_t sync_nibble = 0xFF;
inline constexpr unsigned sync_nibble_bits = 10;

// Gaps of the standard layout, in sync nibbles.
inline constexpr std::size_t track_gap_before_first = 64;
inline constexpr std::size_t gap_after_address = 6;
inline constexpr std::size_t gap_after_data = 19;

// Nibbles of one sector: address prologue, field and epilogue, gap, data
// prologue, field and epilogue, gap.
inline constexpr std::size_t sector_nibbles =
    3 + 8 + 3 + gap_after_address + 3 + 343 + 3 + gap_after_data;
inline constexpr std::size_t track_nibbles =
    track_gap_before_first + max_sectors_per_track * sector_nibbles;

// A track's 16 sectors in DOS logical order.
using TrackData =
    std::span<const std::uint8_t, max_sectors_per_track * sector_size>;

// One track as nibbles; `sync[i]` tells whether nibbles[i] is a sync
// nibble of a gap (written with two more zero bits) or a field nibble.
struct TrackNibbles {
  std::array<std::uint8_t, track_nibbles> nibbles;
  std::array<bool, track_nibbles> sync;
};

// Lays out track `track` with the sectors of `data`: physical sector p
// carries logical sector logical_of_physical[p], and every address field
// names `volume`, `track` and p.
void encode_track_nibbles(TrackData data, std::uint8_t track,
                          std::uint8_t volume, TrackNibbles& out);

}  // namespace dfy

namespace dfy {

// Bits of a track's stream as a WOZ file holds it: eight per field
// nibble, ten per sync nibble.
inline constexpr std::uint32_t track_bit_count =
    (track_nibbles - track_gap_before_first -
     max_sectors_per_track * (gap_after_address + gap_after_data)) *
        8 +
    (track_gap_before_first +
     max_sectors_per_track * (gap_after_address + gap_after_data)) *
        sync_nibble_bits;
inline constexpr std::size_t track_bit_bytes = (track_bit_count + 7) / 8;

// Writes the track's bit stream into `out`, first bit in the top bit of
// the first byte, the rest of the last byte zero.
void encode_track_bits(const TrackNibbles& track,
                       std::span<std::uint8_t, track_bit_bytes> out);

// Writes the eight bits of `nibble`, then `zero_bits` zero bits, into a
// bit stream of `bit_count` bits (first bit in the top bit of the first
// byte) from bit `at` on, wrapping past the end to its start; returns the
// position after them. Bits outside those written are left as they are.
std::uint32_t put_nibble_bits(std::span<std::uint8_t> stream,
                              std::uint32_t bit_count, std::uint32_t at,
                              std::uint8_t nibble, unsigned zero_bits = 0);

}  // namespace dfy
