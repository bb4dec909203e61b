// Track/sector lists: the chain of sectors that names a file's data sectors
// in file order.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/disk_geometry.h"
#include "dos33/vtoc.h"

namespace dfy {

// List sector layout:
//
//   offset  width  field
//   1       2      next           next list sector; 0/0 = last list
//   5       2      sector_offset  file place of pair 0, little-endian
//                                 (122 times the list's place in the chain)
//   12      244    pairs          122 track/sector pairs
//
// A pair of two zero bytes names no sector (a hole, or past the end of the
// file); any other pair, track 0 with a nonzero sector included, is a data
// pair. Readers use only the link and the pairs; every other byte is zero in
// the lists this program writes.
struct TrackSectorList {
  std::uint8_t unused_0;
  TrackSector next;
  std::array<std::uint8_t, 2> unused_3;
  std::array<std::uint8_t, 2> sector_offset;
  std::array<std::uint8_t, 5> unused_7;
  std::array<TrackSector, pairs_per_list> pairs;
};
static_assert(sizeof(TrackSectorList) == sector_size);
static_assert(offsetof(TrackSectorList, next) == 1);
static_assert(offsetof(TrackSectorList, sector_offset) == 5);
static_assert(offsetof(TrackSectorList, pairs) == 12);

}  // namespace dfy
