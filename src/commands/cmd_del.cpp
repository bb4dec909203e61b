// del: deletes one file. The entry is marked deleted on the image before
// anything is released, and the VTOC is written last, so a run that fails
// on a damaged list leaves the file gone but its sectors still in use:
// never a sector marked free that a live file still holds.
//
// A damaged list may name the VTOC or a catalog sector. Those are never
// released: such a pair is passed over like a pair outside the disk, and a
// list location that names one ends the walk, since what it holds is no
// list. The next in would otherwise write a file over them.
#include "commands/commands.h"
#include "commands/file_names.h"
#include "commands/name_patterns.h"
#include "core/fatal.h"
#include "core/run_context.h"
#include "dos33/disk_shape.h"
#include "dos33/list_walk.h"
#include "dos33/sector_io.h"
#include "dos33/vtoc.h"

namespace dfy {

namespace {

// Deletes the file in the run's entry, at entry_pos, and writes the VTOC.
void delete_file() {
  // The list sectors are counted toward the walk limit, the data pairs
  // not; every pair of a list is freed, holes passed over.
  ListWalk walk;
  start_list_walk(walk,
                  {run_context.entry.list_track, run_context.entry.list_sector},
                  {.steps = StepCount::lists, .stop_at_structures = true});

  // As DOS deletes: the first list's track goes into the last name byte,
  // then byte 0 marks the entry deleted. Each is its own committed write,
  // in that order, so the entry is never deleted without its track kept.
  seek_image(static_cast<std::uint32_t>(run_context.entry_pos +
                                        deleted_list_track_offset));
  write_image_byte(run_context.entry.list_track);
  commit_image_writes();
  seek_image(run_context.entry_pos);
  write_image_byte(deleted_marker);
  commit_image_writes();

  ListStep step{};
  while (next_list_step(walk, step)) {
    // A pair outside the disk has no bit in the map and is passed over.
    if (step.kind == StepKind::hole ||
        (step.kind == StepKind::data &&
         is_flagged(walk.structures, step.sector))) {
      continue;
    }
    free_sector(step.sector.track, step.sector.sector);
  }
  if (walk.end == WalkEnd::step_limit) {
    fatal_exit(ExitStatus::del_corrupted_list, "Corrupted sector list\n\n");
  }
  write_sector(vtoc_track, vtoc_sector, sector_bytes(run_context.vtoc));
  tell_done("deleted", run_context.entry);
}

}  // namespace

// A pattern deletes every file it matches, one whole delete at a time, so
// a run that fails part-way leaves each file deleted or as it was. A
// locked match is refused before anything is written: a pattern is easily
// wider than meant, and locked files are the ones kept on purpose.
void cmd_del() {
  const std::span<const MatchedFile> files =
      match_files_or_refuse(ExitStatus::del_not_found);
  if (files.empty()) {
    find_file_or_refuse(ExitStatus::del_not_found);
    delete_file();
    return;
  }
  for (const MatchedFile& file : files) {
    if ((file.entry.type & locked_flag) != 0) {
      fatal_exit(ExitStatus::file_locked, "File locked.\n");
    }
  }
  for (const MatchedFile& file : files) {
    take_matched_file(file);
    delete_file();
  }
}

}  // namespace dfy
