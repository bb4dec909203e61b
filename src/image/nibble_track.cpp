#include "image/nibble_track.h"

#include <algorithm>

#include "image/gcr.h"

namespace dfy {
namespace {

// Appends nibbles to a track under construction.
struct TrackCursor {
  TrackNibbles& track;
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
  for (std::uint8_t p = 0; p < sectors_per_track; ++p) {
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

void encode_track_bits(const TrackNibbles& track,
                       std::span<std::uint8_t, track_bit_bytes> out) {
  std::fill(out.begin(), out.end(), std::uint8_t{0});
  std::size_t bit = 0;
  for (std::size_t i = 0; i < track.nibbles.size(); ++i) {
    const std::uint8_t nibble = track.nibbles[i];
    for (int b = 7; b >= 0; --b, ++bit) {
      if ((nibble >> b) & 1) {
        out[bit / 8] |= static_cast<std::uint8_t>(0x80u >> (bit % 8));
      }
    }
    if (track.sync[i]) bit += sync_nibble_bits - 8;
  }
}

}  // namespace dfy
