// The command routines. Each takes no arguments, works on the run context
// alone, and returns only when the command has succeeded.
#pragma once

#include <cstdint>

#include "dos33/catalog.h"

namespace dfy {

// dir: volume, free count and one line per live file on standard output.
void cmd_dir();
// The catalog visitor of dir: prints one entry's line, never stops the walk.
std::uint16_t list_entry(const CatalogEntry& entry);

// dir -j: the catalog as one JSON object on one line of standard output.
void cmd_dir_json();

// del: marks the entry deleted and frees the file's sectors.
void cmd_del();

// out: copies a file to a host file or standard output.
void cmd_out();
// out, dir: closes the output stream; a write or close that failed ends
// the run with status 28 and the report for the file, or for "stdout".
void close_output();
// out, dir -j, check: ends the run with status 28 and the report for the
// named output when one of its writes failed.
void refuse_failed_output(bool failed, const char* name);

// in: copies a host file or standard input in as a new file.
void cmd_in();

// lock, unlock: set or clear the locked flag of a file's entry.
void cmd_lock();
void cmd_unlock();

// ren: gives a file a new name.
void cmd_ren();
// check: every inconsistency of the disk's structure on standard output,
// then a summary; ends with status 37 when there is at least one.
void cmd_check();

}  // namespace dfy
