// The sectors the live files of a disk hold: every track/sector list of a
// file and every data sector its lists name, as check gives them owners.
#pragma once

#include "core/disk_records.h"
#include "dos33/catalog.h"

namespace dfy {

// Sets the flags of the entry's list sectors and of every data pair of
// its lists (zero pairs passed over, the pairs after them too). The chain
// is followed until its 0/0 link, a link outside the disk, a list sector
// met again (a loop) or one that cannot be read; a data pair outside the
// disk has no flag. Nothing fails and nothing is written.
void flag_file_sectors(const CatalogEntry& entry, SectorFlags& flags);

// flag_file_sectors for every live entry of the catalog. The catalog walk
// ends the run on a damaged catalog, as every command's does.
void flag_live_file_sectors(SectorFlags& flags);

}  // namespace dfy
