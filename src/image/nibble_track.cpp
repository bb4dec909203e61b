/*
 * Builds a 16-sector track in two passes. encode_track_nibbles must run first: it fills nibbles
 * and their sync flags in step, through a cursor that moves past each one. encode_track_bits then
 * reads both arrays, since the flag decides whether a nibble takes eight bits or ten.
 */
#include "image/nibble_track.h"

#include <algorithm>

#include "image/gcr.h"

namespace dfy {
namespace {

// Appends nibbles to a track under construction.
struct TrackCursor {
  TrackNibbles& track;
  // Has no bound of its own, so the layout must fill the arrays exactly: 64 + 16 * 388 = 6272
  // nibbles.
  std::size_t at = 0;

  void sync(std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      track.nibbles[at] = sync_nibble;
      track.sync[at] = true;
      ++at;
    }
  }
  void put(std::span<const std::uint8_t> nibbles) {
    for (const std::uint8_t nibble : nibbles) {
      track.nibbles[at] = nibble;
      track.sync[at] = false;
      ++at;
    }
  }
  void epilogue() {
    put(field_epilogue);
    const std::array<std::uint8_t, 1> end{field_epilogue_end};
    put(end);
  }
};

}  // namespace

void encode_track_nibbles(TrackData data, std::uint8_t track,
                          std::uint8_t volume, TrackNibbles& out) {
  TrackCursor cursor{out};
  cursor.sync(track_gap_before_first);
  std::array<std::uint8_t, data_field_nibbles> field{};
  for (std::uint8_t p = 0; p < max_sectors_per_track; ++p) {
    cursor.put(address_prologue);
    cursor.put(encode_address_field(volume, track, p));
    cursor.epilogue();
    cursor.sync(gap_after_address);
    cursor.put(data_prologue);
    const std::size_t logical = logical_of_physical[p];
    encode_data_field(
        ConstSectorSpan(data.data() + logical * sector_size, sector_size),
        field);
    cursor.put(field);
    cursor.epilogue();
    cursor.sync(gap_after_data);
  }
}

}  // namespace dfy

namespace dfy {

std::uint32_t put_nibble_bits(std::span<std::uint8_t> stream,
                              std::uint32_t bit_count, std::uint32_t at,
                              std::uint8_t nibble, unsigned zero_bits) {
  const unsigned bits = 8 + zero_bits;
  for (unsigned b = 0; b < bits; ++b) {
    // `b < 8` is tested first, so the shift count can't go negative for the trailing zero bits.
    const bool one = b < 8 && ((nibble >> (7 - b)) & 1) != 0;
    // Bit 10, for example, is in byte 1 under mask 0x20.
    const auto mask = static_cast<std::uint8_t>(0x80u >> (at % 8));
    std::uint8_t& byte = stream[at / 8];
    byte = one ? byte | mask : byte & static_cast<std::uint8_t>(~mask);
    at = at + 1 == bit_count ? 0 : at + 1;
  }
  return at;
}

void encode_track_bits(const TrackNibbles& track,
                       std::span<std::uint8_t, track_bit_bytes> out) {
  std::fill(out.begin(), out.end(), std::uint8_t{0});
  std::uint32_t at = 0;
  // The bits add up to 5808 * 8 + 464 * 10 = 51104, which is track_bit_count, so `at` returns to 0
  // only after the last nibble.
  for (std::size_t i = 0; i < track.nibbles.size(); ++i) {
    at = put_nibble_bits(out, track_bit_count, at, track.nibbles[i],
                         track.sync[i] ? sync_nibble_bits - 8 : 0);
  }
}

}  // namespace dfy
