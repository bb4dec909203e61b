// Renames and access changes. A name spans at most bytes 0-15 of an entry
// and its case word bytes 0x1C-0x1D: a write stopped between the two
// sectors of an entry that spans them leaves at worst the wrong letters
// in lower case, never a block changed hands.
#include "prodos/entry_edit.h"

#include "core/fatal.h"
#include "prodos/block_write.h"
#include "prodos/directory_write.h"
#include "prodos/volume.h"

namespace dfy {
namespace {

void require_entry(const ProdosPath& found) {
  if (!found.exists) {
    fatal_exit(ExitStatus::entry_not_found, "File not found.\n");
  }
}

}  // namespace

void rename_prodos_entry(const ProdosPath& found, std::string_view new_name) {
  require_entry(found);
  const ProdosName name = checked_prodos_name(new_name);
  refuse_locked(found.entry);
  // Another live entry of the directory may not have the name; the entry
  // itself may take its own name with letters in another case.
  DirectoryCursor cursor;
  start_directory(cursor, found.directory);
  ProdosEntryPlace place{};
  ProdosEntry entry{};
  while (next_live_entry(cursor, place, entry)) {
    const bool itself =
        place.block == found.place.block && place.slot == found.place.slot;
    if (!itself && same_prodos_name(entry.name, new_name)) {
      fatal_exit(ExitStatus::in_file_exists, "File exists.\n");
    }
  }
  BlockBuffer block{};
  read_needed_block(found.place.block, block);
  put_entry_name(block, place_offset(found.place), name);
  write_volume_block(found.place.block, block);
  if (found.entry.storage == Storage::subdirectory) {
    const ProdosDirectory dir = directory_of(found);
    read_needed_block(dir.key_block, block);
    put_entry_name(block, first_entry_offset, name);
    write_volume_block(dir.key_block, block);
  }
}

void set_prodos_locked(const ProdosPath& found, bool locked) {
  require_entry(found);
  constexpr std::uint8_t bits = access_destroy | access_rename | access_write;
  BlockBuffer block{};
  read_needed_block(found.place.block, block);
  std::uint8_t& access = block[place_offset(found.place) + access_field];
  access = static_cast<std::uint8_t>(locked ? access & ~bits : access | bits);
  write_volume_block(found.place.block, block);
}

void set_prodos_entry_facts(const ProdosPath& found, std::uint8_t access,
                            std::uint32_t created, std::uint32_t modified) {
  require_entry(found);
  BlockBuffer block{};
  read_needed_block(found.place.block, block);
  const std::size_t at = place_offset(found.place);
  block[at + access_field] = access;
  put_u32le(block, at + created_field, created);
  put_u32le(block, at + modified_field, modified);
  write_volume_block(found.place.block, block);
}

void set_prodos_volume_name(std::string_view new_name) {
  const ProdosName name = checked_prodos_name(new_name);
  BlockBuffer block{};
  read_needed_block(volume_key_block, block);
  put_entry_name(block, first_entry_offset, name);
  write_volume_block(volume_key_block, block);
}

}  // namespace dfy
