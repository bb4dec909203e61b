// Integer BASIC listing. A program is its 2-byte length L, then L bytes of
// lines: a 3-byte header (line length, line number), a body of tokens
// (0x00-0x7F), characters (bit 7 set) and numeric constants (a digit byte
// 0xB0-0xB9 followed by a 16-bit value), ended by the token 0x01. Headers
// and constants cut by a sector's end are completed from the next sector.
// Nothing is listed after the program's last byte.
#include "convert/integer_basic.h"

#include <cstdio>

#include "convert/integer_tokens.h"
#include "core/disk_geometry.h"
#include "core/run_context.h"
#include "dos33/sector_io.h"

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

std::uint16_t field_value(const IntegerListerState& state) {
  return static_cast<std::uint16_t>(state.field[1] | (state.field[2] << 8));
}

}  // namespace

void list_integer() {
  IntegerListerState& state = run_context.integer_state;
  std::FILE* out = run_context.output;
  std::uint16_t k = 0;
  if (run_context.first_call == 0) {
    run_context.first_call = 1;
    const std::uint8_t low = read_image_byte();
    const std::uint8_t high = read_image_byte();
    state.program_length = static_cast<std::uint16_t>(low | (high << 8));
    k = 2;
    state.consumed = 0;
    state.pending = 0;
    state.in_literal = false;
    state.in_name = false;
    state.phase = IntegerPhase::line_header;
  } else if (state.consumed >= state.program_length) {
    // The program ended in an earlier sector: the sectors after it (a file
    // saved again shorter keeps its old ones) are not listed.
    return;
  }

  auto more = [&] {
    return state.consumed < state.program_length && k < sector_size;
  };
  while (more()) {
    if (state.pending == 0) {
      if (state.phase == IntegerPhase::line_header) state.pending = 3;
      if (state.phase == IntegerPhase::number) state.pending = 2;
    }
    while (state.pending > 0 && more()) {
      state.field[3 - state.pending] = read_image_byte();
      ++k;
      ++state.consumed;
      --state.pending;
    }
    if (state.pending == 0 && state.phase == IntegerPhase::line_header) {
      std::fprintf(out, "\n");
      std::fprintf(out, "%5u ", unsigned{field_value(state)});
      state.phase = IntegerPhase::line_body;
    } else if (state.pending == 0 && state.phase == IntegerPhase::number) {
      std::fprintf(out, "%u", unsigned{field_value(state)});
      state.phase = IntegerPhase::line_body;
    }
    while (state.phase == IntegerPhase::line_body && more()) {
      const std::uint8_t c = read_image_byte();
      ++k;
      ++state.consumed;
      if (c == open_quote || c == rem_token) state.in_literal = true;
      if (c == close_quote) state.in_literal = false;
      if (!state.in_literal && !state.in_name && is_digit_byte(c)) {
        state.phase = IntegerPhase::number;
        break;
      }
      state.in_name = is_letter_byte(c) || (is_digit_byte(c) && state.in_name);
      if (c == end_of_line) {
        state.in_literal = false;
        state.phase = IntegerPhase::line_header;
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
  if (state.consumed >= state.program_length) std::fprintf(out, "\n\n");
}

}  // namespace dfy
