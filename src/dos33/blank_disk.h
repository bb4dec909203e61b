// The layout of a newly initialised DOS 3.3 data disk, one sector at a time.
#pragma once

#include <cstdint>

#include "core/disk_geometry.h"

namespace dfy {

inline constexpr std::uint8_t default_volume = 254;

// The catalog of a blank disk: 15 sectors on track 17, sector 15 down to 1.
inline constexpr std::uint16_t blank_catalog_first_sector = 15;

// Fills `out` with sector (track, sector) of a blank disk: zeros everywhere
// but the VTOC and the catalog chain. The VTOC links the catalog at 17/15,
// carries the volume and the signature, starts the allocator on track 17
// going up (so the first claim lands on track 18), and marks tracks 0-2
// (where a bootable disk keeps DOS) and 17 in use: 496 sectors free.
void blank_disk_sector(std::uint16_t track, std::uint16_t sector,
                       std::uint8_t volume, SectorSpan out);

}  // namespace dfy
