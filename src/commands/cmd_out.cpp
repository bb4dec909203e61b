// out: copies one file to a host file or standard output, converting it by
// its type unless raw mode is on.
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdio>

#include "commands/commands.h"
#include "commands/file_export.h"
#include "commands/name_patterns.h"
#include "commands/out_file.h"
#include "commands/out_files.h"
#include "commands/output.h"
#include "convert/extract.h"
#include "core/fatal.h"
#include "core/run_context.h"
#include "dos33/disk_shape.h"
#include "dos33/list_walk.h"
#include "dos33/sector_io.h"
#include "types/file_types.h"

namespace dfy {

const char out_usage_lines[] =
    "usage: dfy out -l <record_length> <dsk_image> <dfy_name> [<dest_file>]\n"
    "usage: dfy out -p <dsk_image> <dfy_name> [<dest_file>]\n"
    "usage: dfy out -x <dsk_image> <dfy_name> [<dest_file>]\n"
    "usage: dfy out -d [--65c02] <dsk_image> <dfy_name> [<dest_file>]\n";
namespace {

void write_zero_sector() {
  for (std::uint16_t i = 0; i < sector_size; ++i) {
    putc_unlocked(0, run_context.output);
  }
}

// The handlers convert_file_with_holes calls for each data sector and each
// hole of its file.
constinit SectorHandler current_handler = nullptr;
constinit SectorHandler current_hole_handler = nullptr;

void convert_pair(TrackSector pair) {
  if (is_none(pair)) {
    current_hole_handler();
    return;
  }
  seek_sector(pair.track, pair.sector);
  current_handler();
}

// With -v: the file and where it went.
void tell_copied() {
  tell_done("copied", run_context.entry,
            run_context.stream_named != 0 || run_context.host_name[0] == '\0'
                ? "stdout"
                : run_context.host_name);
}

// Runs one of the forms that copy one file in another shape.
void copy_in_form(void (*form)()) {
  form();
  tell_copied();
}

}  // namespace

void cmd_out() {
  if (run_context.record_length != 0) {
    copy_in_form(cmd_out_records);
    return;
  }
  if (run_context.picture != 0) {
    copy_in_form(cmd_out_picture);
    return;
  }
  if (run_context.hex_dump != 0) {
    copy_in_form(cmd_out_hex);
    return;
  }
  if (run_context.disassembly != 0) {
    if (run_context.cmos != 0) {
      copy_in_form(cmd_out_disassembly_65c02);
    } else {
      copy_in_form(cmd_out_disassembly);
    }
    return;
  }
  if (out_matching_files()) return;
  find_out_file();
  write_out_file();
}

void write_out_file() {
  const FileTypeRow* row = file_type_row(run_context.entry.type);
  const bool keeps_holes = row != nullptr && row->sparse_raw;

  SectorHandler handler = extract_raw;
  if (run_context.raw == 0) {
    handler = row != nullptr ? row->converter : nullptr;
    if (handler == nullptr) {
      fatal_exit(ExitStatus::out_raw_only_type,
                 "File type supported in raw mode only.\n");
    }
  }

  const char* mode = "w";
  if (run_context.raw != 0 || (row != nullptr && row->binary_host_form)) {
    mode = "wb";
    // Bytes a terminal would garble go to standard output only when it
    // is named outright and is no terminal.
    if (run_context.output != nullptr &&
        (run_context.stream_named == 0 || isatty(fileno(stdout)) != 0)) {
      fatal_exit(ExitStatus::out_stdout_binary,
                 "stdout not allowed for binary output.\n");
    }
  }
  // Opened only now, so a run refused above leaves the destination alone.
  open_destination(mode);
  // The file goes out in large blocks, as cat and cp write theirs: a
  // 491-sector file is two writes, not one for every 4 KiB.
  static std::array<char, std::size_t{64} * 1024> output_buffer;
  std::setvbuf(run_context.output, output_buffer.data(), _IOFBF,
               output_buffer.size());

  convert_file({run_context.entry.list_track, run_context.entry.list_sector},
               handler, keeps_holes && run_context.raw != 0);
  close_output();
  tell_copied();
}

ListWalkRules out_walk_rules(bool keep_holes) {
  return {.hole_ends_file = !keep_holes, .steps = StepCount::lists_and_pairs};
}

void walk_data_pairs(TrackSector first_list, bool keep_holes,
                     PairVisitor visit) {
  ListWalk walk;
  start_list_walk(walk, first_list, out_walk_rules(keep_holes));
  ListStep step{};
  while (next_list_step(walk, step)) {
    if (step.kind != StepKind::list) visit(step.sector);
  }
  if (walk.end == WalkEnd::step_limit) {
    fatal_exit(ExitStatus::out_corrupted_list, "Corrupted sector list\n\n");
  }
}

void convert_file(TrackSector first_list, SectorHandler handler,
                  bool keep_holes) {
  // A hole in a random-access text file keeps its place.
  convert_file_with_holes(first_list, handler,
                          keep_holes ? write_zero_sector : nullptr);
}

void convert_file_with_holes(TrackSector first_list, SectorHandler handler,
                             SectorHandler hole_handler) {
  run_context.first_call = 0;
  current_handler = handler;
  current_hole_handler = hole_handler;
  walk_data_pairs(first_list, hole_handler != nullptr, convert_pair);
}

}  // namespace dfy
