// Sector handler of `out` that lists a tokenised Applesoft BASIC program.
#pragma once

#include <array>
#include <cstdint>

namespace dfy {

struct ApplesoftListerState {
  std::uint16_t header_left;           // header bytes still to read, 0-4
  std::uint16_t in_line;               // nonzero while in a line's text
  std::uint16_t link;                  // 0 once the program has ended
  std::array<std::uint8_t, 4> header;  // link lo, hi, line number lo, hi
};

void list_applesoft();

}  // namespace dfy
