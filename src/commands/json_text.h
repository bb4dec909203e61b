// The pieces of JSON text that dir -j and the manifest of unpack write
// alike: plain text, numbers, string bytes, and a file's name as a
// catalog shows it. A Sink is any record with put(char).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/disk_records.h"

namespace dfy {

template <typename Sink>
constexpr void put_text(Sink& out, std::string_view text) {
  for (const char c : text)
    out.put(c);
}

template <typename Sink>
constexpr void put_number(Sink& out, unsigned value) {
  std::array<char, 5> digits{};  // 65535 at most
  std::size_t n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (n > 0)
    out.put(digits[--n]);
}

// One byte of a JSON string: quote and backslash escaped, control
// characters (0x00-0x1F and DEL) as \u00XX, every other byte as it is.
template <typename Sink>
constexpr void put_string_byte(Sink& out, std::uint8_t c) {
  constexpr std::string_view hex = "0123456789abcdef";
  if (c == '"' || c == '\\') {
    out.put('\\');
    out.put(static_cast<char>(c));
  } else if (c < 0x20 || c == 0x7F) {
    put_text(out, "\\u00");
    out.put(hex[c >> 4]);
    out.put(hex[c & 0x0F]);
  } else {
    out.put(static_cast<char>(c));
  }
}

// A catalog name as dir and dir -j show it: bit 7 of each of the 30 bytes
// cleared, trailing blanks removed. Returns the length kept in `out`.
constexpr std::size_t shown_name(const AppleName& stored, AppleName& out) {
  std::size_t length = 0;
  for (std::size_t i = 0; i < apple_name_length; ++i) {
    out[i] = static_cast<std::uint8_t>(stored[i] & 0x7F);
    if (out[i] != ' ') length = i + 1;
  }
  return length;
}

}  // namespace dfy
