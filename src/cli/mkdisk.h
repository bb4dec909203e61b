// dfy-mkdisk's command line: a blank data disk, a bootable blank disk from
// a master's boot tracks, or a copy of a disk in another image format; the
// same for ProDOS volumes (--fs prodos).
#pragma once

namespace dfy {

// Runs one dfy-mkdisk command line and returns its exit status. A master
// or source image that cannot be read ends the process through fatal_exit
// (status 26, 27 or 38; a ProDOS master's boot files that do not fit on
// the new volume 3, or whose index is damaged 10), before any file is
// created.
int run_mkdisk(int argc, char** argv);

}  // namespace dfy
