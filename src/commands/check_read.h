// How check reads a sector. Every sector check looks at passes through
// here, so a sector that cannot be read is met in one place.
#pragma once

#include "dos33/disk_geometry.h"

namespace dfy {

// Fills the buffer from a sector inside the disk and returns true when
// the sector could be read. A chain whose sector cannot be read is
// followed no further. A .dsk image holds every sector: a short image
// reads as 0xFF past its end, as everywhere else.
bool read_sector_for_check(TrackSector ts, SectorSpan buffer);

}  // namespace dfy
