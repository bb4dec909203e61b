// ren: gives a file a new name. The file must be unlocked, and the new name
// must be free and keep the rules of a name that `in` stores. Only the 30
// name bytes of the entry are written, and only when the name changes.
#include <cstddef>

#include "commands/commands.h"
#include "commands/file_names.h"
#include "core/fatal.h"
#include "core/run_context.h"
#include "dos33/sector_io.h"

namespace dfy {

const char ren_usage[] = "usage: dfy ren <dsk_image> <old_name> <new_name>\n";

void cmd_ren() {
  find_named_file();
  if ((run_context.entry.type & locked_flag) != 0) {
    fatal_exit(ExitStatus::file_locked, "File locked.\n");
  }
  // The same name is no change; it is not judged again.
  if (run_context.new_name == run_context.target_name) return;

  const EntryPosition position = run_context.entry_pos;
  run_context.target_name = run_context.new_name;
  // The file itself has its old name, so any entry found here is another.
  refuse_taken_name();
  refuse_bad_name(run_context.new_name);

  seek_image(position +
             static_cast<EntryPosition>(offsetof(CatalogEntry, name)));
  for (const std::uint8_t c : run_context.new_name) {
    write_image_byte(static_cast<std::uint8_t>(c | 0x80));
  }
  commit_image_writes();
}

}  // namespace dfy
