/*
 * Lays out a 13-sector track as nibbles with self-sync flags, then packs it into bits. The track's
 * length varies with the sectors never written, so `count` is kept with the arrays and the later
 * passes stop there. The same bit_stream choice must suit the final use, as it sets the length of
 * the unwritten gaps.
 */
#include "image/nibble_track_13.h"

#include <algorithm>

#include "image/five_and_three.h"
#include "image/gcr.h"

namespace dfy {
namespace {

struct Cursor13 {
  Track13& track;

  void put(std::uint8_t nibble, bool sync) {
    track.nibbles[track.count] = nibble;
    track.sync[track.count] = sync;
    ++track.count;
  }
  void syncs(std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
      put(sync_nibble, true);
  }
  void field(std::span<const std::uint8_t> nibbles) {
    for (const std::uint8_t nibble : nibbles)
      put(nibble, false);
  }
  void epilogue() {
    field(field_epilogue);
    put(field_epilogue_end, false);
  }
};

}  // namespace

void encode_track_13(
    std::span<const std::uint8_t, max_sectors_per_track * sector_size> data,
    std::uint8_t track, std::uint8_t volume,
    std::span<const bool, max_sectors_per_track> written, bool bit_stream,
    Track13& out) {
  // `out` may hold an earlier track; resetting the count is enough, since entries past it are not
  // read.
  out.count = 0;
  Cursor13 cursor{out};
  cursor.syncs(gap13_before_first);
  std::array<std::uint8_t, data_field_nibbles_53> field{};
  for (const std::uint8_t sector : sector_of_place_13) {
    cursor.field(address_prologue_13);
    cursor.field(encode_address_field(volume, track, sector));
    cursor.epilogue();
    if (!written[sector]) {
      // With bit_stream this is 421 self-syncs, 3789 bits against the 3786 of a written sector's
      // gaps and data field; without it, 467 nibbles, exactly as many as a written sector takes.
      cursor.syncs(unwritten_syncs_13(bit_stream));
      continue;
    }
    cursor.syncs(gap13_after_address);
    cursor.field(data_prologue);
    // The number in the address field also indexes `data` directly; only the order round the track
    // is interleaved.
    encode_data_field_53(
        ConstSectorSpan(data.data() + std::size_t{sector} * sector_size,
                        sector_size),
        field);
    cursor.field(field);
    cursor.epilogue();
    cursor.syncs(gap13_after_data);
  }
}

std::array<bool, max_sectors_per_track> written_sectors(const DiskShape& shape,
                                                        std::uint8_t track) {
  std::array<bool, max_sectors_per_track> written{};
  for (std::uint16_t s = 0; s < max_sectors_per_track; ++s) {
    // A null never_written means that every sector has a data field, so the pointer is tested
    // before it is followed.
    written[s] = shape.never_written == nullptr ||
                 !(*shape.never_written)[sector_place_index(track, s)];
  }
  return written;
}

std::uint32_t track_13_bit_count(const Track13& track) {
  std::uint32_t bits = 0;
  for (std::size_t i = 0; i < track.count; ++i)
    bits += track.sync[i] ? sync_nibble_bits_13 : 8;
  return bits;
}

void encode_track_13_bits(const Track13& track, std::span<std::uint8_t> out) {
  // Counted before any bit is written, because put_nibble_bits needs the wrap point; `out` must
  // hold this many bits, rounded up to whole bytes.
  const std::uint32_t bit_count = track_13_bit_count(track);
  std::fill(out.begin(), out.end(), std::uint8_t{0});
  std::uint32_t at = 0;
  for (std::size_t i = 0; i < track.count; ++i) {
    at = put_nibble_bits(out, bit_count, at, track.nibbles[i],
                         track.sync[i] ? sync_nibble_bits_13 - 8 : 0);
  }
}

}  // namespace dfy
