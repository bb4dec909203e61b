// Sector handler of `out` that lists a tokenised Integer BASIC program.
#pragma once

#include <array>
#include <cstdint>

namespace dfy {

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

void list_integer();

}  // namespace dfy
