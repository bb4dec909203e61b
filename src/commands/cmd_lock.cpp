// lock and unlock: set or clear the locked flag, bit 7 of the type byte of
// one file's entry. That byte is the only one written, and it is written
// only when it changes: locking a locked file writes nothing.
#include <cstddef>

#include "commands/commands.h"
#include "commands/file_names.h"
#include "commands/name_patterns.h"
#include "core/run_context.h"
#include "dos33/sector_io.h"

namespace dfy {

const char lock_usage[] = "usage: dfy lock [-v] <dsk_image> <dfy_name>\n";
const char unlock_usage[] = "usage: dfy unlock [-v] <dsk_image> <dfy_name>\n";
namespace {

// Sets or clears the flag of the file in the run's entry, at entry_pos.
void set_entry_locked(bool locked) {
  const std::uint8_t type = run_context.entry.type;
  const auto wanted = static_cast<std::uint8_t>(locked ? type | locked_flag
                                                       : type & type_code_mask);
  if (wanted != type) {
    seek_image(run_context.entry_pos +
               static_cast<EntryPosition>(offsetof(CatalogEntry, type)));
    write_image_byte(wanted);
    commit_image_writes();
  }
  tell_done(locked ? "locked" : "unlocked", run_context.entry);
}

// A pattern sets every file it matches, one entry at a time.
void set_locked(bool locked) {
  const std::span<const MatchedFile> files =
      match_files_or_refuse(ExitStatus::entry_not_found);
  if (files.empty()) {
    find_named_file();
    set_entry_locked(locked);
    return;
  }
  for (const MatchedFile& file : files) {
    take_matched_file(file);
    set_entry_locked(locked);
  }
}

}  // namespace

void cmd_lock() {
  set_locked(true);
}

void cmd_unlock() {
  set_locked(false);
}

}  // namespace dfy
