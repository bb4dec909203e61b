// Reading the catalog and the track/sector lists of the image in memory in
// either order, without the run context: nothing is read through the byte
// cursor and nothing can end the run.
#include "dos33/sector_order.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "core/disk_geometry.h"
#include "dos33/catalog.h"
#include "dos33/ts_list.h"
#include "image/disk_image.h"

namespace dfy {
namespace {

// The catalog is reached from the VTOC's link, which lies at the same
// place in both orders.
constexpr std::size_t vtoc_catalog_link = 1;

// Sectors visited by the chain being followed, by track * 16 + sector,
// marked with the number of the walk that visited them.
constinit std::array<std::uint32_t, max_sector_count> visited_by{};
constinit std::uint32_t walk_number = 0;

std::uint32_t start_walk() {
  if (++walk_number == 0) {
    visited_by.fill(0);
    walk_number = 1;
  }
  return walk_number;
}

std::size_t index_of(TrackSector ts) {
  return std::size_t{ts.track} * max_sectors_per_track + ts.sector;
}

TrackSector link_at(ConstSectorSpan bytes, std::size_t at) {
  return {bytes[at], bytes[at + 1]};
}

bool entry_is_sound(const FormatRow& order, const CatalogEntry& entry) {
  const std::uint32_t walk = start_walk();
  const std::uint32_t stated = get_u16le(entry.length);
  std::uint32_t counted = 0;
  TrackSector link{entry.list_track, entry.list_sector};
  while (!is_none(link)) {
    if (!on_disk(link, max_sectors_per_track) ||
        visited_by[index_of(link)] == walk)
      return false;
    visited_by[index_of(link)] = walk;
    const ConstSectorSpan list =
        sector_in_order(order, link.track, link.sector);
    ++counted;
    for (std::size_t p = 0; p < pairs_per_list; ++p) {
      const TrackSector pair =
          link_at(list, offsetof(TrackSectorList, pairs) + 2 * p);
      if (is_none(pair)) continue;
      if (!on_disk(pair, max_sectors_per_track)) return false;
      ++counted;
    }
    // A sound file's count is at most 65,535: its walk ends there.
    if (counted > stated) return false;
    link = link_at(list, offsetof(TrackSectorList, next));
  }
  return counted == stated;
}

}  // namespace

OrderReading read_in_order(const FormatRow& order) {
  OrderReading reading{};
  // The catalog's own walk keeps its marks in a table of its own, since
  // every entry walks its lists in between.
  static std::array<bool, max_sector_count> catalog_reached;
  catalog_reached.fill(false);
  TrackSector link = link_at(sector_in_order(order, vtoc_track, vtoc_sector),
                             vtoc_catalog_link);
  while (!is_none(link) && on_disk(link, max_sectors_per_track) &&
         !catalog_reached[index_of(link)]) {
    catalog_reached[index_of(link)] = true;
    ++reading.catalog_sectors;
    const ConstSectorSpan bytes =
        sector_in_order(order, link.track, link.sector);
    for (std::size_t i = 0; i < entries_per_catalog_sector; ++i) {
      CatalogEntry entry{};
      std::copy_n(bytes.begin() + catalog_entry_offset(i), sizeof entry,
                  reinterpret_cast<std::uint8_t*>(&entry));
      if (entry_is_free_slot(entry)) continue;
      if (entry_is_sound(order, entry)) {
        ++reading.sound_files;
      } else {
        ++reading.unsound_files;
      }
    }
    link = link_at(bytes, offsetof(CatalogSector, next));
  }
  return reading;
}

void choose_sector_order() {
  if (!sector_order_open_to_choice()) return;
  const FormatRow& named = image_format();
  const FormatRow& other =
      &named == &dos_order_row ? prodos_order_row : dos_order_row;
  const OrderReading in_other = read_in_order(other);
  if (in_other.unsound_files != 0) return;
  const OrderReading in_named = read_in_order(named);
  const bool longer_chain =
      in_other.catalog_sectors >= in_named.catalog_sectors + 3;
  if (in_other.sound_files == 0) {
    // A disk with no live file in either order: its catalog chain tells.
    // A blank disk's chain is 15 sectors in its own order and 2 in the
    // other, so a blank ProDOS-order disk under a .dsk name takes its
    // first file in ProDOS order, where every later run finds it.
    if (in_named.sound_files == 0 && in_named.unsound_files == 0 &&
        longer_chain) {
      use_sector_order(other);
    }
    return;
  }
  if (in_other.sound_files >= in_named.sound_files && longer_chain) {
    use_sector_order(other);
  }
}

}  // namespace dfy
