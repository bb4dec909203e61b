// out -x and out -d: hex dumps and 6502 disassembly of a file's data, the
// converters on bytes alone, and every opcode of both processors' tables
// against the disassembler of the cc65 suite.
#include <stdio.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "cli/usage.h"
#include "convert/hex_dump.h"
#include "disasm/disassemble.h"
#include "support/dfy_test.h"

namespace dfy::test {
namespace {

using OutDumpTest = DfyTest;

// What a converter writes to a stream, as text.
template <typename Write>
std::string written(Write write) {
  char* text = nullptr;
  std::size_t size = 0;
  std::FILE* out = open_memstream(&text, &size);
  write(out);
  std::fclose(out);
  std::string result(text, size);
  std::free(text);
  return result;
}

std::string hex_dump(const Bytes& bytes, std::uint32_t start) {
  return written([&](std::FILE* out) {
    write_hex_dump(bytes, start, hex_address_digits(start, bytes.size()), out);
  });
}

std::string disassembly(const Bytes& bytes, std::uint16_t start,
                        const OpcodeTable& opcodes = nmos_6502_opcodes) {
  return written(
      [&](std::FILE* out) { write_disassembly(bytes, start, opcodes, out); });
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

TEST(HexDumpTest, LinesOfSixteenBytesWithTheirCharacters) {
  // Bit 7 is cleared before a byte is shown as a character.
  EXPECT_EQ(hex_dump(dos_text("HELLO FROM EMULATOR"), 0),
            "0000: C8 C5 CC CC CF A0 C6 D2  CF CD A0 C5 CD D5 CC C1  "
            "|HELLO FROM EMULA|\n"
            "0010: D4 CF D2" +
                std::string(42, ' ') + "|TOR|\n");
  EXPECT_EQ(hex_dump({0x06, 0x05, 0x00, 0x02}, 0x300),
            "0300: 06 05 00 02" + std::string(39, ' ') + "|....|\n");
  // Exactly eight bytes: the space after the eighth still pads the line.
  EXPECT_EQ(
      hex_dump({0x1F, 0x20, 0x7E, 0x7F, 0x80, 0xA0, 0xFE, 0xFF}, 0x10),
      "0010: 1F 20 7E 7F 80 A0 FE FF" + std::string(27, ' ') + "|. ~.. ~.|\n");
  EXPECT_EQ(hex_dump({}, 0x300), "");
}

TEST(HexDumpTest, AddressDigitsFollowTheLastAddress) {
  struct DigitsCase {
    std::uint32_t start;
    std::size_t size;
    unsigned digits;
  };
  const DigitsCase cases[] = {
      {0, 0, 4},         {0, 0x10000, 4},   {0, 0x10001, 6},
      {0xFFF0, 0x10, 4}, {0xFFF0, 0x11, 6}, {0xFFFF, 1, 4},
      {0, 0x1000000, 6}, {0, 0x1000001, 8},  // a long sparse text file
  };
  for (const DigitsCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + " + " + std::to_string(c.size));
    EXPECT_EQ(hex_address_digits(c.start, c.size), c.digits);
  }
  // Six digits on every line, the first too.
  const std::vector<std::string> lines =
      lines_of(hex_dump(Bytes(0x20, 0xC1), 0xFFF0));
  ASSERT_EQ(lines.size(), 2U);
  EXPECT_EQ(lines[0].substr(0, 8), "00FFF0: ");
  EXPECT_EQ(lines[1].substr(0, 8), "010000: ");
}

TEST(DisassemblyTest, TheMonitorsLayout) {
  EXPECT_EQ(
      disassembly({0xA9, 0x00, 0x20, 0xED, 0xFD, 0xD0, 0xF9, 0x0A, 0x60, 0x02},
                  0x300),
      "0300-   A9 00       LDA   #$00\n"
      "0302-   20 ED FD    JSR   $FDED\n"
      "0305-   D0 F9       BNE   $0300\n"
      "0307-   0A          ASL\n"
      "0308-   60          RTS\n"
      "0309-   02          ???\n");
  EXPECT_EQ(disassembly({}, 0x300), "");
}

TEST(DisassemblyTest, EveryAddressingModeWritesItsOperand) {
  struct ModeCase {
    Bytes bytes;
    const char* line;
  };
  const ModeCase cases[] = {
      {{0xEA}, "1000-   EA          NOP"},
      {{0x4A}, "1000-   4A          LSR"},
      {{0x1A}, "1000-   1A          INC"},  // 65C02, the accumulator
      {{0xC9, 0x80}, "1000-   C9 80       CMP   #$80"},
      {{0x89, 0x0F}, "1000-   89 0F       BIT   #$0F"},
      {{0xA5, 0x36}, "1000-   A5 36       LDA   $36"},
      {{0xB5, 0x36}, "1000-   B5 36       LDA   $36,X"},
      {{0xB6, 0x36}, "1000-   B6 36       LDX   $36,Y"},
      {{0xAD, 0x34, 0x12}, "1000-   AD 34 12    LDA   $1234"},
      {{0xAD, 0x36, 0x00}, "1000-   AD 36 00    LDA   $0036"},
      {{0xBD, 0x00, 0x03}, "1000-   BD 00 03    LDA   $0300,X"},
      {{0xB9, 0x00, 0x03}, "1000-   B9 00 03    LDA   $0300,Y"},
      {{0x6C, 0x36, 0x00}, "1000-   6C 36 00    JMP   ($0036)"},
      {{0xA1, 0x36}, "1000-   A1 36       LDA   ($36,X)"},
      {{0xB1, 0x36}, "1000-   B1 36       LDA   ($36),Y"},
      {{0xB2, 0x36}, "1000-   B2 36       LDA   ($36)"},
      {{0x7C, 0x00, 0x03}, "1000-   7C 00 03    JMP   ($0300,X)"},
      {{0x80, 0x10}, "1000-   80 10       BRA   $1012"},
      {{0x9C, 0x00, 0xC0}, "1000-   9C 00 C0    STZ   $C000"},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(disassembly(c.bytes, 0x1000, cmos_65c02_opcodes),
              std::string(c.line) + "\n");
  }
}

TEST(DisassemblyTest, BranchesBothWaysAndAcrossTheEndOfMemory) {
  // From $FFFC forward over $FFFF to $0000, and from $0000 back to $FFFC;
  // the addresses of the lines wrap as well.
  EXPECT_EQ(
      disassembly({0xD0, 0x02, 0xEA, 0xEA, 0xF0, 0xFA, 0x10, 0x7F, 0x30, 0x80},
                  0xFFFC),
      "FFFC-   D0 02       BNE   $0000\n"
      "FFFE-   EA          NOP\n"
      "FFFF-   EA          NOP\n"
      "0000-   F0 FA       BEQ   $FFFC\n"
      "0002-   10 7F       BPL   $0083\n"
      "0004-   30 80       BMI   $FF86\n");
}

TEST(DisassemblyTest, UnknownBytesAndAnInstructionCutOff) {
  // 80 is BRA on the 65C02 alone; the JSR at the end lacks its last byte.
  const Bytes bytes{0x80, 0x02, 0xFF, 0x20, 0xED};
  EXPECT_EQ(disassembly(bytes, 0x300),
            "0300-   80          ???\n"
            "0301-   02          ???\n"
            "0302-   FF          ???\n"
            "0303-   20          ???\n"
            "0304-   ED          ???\n");
  EXPECT_EQ(disassembly(bytes, 0x300, cmos_65c02_opcodes),
            "0300-   80 02       BRA   $0304\n"
            "0302-   FF          ???\n"
            "0303-   20          ???\n"
            "0304-   ED          ???\n");
  EXPECT_EQ(disassembly({0xAD, 0x00}, 0x300),
            "0300-   AD          ???\n"
            "0301-   00          ???\n");
}

// One instruction as the two disassemblers see it: its mnemonic in capitals
// ("???" for a byte that is none), its length and its operand as the
// monitor writes it.
struct Decoded {
  std::string mnemonic;
  std::size_t length;
  std::string operand;

