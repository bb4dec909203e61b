// Finding the file of `out`, and the refusal of a record length.
#include "commands/out_file.h"

#include "commands/file_names.h"
#include "commands/name_patterns.h"
#include "core/fatal.h"
#include "core/run_context.h"
#include "dos33/catalog.h"

namespace dfy {

void find_out_file() {
  if (is_unmatched_pattern()) {
    fatal_exit(ExitStatus::out_usage,
               run_context.usage != nullptr ? run_context.usage : "");
  }
  find_file_or_refuse(ExitStatus::out_not_found);
  run_context.file_type = run_context.entry.type & type_code_mask;
}

void refuse_record_length() {
  fatal_exit(ExitStatus::bad_record_length,
             "Record length must be from 1 to 32767, for a type T file.\n");
}

}  // namespace dfy
