// The per-file state records of the converters, which the run context
// carries from one sector to the next: the extractors and listers of `out`
// and the import filler of `in`.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace dfy {

struct TextExtractState {
  std::uint16_t last_byte;  // last byte read; 0 once the end byte was read
};

struct BinaryExtractState {
  std::uint16_t length;   // data bytes the file holds (header bytes 2-3)
  std::uint16_t written;  // data bytes written so far
};

enum class ImportMode : std::uint8_t {
  raw = 0,     // bytes unchanged
  text = 1,    // bit 7 set on every byte, each line end stored as 0x8D
  binary = 2,  // 4-byte header (load address, length) before the data
  // Bytes unchanged, taken from FillState.program instead of the input.
  program = 3,
};

struct FillState {
  std::uint32_t byte_count;        // source bytes placed, header excluded
  std::uint32_t length_field_pos;  // image offset of a binary length field
  int lookahead;                   // next source byte, or EOF
  // The file body of a tokenised program, for ImportMode::program, and
  // the bytes of it taken so far.
  std::span<const std::uint8_t> program;
  std::size_t program_taken;
};

struct ApplesoftListerState {
  std::uint16_t header_left;           // header bytes still to read, 0-4
  std::uint16_t in_line;               // nonzero while in a line's text
  std::uint16_t link;                  // 0 once the program has ended
  std::array<std::uint8_t, 4> header;  // link lo, hi, line number lo, hi
};

enum class IntegerPhase : std::uint8_t {
  line_header = 0,  // a 3-byte line header comes next
  number = 1,       // the 2 value bytes of a numeric constant come next
  line_body = 2,    // tokens and characters of a line
};

struct IntegerListerState {
  std::uint16_t program_length;  // program bytes after the 2 length bytes
  std::uint16_t consumed;        // program bytes read so far
  std::uint16_t pending;         // header or constant bytes still to read
  IntegerPhase phase;
  bool in_literal;  // a quoted string or a remark is open
  bool in_name;     // the byte before was part of a variable name
  // Byte 0: the line length byte; bytes 1-2: line number or constant value.
  std::array<std::uint8_t, 3> field;
};

// out -l: the record being cut from a random-access text file.
struct RecordListerState {
  std::uint32_t number;      // the record's number, from 0
  std::uint16_t offset;      // bytes of the record taken so far
  std::uint16_t field_used;  // bytes of the field being gathered
  bool in_text;              // no 0x00 yet in this record
  bool holds_data;           // a nonzero byte seen in this record
  bool line_started;         // the record number has been written
  bool seen_return;          // a carriage return ended a field
};

// out -p: the file's data gathered so far, counted in full even past the
// bytes a screen page can use.
struct PageGatherState {
  std::uint32_t size;
};

}  // namespace dfy
