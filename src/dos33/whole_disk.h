// Whole tracks of the run's image read into a copy of the disk in DOS
// logical order, through the same sector access every command uses.
#pragma once

#include <cstdint>
#include <span>

#include "core/disk_geometry.h"

namespace dfy {

using DiskBytes = std::span<std::uint8_t, image_size>;

// Reads every sector of tracks first to first + count - 1 into its place
// in `disk`. A sector of a nibble image that cannot be read ends the run
// with status 38.
void read_tracks(std::uint16_t first, std::uint16_t count, DiskBytes disk);

// The bytes of sector (track, sector) in a disk copy.
SectorSpan sector_of_disk(DiskBytes disk, std::uint16_t track,
                          std::uint16_t sector);

}  // namespace dfy
