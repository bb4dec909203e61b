// Apple Pascal volumes as a file system of the program: the row the table
// of file systems lists. The program reads them and never changes them;
// unpack copies one into a folder, and pack makes a new one from it.
#pragma once

#include "core/file_system_row.h"

namespace dfy {

extern const FileSystemRow pascal_file_system;

}  // namespace dfy
