// What every pack shares: the files of the folder it reads, and the work
// file the new image is built in beside the target, renamed onto it only
// when complete.
#pragma once

#include <sys/types.h>

#include <cstdio>

namespace dfy {

// The folder's name must leave room for the paths inside it: status 29
// otherwise.
void check_pack_folder_name();

// "<folder>/<relative>" of run_context.folder_name; the text stays valid
// until the next call.
const char* pack_source_path(const char* relative);

// Null when `relative` is a regular file of the folder (its size in
// `size`); otherwise what is wrong with it: "is missing", "is a symbolic
// link", "is not a regular file". A link is never followed: it could lead
// out of the folder.
const char* folder_file_problem(const char* relative, off_t& size);

// Opens a file of the folder as the run's input, never through a link.
void open_folder_file(const char* relative, const char* mode);

// The work file: ".<name>.<process>-<n>.tmp" in the target's folder, made
// exclusively, with the run's cleanup that removes it. Its name never ends
// in .po, so it is read in DOS order.
std::FILE* create_work_file(const char* target);
// The same with `ending` after ".tmp" (".po": a work file read as a block
// volume).
std::FILE* create_work_file_ending(const char* target, const char* ending);
const char* work_file_path();

// Status 30 for the target, whose work file could not be made or written.
[[noreturn]] void image_failed(const char* name);

// Renames the work file onto the target, never over a file that appeared
// there meanwhile; drops the cleanup.
void rename_onto_target(const char* target);

}  // namespace dfy
