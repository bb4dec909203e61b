// The volume number as both programs read it from the command line.
#pragma once

namespace dfy {

// Decimal 1 to 254, one to three digits and nothing else; 0 for any other
// text.
constexpr unsigned parse_volume(const char* text) {
  unsigned value = 0;
  unsigned digits = 0;
  for (; text[digits] != '\0'; ++digits) {
    if (digits == 3 || text[digits] < '0' || text[digits] > '9') return 0;
    value = value * 10 + static_cast<unsigned>(text[digits] - '0');
  }
  return value <= 254 ? value : 0;
}
static_assert(parse_volume("254") == 254 && parse_volume("007") == 7);
static_assert(parse_volume("0") == 0 && parse_volume("255") == 0);
static_assert(parse_volume("") == 0 && parse_volume("1x") == 0);

}  // namespace dfy
