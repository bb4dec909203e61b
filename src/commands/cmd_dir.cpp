// dir: the catalog listing.
#include <cstdio>

#include "commands/commands.h"
#include "commands/output.h"
#include "core/run_context.h"
#include "dos33/vtoc.h"
#include "types/file_types.h"

namespace dfy {
namespace {

// The catalog visitor of dir: prints one entry's line, never stops the
// walk.
std::uint16_t list_entry(const CatalogEntry& entry) {
  if (entry_is_free_slot(entry)) return 0;
  std::printf(" ");
  std::printf("%c", (entry.type & locked_flag) != 0 ? '*' : ' ');
  std::printf("%c", type_letter(entry.type));
  std::printf(" %03u ", unsigned{get_u16le(entry.length)});
  // Name bytes go out as they are, control characters and padding too.
  for (std::uint8_t c : entry.name)
    std::printf("%c", c & 0x7F);
  std::printf("\n");
  return 0;
}

}  // namespace

void cmd_dir() {
  const unsigned free_count = count_free_sectors();
  std::printf("\nDisk Volume %u, Free Blocks: %u\n\n",
              unsigned{run_context.vtoc.volume}, free_count);
  walk_catalog(list_entry);
  std::printf("\n");
  // A listing that never reached standard output must not pass for
  // success: the stream is checked at its close.
  close_output();
}

}  // namespace dfy
