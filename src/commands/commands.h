// The four command routines. Each takes no arguments, works on the run
// context alone, and returns only when the command has succeeded.
#pragma once

#include <cstdint>

#include "dos33/catalog.h"

namespace dfy {

// dir: volume, free count and one line per live file on standard output.
void cmd_dir();
// The catalog visitor of dir: prints one entry's line, never stops the walk.
std::uint16_t list_entry(const CatalogEntry& entry);

// del: marks the entry deleted and frees the file's sectors.
void cmd_del();

// out: copies a file to a host file or standard output.
void cmd_out();

// Closes the run's output stream. A write error or a failed close ends the
// run with status 28 and the report for the destination, or for "stdout".
void close_output();

// in: copies a host file or standard input in as a new file.
void cmd_in();

}  // namespace dfy
