// Sector handlers of `out` for text, binary and raw files. Each is called
// once per data sector, in file order, with the image positioned at the
// sector's first byte, and writes the host form to the run's output.
#pragma once

#include <cstdint>

#include "core/converter_state.h"

namespace dfy {

// Low seven bits of every byte up to the first 0x00, carriage returns
// (0x0D in the low bits) written as newlines.
void extract_text();

// The data after the 4-byte header (load address, length), up to the length.
void extract_binary();

// All 256 bytes of the sector, unchanged.
void extract_raw();

}  // namespace dfy
