// The walk of `out` through one file's track/sector lists, for cmd_out
// and for any command that copies files out the same way.
#pragma once

#include "core/disk_geometry.h"
#include "dos33/list_walk.h"
#include "types/file_types.h"

namespace dfy {

// The rules of out's walk: lists and data pairs counted toward the walk
// limit; a 0/0 pair ends the file unless `keep_holes`.
ListWalkRules out_walk_rules(bool keep_holes);

// Called once per data pair, in file order; a hole is passed as 0/0.
using PairVisitor = void (*)(TrackSector pair);

// Hands every data pair of the lists from `first_list` to `visit`. A 0/0
// pair ends the file unless `keep_holes`, when it is handed on too (a
// random-access text file in raw mode). Ends the run with status 10 when
// lists and data sectors reach the walk limit (a loop).
void walk_data_pairs(TrackSector first_list, bool keep_holes,
                     PairVisitor visit);

// Converts the file whose lists start at `first_list` to the run's output:
// clears first_call, then positions the image at each data sector and
// calls `handler`; with `keep_holes`, each hole is written as 256 zero
// bytes.
void convert_file(TrackSector first_list, SectorHandler handler,
                  bool keep_holes);

// The same with a handler of its own for each hole (out -l, out -p), or
// null when a hole ends the file; the image is not positioned for it.
void convert_file_with_holes(TrackSector first_list, SectorHandler handler,
                             SectorHandler hole_handler);

}  // namespace dfy
