// Ending the run's output.
#include "commands/output.h"

#include <cstdio>

#include "core/fatal.h"
#include "core/run_context.h"

namespace dfy {

void close_output() {
  const char* name =
      run_context.output == stdout ? "stdout" : run_context.host_name;
  refuse_failed_output(!close_stream(run_context.output), name);
}

void refuse_failed_output(bool failed, const char* name) {
  if (failed) {
    report_file_error(name);
    fatal_exit(ExitStatus::out_write_failed, "");
  }
}

}  // namespace dfy
