// dir and dir -l: the catalog listing, and the same listing with each
// file's length, load address and first list location after its name;
// dir -d: the deleted entries in the same layout.
#include <cstdio>

#include "commands/commands.h"
#include "commands/file_facts.h"
#include "core/run_context.h"
#include "dos33/vtoc.h"
#include "types/file_types.h"

namespace dfy {

const char dir_long_usage[] = "usage: dfy dir -l <dsk_image>\n";
const char dir_deleted_usage[] = "usage: dfy dir -d <dsk_image>\n";
namespace {

// The line of dir up to the end of the name.
void print_entry_start(const CatalogEntry& entry) {
  std::printf(" ");
  std::printf("%c", (entry.type & locked_flag) != 0 ? '*' : ' ');
  std::printf("%c", type_letter(entry.type));
  std::printf(" %03u ", unsigned{get_u16le(entry.length)});
  // Name bytes go out as they are, control characters and padding too.
  for (std::uint8_t c : entry.name)
    std::printf("%c", c & 0x7F);
}

// The catalog visitor of dir: prints one entry's line, never stops the
// walk.
std::uint16_t list_entry(const CatalogEntry& entry) {
  if (entry_is_free_slot(entry)) return 0;
  print_entry_start(entry);
  std::printf("\n");
  return 0;
}

// The catalog visitor of dir -l. After the name: the length in 6 columns
// ('-' when the type keeps none or it cannot be read) and a mark, '+' for
// a text file with data sectors past its text; the load address of a
// binary file or 5 blanks; the first list's location.
std::uint16_t list_long_entry(const CatalogEntry& entry) {
  if (entry_is_free_slot(entry)) return 0;
  print_entry_start(entry);
  bool has_length = false;
  unsigned long length = 0;
  bool random_access = false;
  HeadFacts head{};
  const auto code = static_cast<std::uint8_t>(entry.type & type_code_mask);
  if (code == static_cast<std::uint8_t>(FileType::text)) {
    const TextExtent text = read_text_extent(entry);
    has_length = text.readable;
    length = text.length;
    random_access = text.data_past_end;
  } else {
    head = read_head_facts(entry);
    has_length = head.has_length;
    length = head.length;
  }
  if (has_length) {
    std::printf(" %6lu", length);
  } else {
    std::printf(" %6s", "-");
  }
  std::printf("%c", random_access ? '+' : ' ');
  if (head.has_address) {
    std::printf(" $%04X", unsigned{head.address});
  } else {
    std::printf(" %5s", "");
  }
  std::printf(" T%u S%u\n", unsigned{entry.list_track},
              unsigned{entry.list_sector});
  return 0;
}

// The catalog visitor of dir -d: a deleted entry's line as dir prints a
// live one, its last name character (where the list track is kept) shown
// as a blank, then where its first list was: ` (track T)` when the kept
// track lies on the disk past track 0, else ` (not kept)`.
std::uint16_t list_deleted_entry(const CatalogEntry& entry) {
  if (entry.list_track != deleted_marker) return 0;
  CatalogEntry shown = entry;
  const std::uint8_t kept = entry.name[apple_name_length - 1];
  shown.name[apple_name_length - 1] = ' ';
  print_entry_start(shown);
  if (kept >= 1 && kept < track_count) {
    std::printf(" (track %u)\n", unsigned{kept});
  } else {
    std::printf(" (not kept)\n");
  }
  return 0;
}

void list_catalog(CatalogVisitor visitor) {
  const unsigned free_count = count_free_sectors();
  std::printf("\nDisk Volume %u, Free Blocks: %u\n\n",
              unsigned{run_context.vtoc.volume}, free_count);
  walk_catalog(visitor);
  std::printf("\n");
}

}  // namespace

void cmd_dir() {
  list_catalog(list_entry);
}

void cmd_dir_long() {
  list_catalog(list_long_entry);
}

void cmd_dir_deleted() {
  list_catalog(list_deleted_entry);
}

}  // namespace dfy
