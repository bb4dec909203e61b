// The changes a ProDOS volume takes through the row: a file stored whole
// from its bytes, new or in the place of one, a file or an empty directory
// destroyed, an entry renamed, locked or unlocked, a directory made, the
// volume renamed, its file counts and its bit map rewritten. Each goes by the
// path the user typed, found again from the volume directory: the operations
// below (create_file.h, destroy.h, entry_edit.h, make_directory.h) order their
// writes so that a run stopped at any write leaves every old file whole.
#include <cstdio>

#include "core/fatal.h"
#include "core/run_context.h"
#include "prodos/block_map_write.h"
#include "prodos/count_mend.h"
#include "prodos/create_file.h"
#include "prodos/destroy.h"
#include "prodos/entry_edit.h"
#include "prodos/file_times.h"
#include "prodos/make_directory.h"
#include "prodos/names.h"
#include "prodos/prodos_operations.h"
#include "prodos/structures.h"
#include "prodos/volume.h"

namespace dfy {

void prodos_check_new_path(std::string_view path, bool replacing) {
  const ProdosPath where = find_prodos_path(path);
  checked_prodos_name(where.name);
  if (!where.exists) return;
  if (!replacing || where.entry.storage == Storage::subdirectory) {
    refuse_existing(where);
  }
  refuse_locked(where.entry);
}

// The file's facts as its entry keeps them: the dates given (to the
// minute, none where unknown) or now, the access given or a new file's.
void prodos_store_file_bytes(std::string_view path, const NewFileFacts& file,
                             bool replacing) {
  static_assert(unknown_file_time == unknown_time);
  const ProdosPath where = find_prodos_path(path);
  ProdosFileFacts facts{};
  facts.file_type = file.file_type;
  facts.aux_type = file.aux_type;
  if (file.has_access) facts.access = file.access;
  if (file.has_dates) {
    facts.created = prodos_stamp(file.created);
    facts.modified = prodos_stamp(file.modified);
  } else {
    facts.created = prodos_stamp_now();
    facts.modified = facts.created;
  }
  if (replacing && where.exists) {
    // The entry of a file taken over keeps one fork; an extended file
    // goes in new, under a name no file has.
    if (file.has_resource_fork) {
      fatal_exit(ExitStatus::in_file_exists,
                 "File exists: a file with a resource fork replaces none; "
                 "delete it first.\n");
    }
    replace_prodos_file(where, file.data, facts);
  } else if (file.has_resource_fork) {
    create_prodos_extended_file(where, file.data, file.resource_fork, facts);
  } else {
    create_prodos_file(where, file.data, facts);
  }
}

void prodos_make_directory(std::string_view path) {
  make_prodos_directory(find_prodos_path(path), prodos_stamp_now());
}

void prodos_remove_file(const VolumeEntry& entry) {
  destroy_prodos_entry(find_prodos_path(entry.path()));
}

void prodos_set_locked(const VolumeEntry& entry, bool locked) {
  set_prodos_locked(find_prodos_path(entry.path()), locked);
}

const char* prodos_name_fault_of(std::string_view typed, ExitStatus& status) {
  const char* fault = prodos_name_fault(typed);
  if (fault != nullptr) status = ExitStatus::bad_prodos_name;
  return fault;
}

void prodos_rename_file(const VolumeEntry& entry, std::string_view new_name) {
  rename_prodos_entry(find_prodos_path(entry.path()), new_name);
}

void prodos_print_volume() {
  const EntryName& name = prodos_volume.header.name;
  std::printf("%.*s\n", static_cast<int>(name.length), name.text.data());
}

void prodos_set_volume() {
  set_prodos_volume_name(run_context.volume_argument);
}

void prodos_mend_free_map() {
  mend_file_counts();
  rewrite_bit_map();
}

}  // namespace dfy
