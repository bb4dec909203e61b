// The table of file systems.
//
// To add a file system: give it a room of its own under src/ that exports
// one FileSystemRow (core/file_system_row.h), filling in the operations it
// offers and leaving the others null; add the row below, in the place its
// precedence asks for (the first row that recognises a disk wins); add its
// files to the build. Nothing else names it. A kind of file no converter
// reads yet gets a HostForm (core/file_system_row.h), its converter in
// out_file.cpp and its host file's extension in out_files.cpp.
#include "commands/file_system.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "core/fatal.h"
#include "core/run_context.h"
#include "dos33/dos_file_system.h"
#include "image/disk_image.h"
#include "pascal/pascal_file_system.h"
#include "prodos/prodos_file_system.h"

namespace dfy {
namespace {

// A disk with a valid VTOC is a DOS disk, whatever else it may hold; a
// ProDOS volume key block comes before a Pascal volume header.
constexpr std::array file_systems{&dos_file_system, &prodos_file_system,
                                  &pascal_file_system};

constinit const FileSystemRow* found = file_systems[0];

}  // namespace

void refuse_unrecognised() {
  fatal_exit(ExitStatus::not_dos33_image, file_systems[0]->unrecognised);
}

void refuse_no_file_system() {
  if (image_is_dsk_file()) refuse_unrecognised();
  // "<image>: no DOS 3.3, DOS 3.2, ProDOS or Pascal volume found."
  static std::array<char, 4096 + 128> message;
  int length = std::snprintf(message.data(), message.size(), "%s: no",
                             run_context.image_name);
  for (std::size_t i = 0; i < file_systems.size(); ++i) {
    const char* separator = i == 0                         ? " "
                            : i + 1 == file_systems.size() ? " or "
                                                           : ", ";
    length += std::snprintf(message.data() + length,
                            message.size() - static_cast<std::size_t>(length),
                            "%s%s", separator, file_systems[i]->sought);
  }
  std::snprintf(message.data() + length,
                message.size() - static_cast<std::size_t>(length),
                " volume found.\n");
  fatal_exit(ExitStatus::not_dos33_image, message.data());
}

void settle_sector_order() {
  for (const FileSystemRow* row : file_systems) {
    if (row->settle_sector_order != nullptr) row->settle_sector_order();
  }
}

void recognise_file_system() {
  found = file_systems[0];
  for (const FileSystemRow* row : file_systems) {
    if (row->recognise()) {
      found = row;
      return;
    }
  }
  refuse_no_file_system();
}

const FileSystemRow& file_system() {
  return *found;
}

void refuse_operation() {
  static std::array<char, 4096 + 128> message;
  std::snprintf(message.data(), message.size(), "%s: %s",
                run_context.image_name, found->refusal);
  fatal_exit(ExitStatus::prodos_read_only, message.data());
}

std::string_view typed_name() {
  const std::string_view typed =
      run_context.path_argument != nullptr ? run_context.path_argument : "";
  return typed.substr(0, found->longest_typed_name);
}

}  // namespace dfy
