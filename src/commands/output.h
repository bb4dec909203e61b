// The run's output stream as the commands that print end it: a write or a
// close that failed ends the run with status 28 and the platform's report.
#pragma once

namespace dfy {

// Closes the run's output (a host file or standard output); a write or
// close that failed ends the run with status 28 and the report for the
// file, or for "stdout".
void close_output();

// Ends the run with status 28 and the report for the named output when one
// of its writes failed.
void refuse_failed_output(bool failed, const char* name);

}  // namespace dfy
