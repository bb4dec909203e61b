// The damage scan of unpack.
#include "folder/file_damage.h"

#include <array>
#include <cstdio>

#include "dos33/sector_io.h"
#include "dos33/ts_list.h"
#include "image/disk_image.h"
#include "types/file_types.h"

namespace dfy {
namespace {

// A chain visits each list sector once before the scan stops it, so the
// file's pairs number at most one list's worth for every sector.
constinit std::array<TrackSector, std::size_t{walk_limit} * pairs_per_list>
    pairs{};
constinit std::size_t pair_count = 0;
constinit std::array<bool, walk_limit> visited{};
constinit std::array<char, 96> finding{};

std::uint16_t index_of(TrackSector ts) {
  return static_cast<std::uint16_t>(ts.track * sectors_per_track + ts.sector);
}

FileDamage damaged(const char* format, TrackSector ts) {
  std::snprintf(finding.data(), finding.size(), format, unsigned{ts.track},
                unsigned{ts.sector});
  return {finding.data(), std::span(pairs.data(), pair_count)};
}

}  // namespace

FileDamage find_file_damage(const CatalogEntry& entry) {
  const FileTypeRow* row = file_type_row(entry.type);
  const bool keep_holes = row != nullptr && row->sparse_raw;
  pair_count = 0;
  visited.fill(false);
  constexpr const char* no_end = "track/sector lists do not end";
  constexpr const char* unreadable = "track %u sector %u: cannot be read";
  // Counted as out counts: each list sector (and the test that finds the
  // last link) and each data pair, tested before each list.
  std::uint16_t count = 0;
  TrackSector location{entry.list_track, entry.list_sector};
  TrackSectorList list{};
  for (;;) {
    ++count;
    if (count >= walk_limit) return damaged(no_end, location);
    if (is_none(location)) break;
    if (!on_disk(location)) {
      return damaged("list link to track %u sector %u is outside the disk",
                     location);
    }
    if (visited[index_of(location)]) return damaged(no_end, location);
    visited[index_of(location)] = true;
    if (!sector_readable(location.track, location.sector)) {
      return damaged(unreadable, location);
    }
    read_sector(location.track, location.sector, sector_bytes(list));
    location = list.next;
    for (const TrackSector pair : list.pairs) {
      if (is_none(pair) && !keep_holes) {
        location = {0, 0};
        break;
      }
      if (!is_none(pair)) {
        ++count;
        if (!on_disk(pair)) {
          return damaged("data pair track %u sector %u is outside the disk",
                         pair);
        }
        if (!sector_readable(pair.track, pair.sector)) {
          return damaged(unreadable, pair);
        }
      }
      pairs[pair_count++] = pair;
    }
  }
  return {nullptr, std::span(pairs.data(), pair_count)};
}

}  // namespace dfy
