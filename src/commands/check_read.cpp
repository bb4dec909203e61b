// Sector reads of check.
#include "commands/check_read.h"

#include "dos33/sector_io.h"

namespace dfy {

bool read_sector_for_check(TrackSector ts, SectorSpan buffer) {
  read_sector(ts.track, ts.sector, buffer);
  return true;
}

}  // namespace dfy
