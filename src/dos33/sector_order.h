// The sector order of a plain sector image, read from the disk's own
// structure. A 143,360-byte file with no header may hold its sectors in
// DOS or in ProDOS order, and names are not to be trusted (.dsk is used
// for both): the order the name gives (ProDOS for .po, DOS otherwise) is
// kept unless the disk, read in the other order, is plainly a sound DOS
// 3.3 disk and plainly not one in the name's order, or a blank disk whose
// catalog chain is plainly longer in the other order.
#pragma once

#include <cstdint>

#include "image/image_format.h"

namespace dfy {

// What the structure looks like when read in one order.
struct OrderReading {
  // Catalog sectors reached from the VTOC's link before the chain ends
  // at 0/0, leaves the disk or comes back to a sector already reached.
  std::uint16_t catalog_sectors;
  // Live entries in those sectors whose track/sector lists all lie on the
  // disk, end at 0/0 without coming back to a list already visited, and
  // whose list sectors and nonzero data pairs add up to the entry's
  // sector count; and the other live entries.
  std::uint16_t sound_files;
  std::uint16_t unsound_files;
};

OrderReading read_in_order(const FormatRow& order);

// The other order is used, for reading and for writing, when read in it
// every live entry is sound, there is at least one and at least as many
// as in the name's order, and the catalog chain is at least 3 sectors
// longer than in the name's order. A disk with no live file in either
// order uses the other order when its catalog chain is at least 3 sectors
// longer in it, and the name's order otherwise. Images of other formats
// are left alone.
void choose_sector_order();

}  // namespace dfy
