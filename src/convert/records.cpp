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

namespace dfy {
namespace {

constexpr std::uint8_t dos_return = 0x0D;

// The longest record, and so the longest field.
constexpr std::size_t longest_record = 32767;

// The record being cut, and the field being gathered.
struct RecordCut {
  std::FILE* out;
  std::uint16_t record_length;
  std::uint32_t number;      // the record's number, from 0
  std::uint16_t offset;      // bytes of the record taken so far
  std::uint16_t field_used;  // bytes of the field being gathered
  bool in_text;              // no 0x00 yet in this record
  bool holds_data;           // a nonzero byte seen in this record
  bool line_started;         // the record number has been written
  bool seen_return;          // a carriage return ended a field
};

constinit std::array<std::uint8_t, longest_record> field{};

void put(const RecordCut& cut, char c) {
  putc_unlocked(c, cut.out);
}

void start_line(RecordCut& cut) {
  if (cut.line_started) return;
  cut.line_started = true;
  std::fprintf(cut.out, "%lu", static_cast<unsigned long>(cut.number));
}

// A comma, then the field: in double quotes, with each quote doubled, when
// it holds a comma, a quote or a line end.
void write_field(RecordCut& cut) {
  start_line(cut);
  put(cut, ',');
  const auto bytes = std::span(field).first(cut.field_used);
  const bool quoted = std::any_of(bytes.begin(), bytes.end(), [](auto c) {
    return c == ',' || c == '"' || c == '\n' || c == '\r';
  });
  if (quoted) put(cut, '"');
  for (const std::uint8_t c : bytes) {
    if (c == '"') put(cut, '"');
    put(cut, static_cast<char>(c));
  }
  if (quoted) put(cut, '"');
  cut.field_used = 0;
}

void end_record(RecordCut& cut) {
  if (cut.holds_data) {
    if (cut.field_used != 0 || !cut.seen_return) write_field(cut);
    put(cut, '\n');
  }
  cut.number += 1;
  cut.offset = 0;
  cut.field_used = 0;
  cut.in_text = true;
  cut.holds_data = false;
  cut.line_started = false;
  cut.seen_return = false;
}

void take_byte(RecordCut& cut, std::uint8_t byte) {
  if (byte != 0) cut.holds_data = true;
  if (cut.in_text) {
    const auto c = static_cast<std::uint8_t>(byte & 0x7F);
    if (byte == 0x00) {
      cut.in_text = false;
    } else if (c == dos_return) {
      write_field(cut);
      cut.seen_return = true;
    } else {
      field[cut.field_used++] = c;
    }
  }
  if (++cut.offset == cut.record_length) end_record(cut);
}

// Zeros end a record's text and add nothing else: the offset moves on, a
// record at a time.
void take_hole(RecordCut& cut) {
  std::uint32_t left = sector_size;
  while (left != 0) {
    cut.in_text = false;
    const std::uint32_t step =
        std::min<std::uint32_t>(left, cut.record_length - cut.offset);
    cut.offset = static_cast<std::uint16_t>(cut.offset + step);
    left -= step;
    if (cut.offset == cut.record_length) end_record(cut);
  }
}

}  // namespace

void list_records(const FileView& file, std::uint16_t record_length, bool whole,
                  std::FILE* out) {
  RecordCut cut{};
  cut.out = out;
  cut.record_length = record_length;
  cut.in_text = true;
  for (std::size_t offset = 0; offset < file.size();) {
    if (file.hole_at(offset) && offset % sector_size == 0) {
      take_hole(cut);
      offset += sector_size;
      continue;
    }
    const std::span<const std::uint8_t> piece = file.piece(offset);
    for (const std::uint8_t byte : piece)
      take_byte(cut, byte);
    offset += piece.size();
  }
  if (whole && file.size() != 0 && cut.offset != 0) end_record(cut);
}

}  // namespace dfy
