// The table of file systems.
#include "commands/file_system.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "commands/commands.h"
#include "commands/prodos_commands.h"
#include "core/fatal.h"
#include "core/run_context.h"
#include "dos33/disk_shape.h"
#include "dos33/open_disk.h"
#include "prodos/volume.h"

namespace dfy {
namespace {

// A disk of 13 sectors a track is one DOS 3.2 wrote.
std::string_view dos_name() {
  return disk_sectors_per_track() == max_sectors_per_track ? "dos3.3"
                                                           : "dos3.2";
}

std::string_view prodos_name() {
  return "prodos";
}

// Rows are tried from the top, so DOS stays first. The ProDOS row fills five of its eight `served`
// slots; the other three are null pairs. A row that does not serve every command needs a
// `refusal`, since routine_on_file_system prints it.
constexpr std::array file_systems{
    FileSystemRow{.os_name = dos_name,
                  .recognise = read_valid_vtoc,
                  .serves_every_command = true,
                  .served = {},
                  .refusal = nullptr},
    FileSystemRow{
        .os_name = prodos_name,
        .recognise = find_prodos_volume,
        .serves_every_command = false,
        .served = {{{cmd_dir, prodos_dir},
                    {cmd_dir_long, prodos_dir},
                    {cmd_dir_json, prodos_dir_json},
                    {cmd_out, prodos_out},
                    {cmd_check, prodos_check}}},
        .refusal = "a ProDOS volume; dfy reads it but does not change it.\n"},
};

// Starts on the DOS row, so file_system() has a row to return even before recognise_file_system
// runs.
constinit const FileSystemRow* found = &file_systems[0];

}  // namespace

void recognise_file_system() {
  // Back to the default, so that no row of an earlier call stays in force while the rows are
  // tried.
  found = &file_systems[0];
  for (const FileSystemRow& row : file_systems) {
    if (row.recognise()) {
      found = &row;
      return;
    }
  }
  refuse_not_dos_disk();
}

const FileSystemRow& file_system() {
  return *found;
}

// A command is known by the address of its routine: on ProDOS, cmd_dir and cmd_dir_long both come
// back as prodos_dir.
CommandRoutine routine_on_file_system(CommandRoutine command) {
  if (found->serves_every_command) return command;
  for (const ServedCommand& served : found->served) {
    // The null test passes over the unfilled slots, so a null routine is never returned from the
    // table.
    if (served.command == command && served.routine != nullptr) {
      return served.routine;
    }
  }
  // snprintf cuts a longer text to fit, losing the end of the refusal.
  static std::array<char, 4096 + 128> message;
  std::snprintf(message.data(), message.size(), "%s: %s",
                run_context.image_name, found->refusal);
  fatal_exit(ExitStatus::prodos_read_only, message.data());
}

}  // namespace dfy
