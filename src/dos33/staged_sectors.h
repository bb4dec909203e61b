// Staging: the sectors of a new file written into a copy of the disk in
// memory first, and onto the image only once the whole file is there.
#pragma once

#include <span>

#include "core/disk_geometry.h"

namespace dfy {

// From here on every sector access of the run goes to a copy of the disk
// in memory, which starts as zeros; the image itself is not touched. A run
// that ends while the sectors are staged (Disk Full, a source read error)
// leaves the image exactly as it was: closing the image drops the copy.
void begin_staging();

// Ends staging and writes each of the sectors, in the order given, from
// the copy onto the image with write_sector.
void write_staged_sectors(std::span<const TrackSector> sectors);

}  // namespace dfy
