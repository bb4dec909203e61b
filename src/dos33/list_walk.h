// The walk over one file's track/sector lists: the list sectors and then
// the pairs of each, in file order, holes included, until the chain ends
// or a stop rule of the walk's caller ends it first. Every command that
// follows a file's lists does it with this walk and says by its rules
// where the walk stops; the walk writes nothing and ends no run.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/disk_geometry.h"
#include "dos33/catalog.h"
#include "dos33/ts_list.h"

namespace dfy {

// What counts toward the walk limit of 560 steps. The count is tested
// before each list sector, so every pair of one list is handed on first.
enum class StepCount : std::uint8_t {
  none,             // nothing: the walk ends only by its stop rules
  lists,            // each list sector, and the test that finds the end
  lists_and_pairs,  // the same, and each data pair (not a hole)
};

struct ListWalkRules {
  // A 0/0 pair ends the file; otherwise it is a hole, handed on in its
  // place.
  bool hole_ends_file = false;
  StepCount steps = StepCount::none;
  // A list link outside tracks 0-34, sectors 0-15 ends the walk; otherwise
  // the read of it ends the run with status 1.
  bool stop_at_link_outside = false;
  // A list link to the VTOC or a catalog sector ends the walk: what such a
  // sector holds is no list.
  bool stop_at_structures = false;
  // A list sector met a second time ends the walk (a loop).
  bool stop_at_loop = false;
  // A list sector that cannot be read ends the walk; otherwise the read
  // ends the run with status 38.
  bool stop_at_unreadable = false;
  // A data pair outside the disk, or naming a sector that cannot be read,
  // ends the walk before it is handed on.
  bool stop_at_bad_pair = false;
};

// How the walk ended.
enum class WalkEnd : std::uint8_t {
  going,         // not yet
  end_of_chain,  // a 0/0 link, or the first 0/0 pair where it ends the file
  step_limit,    // the count reached the walk limit
  link_outside,  // a list link outside the disk
  structure,     // a list link to the VTOC or a catalog sector
  loop,          // a list sector met again
  unreadable,    // a list sector, or a data pair's sector, cannot be read
  pair_outside,  // a data pair outside the disk
};

enum class StepKind : std::uint8_t {
  list,  // a list sector, handed on before it is read
  data,  // a data pair
  hole,  // a 0/0 pair that does not end the file
};

struct ListStep {
  StepKind kind;
  TrackSector sector;
};

struct ListWalk {
  ListWalkRules rules;
  // The next list sector, or the one handed on last and not yet read.
  TrackSector location;
  TrackSectorList list;
  std::size_t next_pair;
  bool list_pending;
  std::uint16_t steps;
  WalkEnd end;
  // Where the walk ended: the link or pair that stopped it.
  TrackSector at;
  // The VTOC and catalog sectors, with stop_at_structures.
  SectorFlags structures;
  SectorFlags lists_seen;
};

// Starts a walk from the file's first list sector. With
// stop_at_structures the catalog chain is read now.
void start_list_walk(ListWalk& walk, TrackSector first_list,
                     ListWalkRules rules);

// The next step of the walk; false once it has ended, with walk.end and
// walk.at saying how and where.
bool next_list_step(ListWalk& walk, ListStep& step);

}  // namespace dfy
