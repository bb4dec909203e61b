// Disassembly lines, each built in a buffer and written in one call.
#include "disasm/disassemble.h"

#include <array>

namespace dfy {
namespace {

// "AAAA-   ", 8 columns of bytes, 4 spaces, a mnemonic of 3 letters, 3
// spaces, the longest operand ("($0300,X)") and a newline.
constexpr std::size_t longest_line = 8 + 8 + 4 + 3 + 3 + 9 + 1;
constexpr std::size_t byte_columns = 8;

struct Line {
  std::array<char, longest_line> text;
  std::size_t size;

  void put(char c) { text[size++] = c; }
  void put(std::string_view s) {
    for (const char c : s)
      put(c);
  }
  void put_hex(unsigned value, unsigned digits) {
    constexpr std::string_view hex = "0123456789ABCDEF";
    for (unsigned d = digits; d > 0; --d)
      put(hex[(value >> ((d - 1) * 4)) & 0xF]);
  }
};

// The operand as the monitor writes it; `operand` holds the bytes after
// the opcode, low byte first, and `next` is the address after the
// instruction (a branch counts from there).
void put_operand(Line& line, AddressMode mode, unsigned operand,
                 std::uint16_t next) {
  using enum AddressMode;
  switch (mode) {
    case none:
    case implied:
    case accumulator:
      return;
    default:
      break;
  }
  line.put("   ");
  switch (mode) {
    case immediate:
      line.put("#$");
      line.put_hex(operand, 2);
      return;
    case zero_page:
    case zero_page_x:
    case zero_page_y:
      line.put('$');
      line.put_hex(operand, 2);
      if (mode == zero_page_x) line.put(",X");
      if (mode == zero_page_y) line.put(",Y");
      return;
    case absolute:
    case absolute_x:
    case absolute_y:
      line.put('$');
      line.put_hex(operand, 4);
      if (mode == absolute_x) line.put(",X");
      if (mode == absolute_y) line.put(",Y");
      return;
    case indirect:
    case absolute_indexed_indirect:
      line.put("($");
      line.put_hex(operand, 4);
      line.put(mode == indirect ? ")" : ",X)");
      return;
    case indexed_indirect:
      line.put("($");
      line.put_hex(operand, 2);
      line.put(",X)");
      return;
    case indirect_indexed:
    case zero_page_indirect:
      line.put("($");
      line.put_hex(operand, 2);
      line.put(mode == indirect_indexed ? "),Y" : ")");
      return;
    case relative: {
      // The offset is a signed byte.
      const int offset = operand < 0x80 ? int(operand) : int(operand) - 0x100;
      line.put('$');
      line.put_hex(static_cast<std::uint16_t>(next + offset), 4);
      return;
    }
    default:
      return;
  }
}

void write_line(std::uint16_t address, std::span<const std::uint8_t> bytes,
                const Opcode& opcode, std::FILE* out) {
  Line line{};
  line.put_hex(address, 4);
  line.put("-   ");
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) line.put(' ');
    line.put_hex(bytes[i], 2);
  }
  for (std::size_t i = bytes.size() * 3 - 1; i < byte_columns; ++i)
    line.put(' ');
  line.put("    ");
  line.put(opcode.mnemonic);
  unsigned operand = 0;
  for (std::size_t i = bytes.size(); i > 1; --i)
    operand = (operand << 8) | bytes[i - 1];
  put_operand(line, opcode.mode, operand,
              static_cast<std::uint16_t>(address + bytes.size()));
  line.put('\n');
  fwrite_unlocked(line.text.data(), 1, line.size, out);
}

constexpr Opcode no_instruction{"???", AddressMode::none};

}  // namespace

void write_disassembly(const FileView& file, std::uint16_t start,
                       const OpcodeTable& opcodes, std::FILE* out) {
  std::uint16_t address = start;
  std::size_t at = 0;
  const std::size_t size = file.size();
  std::array<std::uint8_t, 3> bytes{};
  while (at < size) {
    const Opcode& opcode = opcodes[file[at]];
    const std::size_t length = instruction_length(opcode.mode);
    if (at + length > size) break;
    file.copy(at, std::span(bytes).first(length));
    write_line(address, std::span(bytes).first(length), opcode, out);
    at += length;
    address = static_cast<std::uint16_t>(address + length);
  }
  // An instruction cut off by the end: its bytes one a line.
  for (; at < size; ++at) {
    bytes[0] = file[at];
    write_line(address, std::span(bytes).first(1), no_instruction, out);
    address = static_cast<std::uint16_t>(address + 1);
  }
}

}  // namespace dfy