  bool operator==(const Decoded&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Decoded& d) {
  return os << d.mnemonic << " /" << d.length << " '" << d.operand << "'";
}

std::string upper(std::string text) {
  for (char& c : text)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string hex4(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "$%04X", value & 0xFFFF);
  return text;
}

// da65's operand in the monitor's terms: labels (L1234, L1234+1) become
// their addresses, `a:$12` (absolute addressing of a zero-page address)
// is $0012, and the accumulator's `a` is no operand.
std::string monitor_operand(std::string operand) {
  operand = upper(operand);
  if (operand == "A") return "";
  std::smatch m;
  static const std::regex label(R"(L([0-9A-F]{4})(?:([+-])(\d+))?)");
  if (std::regex_search(operand, m, label)) {
    unsigned value = std::stoul(m[1].str(), nullptr, 16);
    if (m[2].matched) {
      const unsigned offset = std::stoul(m[3].str());
      value = m[2] == "+" ? value + offset : value - offset;
    }
    operand = m.prefix().str() + hex4(value) + m.suffix().str();
  }
  static const std::regex forced_absolute(R"(A:\$([0-9A-F]{2})\b)");
  return std::regex_replace(operand, forced_absolute, "$$00$1");
}

// Every opcode in a slot of three bytes: the opcode, then 01 and E8. After
// a one-byte opcode, 01 E8 is ORA ($E8,X) and after a two-byte one E8 is
// INX, on both processors, so both disassemblers meet the next slot's
// opcode first; and a branch by 01 lands on the next slot, never inside an
// instruction, where da65 would rather show bytes.
constexpr std::uint16_t slots_start = 0x1000;
constexpr std::uint8_t operand_low = 0x01;
constexpr std::uint8_t operand_high = 0xE8;

Bytes opcode_slots() {
  Bytes bytes;
  for (unsigned op = 0; op < 256; ++op) {
    bytes.push_back(static_cast<std::uint8_t>(op));
    bytes.push_back(operand_low);
    bytes.push_back(operand_high);
  }
  return bytes;
}

// Our table's view of each opcode, from the disassembly's own lines.
std::vector<Decoded> decoded_by_table(const OpcodeTable& opcodes) {
  std::vector<Decoded> decoded;
  for (unsigned op = 0; op < 256; ++op) {
    const std::string line =
        lines_of(disassembly(
                     {static_cast<std::uint8_t>(op), operand_low, operand_high},
                     static_cast<std::uint16_t>(slots_start + op * 3), opcodes))
            .at(0);
    // "AAAA-   " and 8 columns of bytes, 4 spaces, the mnemonic, then "   "
    // and the operand.
    const std::string bytes = line.substr(8, 8);
    Decoded d{line.substr(20, 3), (bytes.find_last_not_of(' ') + 2) / 3,
              line.size() > 23 ? line.substr(26) : ""};
    decoded.push_back(d);
  }
  return decoded;
}

// da65's view of each opcode: its disassembly of the slots, with comments
// that give each line's address and bytes.
std::vector<Decoded> decoded_by_da65(const std::filesystem::path& dir,
                                     const char* cpu) {
  write_file(dir / "slots.bin", opcode_slots());
  const std::string command = "cd '" + dir.string() + "' && da65 --cpu " + cpu +
                              " --comments 4 --start-addr " +
                              std::to_string(slots_start) +
                              " slots.bin > slots.s 2> da65.err";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::vector<Decoded> decoded(256, Decoded{"(none)", 0, ""});
  std::ifstream in(dir / "slots.s");
  // [label:] mnemonic [operand] ; address bytes
  static const std::regex line_form(
      R"(^(?:\w+:)?\s+(\.?\w+)\s*(\S*)\s*;\s*([0-9A-F]{4})((?: [0-9A-F]{2})+))");
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (!std::regex_search(line, m, line_form)) continue;
    const unsigned address = std::stoul(m[3].str(), nullptr, 16);
    if ((address - slots_start) % 3 != 0) continue;
    const unsigned op = (address - slots_start) / 3;
    if (op >= 256) continue;
    const std::size_t length = m[4].str().size() / 3;
    if (m[1] == ".byte") {
      decoded[op] = {"???", 1, ""};
    } else {
      decoded[op] = {upper(m[1].str()), length, monitor_operand(m[2].str())};
    }
  }
  return decoded;
}

bool have_da65() {
  return std::system("command -v da65 >/dev/null 2>&1") == 0;
}

TEST_F(OutDumpTest, EveryOpcodeAgreesWithDa65) {
  if (!have_da65()) {
    GTEST_SKIP() << "da65 (Debian package cc65) is not installed: the opcode "
                    "tables are not compared with it";
  }
  struct Processor {
    const char* name;
    const OpcodeTable& opcodes;
    const char* cpu;  // da65's name: the 65SC02 is the 65C02 without the
                      // bit instructions (RMB, SMB, BBR, BBS) of later parts
  };
  const Processor processors[] = {{"6502", nmos_6502_opcodes, "6502"},
                                  {"65C02", cmos_65c02_opcodes, "65sc02"}};
  for (const Processor& p : processors) {
    const std::vector<Decoded> ours = decoded_by_table(p.opcodes);
    const std::vector<Decoded> theirs = decoded_by_da65(dir, p.cpu);
    for (unsigned op = 0; op < 256; ++op) {
      SCOPED_TRACE(std::string(p.name) + " opcode " + hex4(op).substr(3));
      EXPECT_EQ(ours[op], theirs[op]);
    }
  }
}

TEST_F(OutDumpTest, HexDumpOfEachKindOfFile) {
  TestImage image;
  image.add_file("BEEP", 0x84, binary_content(0x300, {0x06, 0x05, 0x00, 0x02}));
  image.add_file("GREETING", 0x00, dos_text("HELLO FROM EMULATOR"));
  // A binary near the end of memory: its last address is above $FFFF.
  image.add_file("HIGH", 0x04, binary_content(0xFFF8, Bytes(17, 0xEA)));
  // Raw data of 300 sectors, 76,800 bytes.
  Bytes large(300 * 256);
  for (std::size_t i = 0; i < large.size(); ++i)
    large[i] = static_cast<std::uint8_t>(i / 256);
  image.add_file("LARGE", 0x08, large);
  image.add_file("NOTHING", 0x04, binary_content(0x300, {}));
  save(image);

  expect_run(run({"out", "-x", "disk.dsk", "BEEP"}), 0,
             "0300: 06 05 00 02" + std::string(39, ' ') + "|....|\n", "");
  expect_run(run({"out", "-x", "disk.dsk", "HIGH"}), 0,
             "00FFF8: EA EA EA EA EA EA EA EA  EA EA EA EA EA EA EA EA  "
             "|jjjjjjjjjjjjjjjj|\n"
             "010008: EA" +
                 std::string(48, ' ') + "|j|\n",
             "");
  expect_run(run({"out", "-x", "disk.dsk", "NOTHING"}), 0, "", "");

  // A text file as `out -r` gives it: every position of its list, the
  // holes as zeros (122 sectors).
  RunResult text = run({"out", "-x", "disk.dsk", "GREETING"});
  EXPECT_EQ(text.status, 0);
  std::vector<std::string> lines = lines_of(text.out);
  ASSERT_EQ(lines.size(), 122U * 16);
  EXPECT_EQ(lines[0],
            "0000: C8 C5 CC CC CF A0 C6 D2  CF CD A0 C5 CD D5 CC C1  "
            "|HELLO FROM EMULA|");
  EXPECT_EQ(lines[1],
            "0010: D4 CF D2 00 00 00 00 00  00 00 00 00 00 00 00 00  "
            "|TOR.............|");
  EXPECT_EQ(lines.back().substr(0, 6), "79F0: ");

  // Over 64 KiB: six digits on every line.
  RunResult long_file = run({"out", "-x", "disk.dsk", "LARGE", "large.txt"});
  expect_run(long_file, 0, "", "");
  const Bytes dump = file("large.txt");
  lines = lines_of(std::string(dump.begin(), dump.end()));
  ASSERT_EQ(lines.size(), large.size() / 16);
  EXPECT_EQ(lines[0].substr(0, 10), "000000: 00");
  EXPECT_EQ(lines[0x1000].substr(0, 10), "010000: 00");
  EXPECT_EQ(lines.back(),
            "012BF0: 2B 2B 2B 2B 2B 2B 2B 2B  2B 2B 2B 2B 2B 2B 2B 2B  "
            "|++++++++++++++++|");
}

TEST_F(OutDumpTest, DisassemblyOfABinaryFromItsLoadAddress) {
  TestImage image;
  image.add_file("PROG", 0x04,
                 binary_content(0x300, {0xA9, 0x00, 0x20, 0xED, 0xFD, 0xD0,
                                        0xF9, 0x80, 0xF7, 0x60, 0x20}));
  save(image);
  const std::string common =
      "0300-   A9 00       LDA   #$00\n"
      "0302-   20 ED FD    JSR   $FDED\n"
      "0305-   D0 F9       BNE   $0300\n";
  expect_run(run({"out", "-d", "disk.dsk", "PROG"}), 0,
             common +
                 "0307-   80          ???\n"
                 "0308-   F7          ???\n"
                 "0309-   60          RTS\n"
                 "030A-   20          ???\n",
             "");
  const std::string cmos = common +
                           "0307-   80 F7       BRA   $0300\n"
                           "0309-   60          RTS\n"
                           "030A-   20          ???\n";
  expect_run(run({"out", "-d", "--65c02", "disk.dsk", "PROG"}), 0, cmos, "");
  expect_run(run({"out", "--65c02", "-d", "disk.dsk", "PROG", "prog.txt"}), 0,
             "", "");
  const Bytes listing = file("prog.txt");
  EXPECT_EQ(std::string(listing.begin(), listing.end()), cmos);
}

TEST_F(OutDumpTest, Refusals) {
  TestImage image;
  image.add_file("PROG", 0x04, binary_content(0x300, {0x60}));
  save(image);
  const std::string usage = usage_text;
  struct RefusalCase {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  const std::vector<RefusalCase> cases{
      {{"out", "-x", "disk.dsk", "NONE"}, 6, "File not found.\n"},
      {{"out", "-d", "disk.dsk", "NONE"}, 6, "File not found.\n"},
      {{"out", "-x", "-d", "disk.dsk", "PROG"}, 19, usage},
      {{"out", "-d", "-x", "disk.dsk", "PROG"}, 19, usage},
      {{"out", "-d", "--65c02", "-r", "disk.dsk", "PROG"}, 19, usage},
      {{"out", "-r", "-x", "disk.dsk", "PROG"}, 19, usage},
      {{"out", "-p", "-d", "disk.dsk", "PROG"}, 19, usage},
      {{"out", "-l", "-x", "disk.dsk", "PROG"}, 19, usage},
      {{"out", "-x", "disk.dsk"}, 19, usage},
      {{"out", "-d", "disk.dsk", "PROG", "a.txt", "b.txt"}, 19, usage},
      {{"out", "-x", "disk.dsk", "PROG", "disk.dsk"},
       31,
       "Destination is the disk image.\n"},
      {{"out", "-x", "disk.dsk", "PROG", "no/such/folder"},
       9,
       "no/such/folder: No such file or directory\n"},
  };
  const Bytes before = file("disk.dsk");
  for (const RefusalCase& c : cases) {
    expect_run(run(c.args), c.status, "", c.err);
  }
  EXPECT_EQ(file("disk.dsk"), before);
}

}  // namespace
}  // namespace dfy::test
