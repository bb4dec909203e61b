// out -l: a random-access text file cut into records of a fixed length,
// one CSV line for each record that holds data. The file's bytes are those
// `out -r` writes: data sectors and holes in file order.
#pragma once

#include <cstdint>
#include <cstdio>

#include "core/file_view.h"

namespace dfy {

// Lists the records of `file`, each `record_length` (1 to 32767) bytes.
// With `whole`, the file's end ends the last record, which it may cut
// short; without, the bytes are those before damage stopped the walk, and
// the record they end in is left as far as it came.
void list_records(const FileView& file, std::uint16_t record_length, bool whole,
                  std::FILE* out);

}  // namespace dfy
