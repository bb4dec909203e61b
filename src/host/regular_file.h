// Opening a host file that must hold bytes of its own: a disk image, a
// master or source disk, a manifest or a file of a disk's folder. A named
// pipe or a terminal would hold the run in open() or in its first read,
// and a folder reads as nothing, so only a regular file is taken (and a
// block device, for the image of a real drive, where the caller says so).
#pragma once

namespace dfy {

// Opens `name` with the open(2) `flags` and O_NONBLOCK, so that the open
// returns at once whatever the file is, and clears O_NONBLOCK again.
// Returns the descriptor, or -1 with errno set when the file cannot be
// opened. A file of another kind is closed before anything is read from
// it and ends the run with status 26 and one line: "<name>: Is a
// directory." for a folder, "<name>: not a regular file." for anything
// else.
int open_regular_file(const char* name, int flags, bool block_device_too);

}  // namespace dfy
