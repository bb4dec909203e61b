// Name lookups and name rules shared by the commands.
#include "commands/file_names.h"

#include "core/fatal.h"
#include "core/run_context.h"

namespace dfy {

void find_named_file() {
  if (walk_catalog(match_name) == 0) {
    fatal_exit(ExitStatus::entry_not_found, "File not found.\n");
  }
}

void refuse_taken_name() {
  if (walk_catalog(match_name) != 0) {
    fatal_exit(ExitStatus::in_file_exists, "File exists.\n");
  }
}

void refuse_bad_name(const AppleName& name) {
  if (name[0] < 'A') {
    fatal_exit(ExitStatus::in_bad_first_char,
               "Bad first filename character, must be >= 'A'.\n");
  }
  for (const std::uint8_t c : name) {
    if (c == ',') {
      fatal_exit(ExitStatus::in_comma_in_name,
                 "Filename must not contain a comma.\n");
    }
  }
}

}  // namespace dfy
