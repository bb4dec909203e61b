// A file gathered by the list walk: the bytes of its data sectors in file
// order, and its holes where the walk keeps them, in one static buffer, as
// a view the converters read. The walk goes as far as it can: to the end
// of the chain, or to where its rules or damage stop it, which the caller
// learns after it has converted what was gathered.
#pragma once

#include "core/file_view.h"
#include "dos33/list_walk.h"

namespace dfy {

struct GatheredFile {
  FileView view;
  WalkEnd end;
  // Where the walk ended: the link or pair that stopped it.
  TrackSector at;
};

// Gathers the file whose lists start at `first_list` by the walk's
// `rules`. The walk never ends the run: a list link or data pair outside
// the disk and a sector that cannot be read stop it there, as far as the
// data went. The view stays valid until the next call.
const GatheredFile& gather_file(TrackSector first_list, ListWalkRules rules);

// For a walk stopped by a link or pair outside the disk or by a sector
// that cannot be read: ends the run as reading that sector would, with
// status 1 or 38. Returns for every other end.
void refuse_gathered_sector(const GatheredFile& file);

}  // namespace dfy
