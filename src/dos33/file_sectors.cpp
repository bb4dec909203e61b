// The sectors live files hold.
#include "dos33/file_sectors.h"

#include "dos33/sector_io.h"
#include "dos33/ts_list.h"
#include "image/disk_image.h"

namespace dfy {
namespace {

constexpr std::size_t flag_of(TrackSector ts) {
  return std::size_t{ts.track} * sectors_per_track + ts.sector;
}

// The lists of the file being followed, to stop at a loop.
constinit SectorFlags lists_seen{};
constinit SectorFlags* live_flags = nullptr;

std::uint16_t flag_live_entry(const CatalogEntry& entry) {
  if (!entry_is_free_slot(entry)) flag_file_sectors(entry, *live_flags);
  return 0;
}

}  // namespace

void flag_file_sectors(const CatalogEntry& entry, SectorFlags& flags) {
  lists_seen.fill(false);
  TrackSector link{entry.list_track, entry.list_sector};
  TrackSectorList list{};
  while (!is_none(link) && on_disk(link) && !lists_seen[flag_of(link)]) {
    lists_seen[flag_of(link)] = true;
    flags[flag_of(link)] = true;
    if (!sector_readable(link.track, link.sector)) return;
    read_sector(link.track, link.sector, sector_bytes(list));
    for (const TrackSector pair : list.pairs) {
      if (!is_none(pair) && on_disk(pair)) flags[flag_of(pair)] = true;
    }
    link = list.next;
  }
}

void flag_live_file_sectors(SectorFlags& flags) {
  live_flags = &flags;
  walk_catalog(flag_live_entry);
  live_flags = nullptr;
}

}  // namespace dfy
