// The listing `out` writes of a tokenised Applesoft BASIC program.
#pragma once

#include <cstdio>

#include "core/file_view.h"

namespace dfy {

void list_applesoft(const FileView& file, std::FILE* out);

}  // namespace dfy
