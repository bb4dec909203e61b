// Records of a random-access text file as CSV lines. A record's fields are
// its bytes before its first 0x00, bit 7 cleared, split at each carriage
// return; an empty field after the last carriage return is dropped. A
// record that holds a nonzero byte gives its number, then a comma before
// each field, then a newline; a record of zeros gives nothing.
//
// Lines are written as the bytes come: the record number once the first
// field is complete (a carriage return is a nonzero byte, so a field ended
// by one always belongs to a line), and each field once it is ended, since
// a field needs quotes only when it holds a comma, a quote or a line end.
#include "convert/records.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <span>

#include "core/run_context.h"
#include "dos33/sector_io.h"

namespace dfy {
namespace {

constexpr std::uint8_t dos_return = 0x0D;

// The longest record, and so the longest field.
constexpr std::size_t longest_record = 32767;

// The field being gathered; its length is record_state.field_used.
constinit std::array<std::uint8_t, longest_record> field{};

void put(char c) {
  putc_unlocked(c, run_context.output);
}

void start_records() {
  run_context.record_state = RecordListerState{};
  run_context.record_state.in_text = true;
  run_context.first_call = 1;
}

void start_line() {
  RecordListerState& state = run_context.record_state;
  if (state.line_started) return;
  state.line_started = true;
  std::fprintf(run_context.output, "%lu",
               static_cast<unsigned long>(state.number));
}

// A comma, then the field: in double quotes, with each quote doubled, when
// it holds a comma, a quote or a line end.
void write_field() {
  RecordListerState& state = run_context.record_state;
  start_line();
  put(',');
  const auto bytes = std::span(field).first(state.field_used);
  const bool quoted = std::any_of(bytes.begin(), bytes.end(), [](auto c) {
    return c == ',' || c == '"' || c == '\n' || c == '\r';
  });
  if (quoted) put('"');
  for (const std::uint8_t c : bytes) {
    if (c == '"') put('"');
    put(static_cast<char>(c));
  }
  if (quoted) put('"');
  state.field_used = 0;
}

void end_record() {
  RecordListerState& state = run_context.record_state;
  if (state.holds_data) {
    if (state.field_used != 0 || !state.seen_return) write_field();
    put('\n');
  }
  const std::uint32_t next = state.number + 1;
  state = RecordListerState{};
  state.number = next;
  state.in_text = true;
}

void take_byte(std::uint8_t byte) {
  RecordListerState& state = run_context.record_state;
  if (byte != 0) state.holds_data = true;
  if (state.in_text) {
    const auto c = static_cast<std::uint8_t>(byte & 0x7F);
    if (byte == 0x00) {
      state.in_text = false;
    } else if (c == dos_return) {
      write_field();
      state.seen_return = true;
    } else {
      field[state.field_used++] = c;
    }
  }
  if (++state.offset == run_context.record_length) end_record();
}

}  // namespace

void list_records() {
  if (run_context.first_call == 0) start_records();
  for (std::uint16_t i = 0; i < sector_size; ++i)
    take_byte(read_image_byte());
}

void list_record_hole() {
  if (run_context.first_call == 0) start_records();
  RecordListerState& state = run_context.record_state;
  // Zeros end a record's text and add nothing else: the offset moves on,
  // a record at a time.
  std::uint32_t left = sector_size;
  while (left != 0) {
    state.in_text = false;
    const std::uint32_t step =
        std::min<std::uint32_t>(left, run_context.record_length - state.offset);
    state.offset = static_cast<std::uint16_t>(state.offset + step);
    left -= step;
    if (state.offset == run_context.record_length) end_record();
  }
}

void finish_records() {
  if (run_context.first_call != 0 && run_context.record_state.offset != 0) {
    end_record();
  }
}

}  // namespace dfy
