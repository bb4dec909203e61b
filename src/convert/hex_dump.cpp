// Hex dump lines, each built in a buffer and written in one call.
#include "convert/hex_dump.h"

#include <algorithm>
#include <array>

namespace dfy {
namespace {

// Turns bytes into hex dump lines, one row of sixteen at a time. The address width is worked out
// separately and passed in, so that it stays the same on every line. The writer copies each row
// out of the view, then fills one reused buffer from left to right.
constexpr std::array<char, 16> hex_digits{'0', '1', '2', '3', '4', '5',
                                          '6', '7', '8', '9', 'A', 'B',
                                          'C', 'D', 'E', 'F'};

// The widest line: 8 address digits, ": ", 16 bytes of "XX " and the
// space after the 8th, a space, the bars and 16 characters, a newline.
constexpr std::size_t longest_line = 8 + 2 + 16 * 3 + 1 + 1 + 2 + 16 + 1;

char shown_character(std::uint8_t byte) {
  // 0xC1 becomes 0x41 and shows as A; 0x8D becomes 0x0D and shows as a dot.
  const auto low = static_cast<std::uint8_t>(byte & 0x7F);
  return low >= 0x20 && low <= 0x7E ? static_cast<char>(low) : '.';
}

}  // namespace

unsigned hex_address_digits(std::uint32_t start, std::size_t size) {
  // Summed in 64 bits so it cannot wrap: 0xFD01 bytes from 0x0300 end at 0x10000, which needs 6
  // digits.
  const std::uint64_t last = std::uint64_t{start} + (size > 0 ? size - 1 : 0);
  if (last > 0xFFFFFF) return 8;
  return last > 0xFFFF ? 6 : 4;
}

void write_hex_dump(const FileView& file, std::uint32_t start, unsigned digits,
                    std::FILE* out) {
  std::array<char, longest_line> line{};
  std::array<std::uint8_t, hex_dump_line_bytes> row_bytes{};
  std::uint32_t address = start;
  for (std::size_t first = 0; first < file.size();
       first += hex_dump_line_bytes, address += hex_dump_line_bytes) {
    const std::span<const std::uint8_t> row(row_bytes.data(),
                                            file.copy(first, row_bytes));
    std::size_t at = 0;
    for (unsigned d = digits; d > 0; --d) {
      // Highest digit first: with 4 digits the shifts are 12, 8, 4 and 0. The buffer has room for
      // at most 8.
      line[at++] = hex_digits[(address >> ((d - 1) * 4)) & 0xF];
    }
    line[at++] = ':';
    for (std::size_t i = 0; i < hex_dump_line_bytes; ++i) {
      line[at++] = ' ';
      if (i == hex_dump_line_bytes / 2) line[at++] = ' ';
      const bool present = i < row.size();
      line[at++] = present ? hex_digits[row[i] >> 4] : ' ';
      line[at++] = present ? hex_digits[row[i] & 0xF] : ' ';
    }
    line[at++] = ' ';
    line[at++] = ' ';
    line[at++] = '|';
    for (const std::uint8_t byte : row)
      line[at++] = shown_character(byte);
    line[at++] = '|';
    line[at++] = '\n';
    // Takes no stream lock, so no other thread may use `out` meanwhile.
    fwrite_unlocked(line.data(), 1, at, out);
  }
}

}  // namespace dfy
