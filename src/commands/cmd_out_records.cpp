// out -l: the records of a random-access text file as CSV lines.
#include "commands/commands.h"
#include "commands/file_export.h"
#include "commands/out_file.h"
#include "commands/output.h"
#include "convert/records.h"
#include "core/run_context.h"

namespace dfy {

void cmd_out_records() {
  find_out_file();
  if (run_context.file_type != static_cast<std::uint16_t>(FileType::text)) {
    refuse_record_length();
  }
  open_destination("w");
  // The data as a raw copy lays it out: holes are records of zeros.
  convert_file_with_holes(
      {run_context.entry.list_track, run_context.entry.list_sector},
      list_records, list_record_hole);
  finish_records();
  close_output();
}

}  // namespace dfy
