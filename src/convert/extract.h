// The text, binary and raw forms `out` writes of a file's bytes.
#pragma once

#include <cstdio>

#include "core/file_view.h"

namespace dfy {

// Low seven bits of every byte up to the first 0x00, carriage returns
// (0x0D in the low bits) written as newlines.
void extract_text(const FileView& file, std::FILE* out);

// The data after the 4-byte header (load address, length), up to the
// length or the end of the file, whichever comes first.
void extract_binary(const FileView& file, std::FILE* out);

// Every byte, unchanged; a hole as 256 zero bytes.
void extract_raw(const FileView& file, std::FILE* out);

}  // namespace dfy
