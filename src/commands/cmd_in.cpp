// in: copies a host file or standard input in as a new catalog file
// (transfer/store_file).
//
// With -f and a live file of the name, the new file is staged in memory
// and replaces the old one (commands/replace_file): a run that ends before
// the whole file is staged (Disk Full, a source read error) writes nothing.
#include <unistd.h>

#include <cstdio>
#include <span>

#include "commands/commands.h"
#include "commands/file_names.h"
#include "commands/output.h"
#include "commands/replace_file.h"
#include "core/fatal.h"
#include "core/run_context.h"
#include "dos33/staged_sectors.h"
#include "transfer/store_file.h"
#include "types/file_types.h"

namespace dfy {

const char in_usage_lines[] =
    "usage: dfy in -f [-r] <type>[.<hex_addr>] <dsk_image> <dfy_name> "
    "[<source>]\n";
namespace {

void open_import_source(ImportMode mode) {
  run_context.open_mode = mode == ImportMode::text ? "r" : "rb";
  // Binary and raw sources come from standard input only when it is named
  // outright and is no terminal.
  if (mode != ImportMode::text && mode != ImportMode::program &&
      run_context.input != nullptr &&
      (run_context.stream_named == 0 || isatty(fileno(stdin)) != 0)) {
    fatal_exit(ExitStatus::in_stdin_binary,
               "stdin not allowed for binary input.\n");
  }
  if (run_context.input == nullptr) {
    run_context.input =
        std::fopen(run_context.host_name, run_context.open_mode);
    if (run_context.input == nullptr) {
      report_file_error(run_context.host_name);
      fatal_exit(ExitStatus::in_open_failed, "");
    }
  }
  refuse_source_image();
}

// Whether a live file of the name is replaced; otherwise the name is
// checked and a catalog slot claimed for a new file.
bool check_new_name() {
  if (run_context.replace != 0 && hold_file_to_replace()) {
    // The new file takes the old one's slot, under the name it has.
    return true;
  }
  refuse_taken_name();
  claim_catalog_slot();
  refuse_bad_name(run_context.target_name);
  return false;
}

}  // namespace

void cmd_in() {
  run_context.sectors_allocated = 0;
  const ImportMode mode = choose_import_mode();
  open_import_source(mode);
  const bool replacing = check_new_name();
  check_known_length(mode);
  std::span<const std::uint8_t> program;
  if (mode == ImportMode::program) program = tokenise_source_listing();
  if (mode == ImportMode::text) take_text_source();
  if (replacing) begin_staging();

  AppleName disk_name{};
  for (std::size_t i = 0; i < apple_name_length; ++i) {
    disk_name[i] = static_cast<std::uint8_t>(run_context.target_name[i] | 0x80);
  }
  const std::span<const TrackSector> claimed = store_file_sectors(
      mode, static_cast<std::uint8_t>(run_context.import_type->type), disk_name,
      program);
  if (replacing) {
    replace_held_file(claimed, run_context.entry);
  } else {
    write_new_file_entry();
  }
  close_stream(run_context.input);
}

}  // namespace dfy
