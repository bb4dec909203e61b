// out: copies one file to a host file or standard output, converting it by
// its type unless raw mode is on.
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdio>

#include "commands/commands.h"
#include "commands/name_patterns.h"
#include "commands/out_file.h"
#include "commands/out_files.h"
#include "commands/output.h"
#include "convert/extract.h"
#include "core/fatal.h"
#include "core/run_context.h"
#include "transfer/read_out.h"
#include "types/file_types.h"

namespace dfy {

const char out_usage_lines[] =
    "usage: dfy out -l <record_length> <dsk_image> <dfy_name> [<dest_file>]\n"
    "usage: dfy out -p <dsk_image> <dfy_name> [<dest_file>]\n"
    "usage: dfy out -x <dsk_image> <dfy_name> [<dest_file>]\n"
    "usage: dfy out -d [--65c02] <dsk_image> <dfy_name> [<dest_file>]\n";
namespace {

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

  FileConverter converter = extract_raw;
  if (run_context.raw == 0) {
    converter = row != nullptr ? row->converter : nullptr;
    if (converter == nullptr) {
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

  // A hole in a random-access text file keeps its place in a raw copy.
  convert_file({run_context.entry.list_track, run_context.entry.list_sector},
               converter, keeps_holes && run_context.raw != 0,
               run_context.output);
  close_output();
  tell_copied();
}

}  // namespace dfy
