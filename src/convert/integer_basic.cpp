// Integer BASIC listing. A program is its 2-byte length L, then L bytes of
// lines: a 3-byte header (line length, line number), a body of tokens
// (0x00-0x7F), characters (bit 7 set) and numeric constants (a digit byte
// 0xB0-0xB9 followed by a 16-bit value), ended by the token 0x01. Headers
// and constants may run on from one sector into the next. Nothing is
// listed after the program's last byte.
#include "convert/integer_basic.h"

#include <array>
#include <cstdio>

#include "convert/integer_tokens.h"

namespace dfy {
namespace {

constexpr std::uint8_t end_of_line = 0x01;
constexpr std::uint8_t open_quote = 0x28;
constexpr std::uint8_t close_quote = 0x29;
constexpr std::uint8_t rem_token = 0x5D;

constexpr bool is_digit_byte(std::uint8_t c) {
  return c >= 0xB0 && c <= 0xB9;
}
constexpr bool is_letter_byte(std::uint8_t c) {
  return c >= 0xC1 && c <= 0xDA;
}

enum class Phase : std::uint8_t {
  line_header,  // a 3-byte line header comes next
  number,       // the 2 value bytes of a numeric constant come next
  line_body,    // tokens and characters of a line
};

}  // namespace

void list_integer(const FileView& file, std::FILE* out) {
  const std::size_t size = file.size();
  if (size < 2) return;
  const auto program_length =
      static_cast<std::size_t>(file[0] | (file[1] << 8));
  std::size_t at = 2;
  std::size_t consumed = 0;
  // Byte 0: the line length byte; bytes 1-2: line number or constant value.
  std::array<std::uint8_t, 3> field{};
  std::size_t pending = 0;
  Phase phase = Phase::line_header;
  bool in_literal = false;  // a quoted string or a remark is open
  bool in_name = false;     // the byte before was part of a variable name
  const auto field_value = [&] {
    return unsigned{static_cast<std::uint16_t>(field[1] | (field[2] << 8))};
  };
  const auto more = [&] { return consumed < program_length && at < size; };
  const auto next = [&] {
    ++consumed;
    return file[at++];
  };
  while (more()) {
    if (pending == 0) {
      if (phase == Phase::line_header) pending = 3;
      if (phase == Phase::number) pending = 2;
    }
    while (pending > 0 && more()) {
      field[3 - pending] = next();
      --pending;
    }
    if (pending == 0 && phase == Phase::line_header) {
      std::fprintf(out, "\n");
      std::fprintf(out, "%5u ", field_value());
      phase = Phase::line_body;
    } else if (pending == 0 && phase == Phase::number) {
      std::fprintf(out, "%u", field_value());
      phase = Phase::line_body;
    }
    while (phase == Phase::line_body && more()) {
      const std::uint8_t c = next();
      if (c == open_quote || c == rem_token) in_literal = true;
      if (c == close_quote) in_literal = false;
      if (!in_literal && !in_name && is_digit_byte(c)) {
        phase = Phase::number;
        break;
      }
      in_name = is_letter_byte(c) || (is_digit_byte(c) && in_name);
      if (c == end_of_line) {
        in_literal = false;
        phase = Phase::line_header;
        break;
      }
      if ((c & 0x80) != 0) {
        std::fprintf(out, "%c", c & 0x7F);
      } else {
        const std::string_view text = integer_tokens[c];
        std::fprintf(out, "%.*s", static_cast<int>(text.size()), text.data());
      }
    }
  }
  if (consumed >= program_length) std::fprintf(out, "\n\n");
}

}  // namespace dfy
