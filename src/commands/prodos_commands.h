// The routines of the commands that read a ProDOS volume. Each works on
// the volume found on the open image (prodos/volume.h) and the run
// context, as the DOS 3.3 routines work on the VTOC.
#pragma once

namespace dfy {

// dir and dir -l: the volume's name, each entry's line (the volume
// directory first, each subdirectory's entries right after its own line)
// and the block counts.
void prodos_dir();

// dir -j: the volume as one JSON object on one line.
void prodos_dir_json();

// out and its options: one file's data fork, converted by its type (-r
// as it is, -l as records, -p as a picture, -x as a hex dump, -d as 6502
// code).
void prodos_out();

// check: every block's owners and every inconsistency found.
void prodos_check();

}  // namespace dfy
