// What unpack finds wrong with a file it cannot read whole: the walk of
// `out -r` through the file's track/sector lists, followed without ending
// the run, to the first damage.
#pragma once

#include <cstdint>
#include <span>

#include "core/disk_geometry.h"
#include "core/disk_records.h"

namespace dfy {

struct FileDamage {
  // The finding as check words it ("list link to track 40 sector 1 is
  // outside the disk"); null when the file reads whole.
  const char* finding;
  // The pairs `out -r` hands on before the damage, in file order: each
  // data pair, and 0/0 for a hole of a file whose raw form keeps them.
  std::span<const TrackSector> pairs;
};

// Walks the file's lists as `out -r` does (its holes kept for the types
// whose raw form keeps them, else ending at the first zero pair) and stops
// at the first list link or data pair outside the disk, the first list
// met again (a loop), the first sector that cannot be read, or the walk
// limit of `out`, exactly where `out -r` would end the run. Reads only
// list sectors; the spans stay valid until the next call.
FileDamage find_file_damage(const CatalogEntry& entry);

}  // namespace dfy
