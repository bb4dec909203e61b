// The import filler: turns the host form of a file into one 256-byte DOS
// data sector per call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/converter_state.h"

namespace dfy {

// Writes exactly 256 bytes at the image's current position from the run's
// input and returns true when the source is exhausted. In binary mode the
// call that exhausts the source also fills in the length field of the
// file's first sector and leaves the image just behind it. In program mode
// the source is FillState.program, set before the first call.
bool fill_sector(ImportMode mode);

}  // namespace dfy
