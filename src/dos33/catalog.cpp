// The catalog walk and its two lookup visitors.
#include "dos33/catalog.h"

#include "cli/fatal.h"
#include "cli/run_context.h"
#include "dos33/sector_io.h"

namespace dfy {

std::uint16_t walk_catalog(CatalogVisitor visitor) {
  TrackSector link{run_context.vtoc.catalog_track,
                   run_context.vtoc.catalog_sector};
  std::uint16_t counter = 0;
  std::uint16_t result = 0;
  CatalogSector sector{};
  for (;;) {
    ++counter;
    if (counter >= walk_limit || result != 0 || is_none(link)) break;
    read_sector(link.track, link.sector, sector_bytes(sector));
    for (std::size_t i = 0; i < entries_per_catalog_sector; ++i) {
      result = visitor(sector.entries[i]);
      if (result != 0) {
        run_context.entry_pos =
            (EntryPosition{link.track} * sectors_per_track + link.sector) *
                sector_size +
            static_cast<EntryPosition>(catalog_entry_offset(i));
        break;
      }
    }
    link = sector.next;
  }
  if (counter >= walk_limit) {
    fatal_exit(ExitStatus::corrupted_directory, "\n***Corrupted directory\n\n");
  }
  return result;
}

std::uint16_t match_name(const CatalogEntry& entry) {
  if (entry_is_free_slot(entry)) return 0;
  for (std::size_t i = 0; i < apple_name_length; ++i) {
    if ((entry.name[i] & 0x7F) != run_context.target_name[i]) return 0;
  }
  run_context.entry = entry;
  return 1;
}

std::uint16_t find_free_slot(const CatalogEntry& entry) {
  return entry_is_free_slot(entry) ? 1 : 0;
}

}  // namespace dfy
