// The run's output stream as the commands that print open and end it: a
// destination that is the image itself is refused, one that cannot be
// opened ends the run with status 9, and a write or a close that failed
// ends it with status 28 and the platform's report.
#pragma once

namespace dfy {

// Opens host_name with `mode` as the run's output, unless the output is
// already standard output. Ends the run with status 31 when the
// destination exists and is the image itself, or standard output is, and
// with status 9 after the platform's report when it cannot be opened.
void open_destination(const char* mode);

// Closes the run's output, a host file; a write or close that failed ends
// the run with status 28 and the report for the file. Standard output is
// left open for the front end's check after the command.
void close_output();

// Ends the run with status 28 and the report for the named output when one
// of its writes failed.
void refuse_failed_output(bool failed, const char* name);

}  // namespace dfy
