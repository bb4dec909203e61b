// Counting, claiming and releasing sectors in the in-memory VTOC. None of
// these touches the image; cmd_del and cmd_in write the VTOC back.
#include "dos33/vtoc.h"

#include <bit>

#include "core/fatal.h"
#include "core/run_context.h"

namespace dfy {
namespace {

struct MapBit {
  std::size_t byte;  // index into free_map
  std::uint8_t mask;
};

constexpr MapBit map_bit(std::uint16_t track, std::uint16_t sector) {
  const std::size_t entry = std::size_t{4} * track;
  if (sector >= 8) {
    return {entry, static_cast<std::uint8_t>(1u << (sector - 8))};
  }
  return {entry + 1, static_cast<std::uint8_t>(1u << sector)};
}

constexpr bool in_map(std::uint16_t track, std::uint16_t sector) {
  return track < track_count && sector < sectors_per_track;
}

}  // namespace

bool sector_is_free(const Vtoc& vtoc, std::uint16_t track,
                    std::uint16_t sector) {
  if (!in_map(track, sector)) return false;
  const MapBit bit = map_bit(track, sector);
  return (vtoc.free_map[bit.byte] & bit.mask) != 0;
}

void set_sector_free(Vtoc& vtoc, std::uint16_t track, std::uint16_t sector,
                     bool free) {
  if (!in_map(track, sector)) return;
  const MapBit bit = map_bit(track, sector);
  if (free) {
    vtoc.free_map[bit.byte] |= bit.mask;
  } else {
    vtoc.free_map[bit.byte] &= static_cast<std::uint8_t>(~bit.mask);
  }
}

std::uint16_t count_free_sectors() {
  const Vtoc& vtoc = run_context.vtoc;
  unsigned count = 0;
  for (std::size_t track = 0; track < track_count; ++track) {
    count += static_cast<unsigned>(std::popcount(vtoc.free_map[4 * track]));
    count += static_cast<unsigned>(std::popcount(vtoc.free_map[4 * track + 1]));
  }
  return static_cast<std::uint16_t>(count);
}

void allocate_sector(std::uint16_t& track_out, std::uint16_t& sector_out) {
  Vtoc& vtoc = run_context.vtoc;
  int step = vtoc.direction == direction_up ? 1 : -1;
  int track = vtoc.last_track % track_count;

  // The scan follows the cycle from the start track in the stored
  // direction. Entered going the "wrong" way (down from 18 or above, up
  // from 17 or below) it passes its start before reaching the far end of
  // the disk, so it keeps going until every track has been tried.
  std::array<bool, track_count> tried{};
  unsigned tried_count = 0;
  while (tried_count < track_count) {
    if (!tried[track]) {
      tried[track] = true;
      ++tried_count;
    }
    for (int sector = sectors_per_track - 1; sector >= 0; --sector) {
      const auto t = static_cast<std::uint16_t>(track);
      const auto s = static_cast<std::uint16_t>(sector);
      if (sector_is_free(vtoc, t, s)) {
        set_sector_free(vtoc, t, s, false);
        vtoc.last_track = static_cast<std::uint8_t>(track);
        vtoc.direction = step == 1 ? direction_up : direction_down;
        ++run_context.sectors_allocated;
        track_out = t;
        sector_out = s;
        return;
      }
    }
    track += step;
    if (track >= track_count) {
      track = vtoc_track;
      step = -1;
    } else if (track < 0) {
      track = vtoc_track + 1;
      step = 1;
    }
  }
  fatal_exit(ExitStatus::disk_full, "Disk Full.\n");
}

void free_sector(std::uint16_t track, std::uint16_t sector) {
  set_sector_free(run_context.vtoc, track, sector, true);
}

}  // namespace dfy
