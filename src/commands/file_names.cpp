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

const NameFault* find_name_fault(const AppleName& name) {
  static constexpr NameFault bad_first{
      ExitStatus::in_bad_first_char,
      "Bad first filename character, must be >= 'A'.\n"};
  static constexpr NameFault comma{ExitStatus::in_comma_in_name,
                                   "Filename must not contain a comma.\n"};
  if (name[0] < 'A') return &bad_first;
  for (const std::uint8_t c : name) {
    if (c == ',') return &comma;
  }
  return nullptr;
}

void refuse_bad_name(const AppleName& name) {
  const NameFault* fault = find_name_fault(name);
  if (fault != nullptr) fatal_exit(fault->status, fault->message);
}

}  // namespace dfy
