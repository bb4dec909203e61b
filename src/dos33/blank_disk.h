// The layout of a newly initialised DOS 3.3 or DOS 3.2 data disk, one
// sector at a time.
#pragma once

#include <cstdint>

#include "core/disk_geometry.h"

namespace dfy {

inline constexpr std::uint8_t default_volume = 254;

// The catalog of a blank disk: every sector of track 17 but the VTOC,
// from the last (15, or 12 on a 13-sector disk) down to 1.
constexpr std::uint16_t blank_catalog_first_sector(std::uint16_t sectors) {
  return static_cast<std::uint16_t>(sectors - 1);
}

// Fills `out` with sector (track, sector) of a blank disk of `sectors`
// sectors a track: zeros everywhere but the VTOC and the catalog chain.
// The VTOC links the catalog at 17/15 (17/12), carries the volume and the
// signature, starts the allocator on track 17 going up (so the first claim
// lands on track 18), and marks tracks 0-2 (where a bootable disk keeps
// DOS) and 17 in use: 496 sectors free (403 on a 13-sector disk, whose
// VTOC says release 2 in bytes 0 and 3, as DOS 3.2's INIT leaves it).
void blank_disk_sector(std::uint16_t track, std::uint16_t sector,
                       std::uint8_t volume, SectorSpan out,
                       std::uint16_t sectors = max_sectors_per_track);

}  // namespace dfy
