// out -l: the records of a random-access text file as CSV lines.
#include "commands/commands.h"
#include "commands/out_file.h"
#include "commands/output.h"
#include "convert/records.h"
#include "core/run_context.h"
#include "transfer/read_out.h"

namespace dfy {

void cmd_out_records() {
  find_out_file();
  if (run_context.file_type != static_cast<std::uint16_t>(FileType::text)) {
    refuse_record_length();
  }
  open_destination("w");
  // The data as a raw copy lays it out: holes are records of zeros.
  const GatheredFile& file = gather_out_file(
      {run_context.entry.list_track, run_context.entry.list_sector}, true);
  list_records(file.view, run_context.record_length,
               file.end == WalkEnd::end_of_chain, run_context.output);
  end_out_walk(file);
  close_output();
}

}  // namespace dfy
