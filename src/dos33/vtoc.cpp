// Counting, claiming and releasing sectors in the in-memory VTOC. None of
// these touches the image; cmd_del and cmd_in write the VTOC back.
#include "dos33/vtoc.h"

#include "core/fatal.h"
#include "core/run_context.h"

namespace dfy {
namespace {

struct MapBit {
  std::size_t byte;  // index into free_map
  std::uint8_t mask;
};

// Sector s of a track is bit s + shift of the big-endian word in the
// first two bytes of the track's entry.
constexpr MapBit map_bit(std::uint16_t sectors, std::uint16_t track,
                         std::uint16_t sector) {
  const std::size_t entry = std::size_t{4} * track;
  const unsigned bit = sector + (max_sectors_per_track - sectors);
  if (bit >= 8) {
    return {entry, static_cast<std::uint8_t>(1u << (bit - 8))};
  }
  return {entry + 1, static_cast<std::uint8_t>(1u << bit)};
}

constexpr bool in_map(std::uint16_t sectors, std::uint16_t track,
                      std::uint16_t sector) {
  return track < track_count && sector < sectors;
}

}  // namespace

bool vtoc_signature_holds(const Vtoc& vtoc, std::uint16_t sectors) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&vtoc);
  for (const SignatureByte& sig : vtoc_signature) {
    if (bytes[sig.offset] != sig.value) return false;
  }
  return vtoc.sectors_per_track == sectors;
}

bool sector_is_free(const Vtoc& vtoc, std::uint16_t sectors,
                    std::uint16_t track, std::uint16_t sector) {
  if (!in_map(sectors, track, sector)) return false;
  const MapBit bit = map_bit(sectors, track, sector);
  return (vtoc.free_map[bit.byte] & bit.mask) != 0;
}

void set_sector_free(Vtoc& vtoc, std::uint16_t sectors, std::uint16_t track,
                     std::uint16_t sector, bool free) {
  if (!in_map(sectors, track, sector)) return;
  const MapBit bit = map_bit(sectors, track, sector);
  if (free) {
    vtoc.free_map[bit.byte] |= bit.mask;
  } else {
    vtoc.free_map[bit.byte] &= static_cast<std::uint8_t>(~bit.mask);
  }
}

bool sector_is_free(const Vtoc& vtoc, std::uint16_t track,
                    std::uint16_t sector) {
  return sector_is_free(vtoc, run_context.sectors_per_track, track, sector);
}

void set_sector_free(Vtoc& vtoc, std::uint16_t track, std::uint16_t sector,
                     bool free) {
  set_sector_free(vtoc, run_context.sectors_per_track, track, sector, free);
}

std::uint16_t count_free_sectors() {
  const Vtoc& vtoc = run_context.vtoc;
  unsigned count = 0;
  for (std::uint16_t track = 0; track < track_count; ++track) {
    for (std::uint16_t sector = 0; sector < run_context.sectors_per_track;
         ++sector) {
      if (sector_is_free(vtoc, track, sector)) ++count;
    }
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
    for (int sector = run_context.sectors_per_track - 1; sector >= 0;
         --sector) {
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
