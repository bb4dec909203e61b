// Sector handler of `out` that lists a tokenised Applesoft BASIC program.
#pragma once

#include <array>
#include <cstdint>

#include "core/converter_state.h"

namespace dfy {

void list_applesoft();

}  // namespace dfy
