// Hex dumps of a file's bytes or of one sector: 16 bytes a line, as
// `hexdump -C` lays a line out, with upper-case digits and a short
// address:
//
//   0300: 06 05 00 02 ...  07 08 09 0A 0B 0C 0D 0E  |................|
//
// the address and a colon, each byte as two hex digits after a space (one
// more space after the 8th), two spaces, and the bytes as characters
// between bars (bit 7 cleared; `.` for a code outside 0x20-0x7E). A short
// last line keeps the columns of the bars.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>

#include "core/file_view.h"

namespace dfy {

inline constexpr std::uint32_t hex_dump_line_bytes = 16;

// The digits of a file's addresses: 4, or 6 on every line when the last
// byte's address is above $FFFF (8 above $FFFFFF: a sparse random-access
// text file can be that long).
unsigned hex_address_digits(std::uint32_t start, std::size_t size);

// Writes the file's bytes as lines whose addresses count on from `start`,
// each `digits` hex digits wide. Nothing for no bytes.
void write_hex_dump(const FileView& file, std::uint32_t start, unsigned digits,
                    std::FILE* out);

inline void write_hex_dump(std::span<const std::uint8_t> bytes,
                           std::uint32_t start, unsigned digits,
                           std::FILE* out) {
  write_hex_dump(FileView{bytes}, start, digits, out);
}

}  // namespace dfy
