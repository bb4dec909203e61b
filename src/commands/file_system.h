// The file systems dfy reads, one row each: how a disk shows that it holds
// one, the name dir -j gives it, and the routine that does each command's
// work on it. The front end asks the row of the open image which routine
// to run; a command the row does not serve is a change the file system
// refuses.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

namespace dfy {

using CommandRoutine = void (*)();

// A command's routine (its row in the command table) and the one that
// does its work on this file system.
struct ServedCommand {
  CommandRoutine command;
  CommandRoutine routine;
};

inline constexpr std::size_t most_served_commands = 8;

struct FileSystemRow {
  // The "os" of dir -j, for the disk found.
  std::string_view (*os_name)();
  // Whether the open image holds this file system; it reads what the
  // file system's commands start from (the VTOC, the volume header).
  bool (*recognise)();
  // Whether every command runs its own routine on it (DOS 3.3); when not,
  // only the commands of `served` run, each through its routine here.
  bool serves_every_command;
  std::array<ServedCommand, most_served_commands> served;
  // The refusal of any other command, after the image's name and ": ".
  const char* refusal;
};

// Finds the file system of the open image: the first row that recognises
// it (DOS 3.3 before ProDOS, so that a disk with a valid VTOC is a DOS
// disk). Ends the run with status 27 when no row does.
void recognise_file_system();

// The file system found for the open image (DOS 3.3 before one is found).
const FileSystemRow& file_system();

// The routine that does `command`'s work on the open image's file system.
// A command that file system does not serve ends the run with status 50:
// "<image>: a ProDOS volume; dfy reads it but does not change it."
CommandRoutine routine_on_file_system(CommandRoutine command);

}  // namespace dfy
