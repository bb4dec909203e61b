// lock and unlock: set or clear the locked flag, bit 7 of the type byte of
// one file's entry. That byte is the only one written, and it is written
// only when it changes: locking a locked file writes nothing.
#include <cstddef>

#include "commands/commands.h"
#include "commands/file_names.h"
#include "core/run_context.h"
#include "dos33/sector_io.h"

namespace dfy {

const char lock_usage[] = "usage: dfy lock <dsk_image> <dfy_name>\n";
const char unlock_usage[] = "usage: dfy unlock <dsk_image> <dfy_name>\n";
namespace {

void set_locked(bool locked) {
  find_named_file();
  const std::uint8_t type = run_context.entry.type;
  const auto wanted = static_cast<std::uint8_t>(locked ? type | locked_flag
                                                       : type & type_code_mask);
  if (wanted == type) return;
  seek_image(run_context.entry_pos +
             static_cast<EntryPosition>(offsetof(CatalogEntry, type)));
  write_image_byte(wanted);
  commit_image_writes();
}

}  // namespace

void cmd_lock() {
  set_locked(true);
}

void cmd_unlock() {
  set_locked(false);
}

}  // namespace dfy
