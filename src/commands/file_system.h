// The file systems dfy reads, one row each (core/file_system_row.h),
// in the order they are tried. The front end asks once which one the open
// image holds; every command then works through its row.
#pragma once

#include <string_view>

#include "core/file_system_row.h"

namespace dfy {

// A plain sector image's order, settled by the rows that read it from the
// disk's structure, in table order; run once the image is open, before
// any command, whether it reads a file system or not.
void settle_sector_order();

// Finds the file system of the open image: the first row that recognises
// it. Ends the run with status 27 when no row does (refuse_no_file_system).
void recognise_file_system();

// The refusal of a disk that is no disk of the first row: status 27, in
// the first row's words.
[[noreturn]] void refuse_unrecognised();

// The refusal of an image no row recognises, status 27: a file named and
// sized as a DOS 3.3 disk image in the first row's words; any other
// "<image>: no <each row's volumes> volume found.", what was looked for.
[[noreturn]] void refuse_no_file_system();

// The file system found for the open image (the first row before one is
// found).
const FileSystemRow& file_system();

// An operation of the row, or, when the file system does not offer it,
// the end of the run with status 50 and the row's refusal after
// "<image>: ".
[[noreturn]] void refuse_operation();
template <typename Operation>
Operation offered(Operation operation) {
  if (operation == nullptr) refuse_operation();
  return operation;
}

// The name or path the user typed, cut to what the file system reads.
std::string_view typed_name();

}  // namespace dfy
