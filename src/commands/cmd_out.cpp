// out: copies one file to a host file or standard output, converting it by
// its type unless raw mode is on.
#include <sys/stat.h>

#include <cstdio>

#include "commands/commands.h"
#include "commands/file_export.h"
#include "commands/output.h"
#include "convert/extract.h"
#include "core/fatal.h"
#include "core/run_context.h"
#include "dos33/sector_io.h"
#include "dos33/ts_list.h"
#include "image/disk_image.h"
#include "types/file_types.h"

namespace dfy {
namespace {

// Whether a file is the image itself (same device and inode, whatever path
// or link names it). The image of a format read through a decoded copy is
// compared by the file behind that copy.
bool is_the_image(const struct stat& file) {
  struct stat image {};
  if (fstat(image_file_number(run_context.image), &image) != 0) return false;
  return file.st_dev == image.st_dev && file.st_ino == image.st_ino;
}

[[noreturn]] void refuse_image_as_destination() {
  fatal_exit(ExitStatus::out_dest_is_image, "Destination is the disk image.\n");
}

// Opening the image itself as the destination would truncate it before a
// byte is read: an existing destination that is the image is refused.
void refuse_named_image() {
  struct stat destination {};
  if (stat(run_context.host_name, &destination) != 0) return;
  if (is_the_image(destination)) refuse_image_as_destination();
}

// Standard output opened onto the image (`1<>disk.dsk`) would have the
// listing written over the disk: refused the same way, before a byte is
// written.
void refuse_stdout_image() {
  struct stat output {};
  if (fstat(fileno(run_context.output), &output) != 0) return;
  if (is_the_image(output)) refuse_image_as_destination();
}

void write_zero_sector() {
  for (std::uint16_t i = 0; i < sector_size; ++i) {
    putc_unlocked(0, run_context.output);
  }
}

// The handler convert_file calls for each data sector of its file.
constinit SectorHandler current_handler = nullptr;

void convert_pair(TrackSector pair) {
  if (is_none(pair)) {
    // A hole in a random-access text file keeps its place.
    write_zero_sector();
    return;
  }
  seek_sector(pair.track, pair.sector);
  current_handler();
}

}  // namespace

void cmd_out() {
  if (walk_catalog(match_name) == 0) {
    fatal_exit(ExitStatus::out_not_found, "File not found.\n");
  }
  run_context.file_type = run_context.entry.type & type_code_mask;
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

  run_context.open_mode = "w";
  if (run_context.raw != 0 || (row != nullptr && row->binary_host_form)) {
    run_context.open_mode = "wb";
    if (run_context.output != nullptr) {
      fatal_exit(ExitStatus::out_stdout_binary,
                 "stdout not allowed for binary output.\n");
    }
  }
  // Opened only now, so a run refused above leaves the destination alone.
  if (run_context.output != nullptr) {
    refuse_stdout_image();
  } else {
    refuse_named_image();
    run_context.output =
        std::fopen(run_context.host_name, run_context.open_mode);
    if (run_context.output == nullptr) {
      report_file_error(run_context.host_name);
      fatal_exit(ExitStatus::out_open_failed, "");
    }
  }

  convert_file({run_context.entry.list_track, run_context.entry.list_sector},
               handler, keeps_holes && run_context.raw != 0);
  close_output();
}

void walk_data_pairs(TrackSector first_list, bool keep_holes,
                     PairVisitor visit) {
  // The count covers list sectors and data sectors together and is tested
  // before each list sector, so every pair of one list is handled.
  std::uint16_t count = 0;
  TrackSector location = first_list;
  TrackSectorList list{};
  for (;;) {
    ++count;
    if (count >= walk_limit || is_none(location)) break;
    read_sector(location.track, location.sector, sector_bytes(list));
    location = list.next;
    for (const TrackSector pair : list.pairs) {
      if (!is_none(pair)) {
        ++count;
        visit(pair);
      } else if (keep_holes) {
        visit(pair);
      } else {
        location = {0, 0};
        break;
      }
    }
  }
  if (count >= walk_limit) {
    fatal_exit(ExitStatus::out_corrupted_list, "Corrupted sector list\n\n");
  }
}

void convert_file(TrackSector first_list, SectorHandler handler,
                  bool keep_holes) {
  run_context.first_call = 0;
  current_handler = handler;
  walk_data_pairs(first_list, keep_holes, convert_pair);
}

}  // namespace dfy
