// The run's output stream as the commands that print open and end it: a
// destination that is the image itself is refused, one that cannot be
// opened ends the run with status 9, and a write or a close that failed
// ends it with status 28 and the platform's report.
#pragma once

#include <span>

namespace dfy {

// Opens host_name with `mode` as the run's output, unless the output is
// already standard output. Ends the run with status 31 when the
// destination exists and is the image itself, or standard output is, and
// with status 9 after the platform's report when it cannot be opened.
void open_destination(const char* mode);

// For a command that prints on standard output, run before the image is
// opened and before anything is printed: ends the run with status 31 when
// standard output is a file one of `image_names` names (same device and
// inode, `dfy dir s.dsk 1<>s.dsk`), which the output would be written
// over.
void refuse_stdout_onto(std::span<char* const> image_names);

// For in, once its source is open: ends the run with status 31 when the
// source (a named file or standard input) is the image itself, which the
// import would be copying while it writes into it.
void refuse_source_image();

// Closes the run's output, a host file; a write or close that failed ends
// the run with status 28 and the report for the file. Standard output is
// left open for the front end's check after the command.
void close_output();

// Ends the run with status 28 and the report for the named output when one
// of its writes failed.
void refuse_failed_output(bool failed, const char* name);

}  // namespace dfy
