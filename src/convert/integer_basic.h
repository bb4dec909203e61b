// The listing `out` writes of a tokenised Integer BASIC program.
#pragma once

#include <cstdio>

#include "core/file_view.h"

namespace dfy {

void list_integer(const FileView& file, std::FILE* out);

}  // namespace dfy
