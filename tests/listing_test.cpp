// out of Applesoft and Integer BASIC programs: listings, the token tables,
// and lines, headers and constants split across sectors at every point.
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "support/dfy_test.h"

namespace dfy::test {
namespace {

using ListingTest = DfyTest;

// Checks the text that out prints for BASIC programs stored on a disk image. A test describes a
// program as Line values, has applesoft_program or integer_program turn them into file bytes, adds
// those to a TestImage under the matching type byte, saves it and compares the output of a run
// with the listing it expects. The save has to come before the run, because the command reads
// disk.dsk and not the object. The text of a Line is raw program bytes without the end byte, which
// the builders append.
struct Line {
  std::uint16_t number;
  Bytes text;
};

// An Applesoft file: program length, then lines of link, number, text and
// 0x00, then a zero link.
Bytes applesoft_program(const std::vector<Line>& lines) {
  // Built apart from the file because the length in front counts only the program, not its own two
  // bytes. One line with five text bytes makes a program of 10 + 2 = 12 bytes and a file of 14.
  Bytes program;
  std::uint16_t address = 0x0801;
  for (const Line& line : lines) {
    // A link is the address of the line after this one, so the address moves on before it is
    // written. The 5 covers link, number and end byte: with five text bytes the first link is
    // 0x0801 + 10 = 0x080B.
    address = static_cast<std::uint16_t>(address + 5 + line.text.size());
    append_u16(program, address);
    append_u16(program, line.number);
    program.insert(program.end(), line.text.begin(), line.text.end());
    program.push_back(0x00);
  }
  append_u16(program, 0);
  Bytes file;
  append_u16(file, static_cast<std::uint16_t>(program.size()));
  file.insert(file.end(), program.begin(), program.end());
  return file;
}

// An Integer BASIC file: program length, then lines of a length byte, the
// number and a body ended by 0x01.
Bytes integer_program(const std::vector<Line>& lines) {
  Bytes program;
  for (const Line& line : lines) {
    // The length byte counts the whole line: itself, the two number bytes, the text and the 0x01.
    // The cast keeps only eight bits, so a text may have at most 251 bytes; the longest one used
    // here has 250.
    program.push_back(static_cast<std::uint8_t>(line.text.size() + 4));
    append_u16(program, line.number);
    program.insert(program.end(), line.text.begin(), line.text.end());
    program.push_back(0x01);
  }
  // No marker follows the last line, so the length in front is all that tells where the program
  // ends. With no lines the file is just two zero bytes.
  Bytes file;
  append_u16(file, static_cast<std::uint16_t>(program.size()));
  file.insert(file.end(), program.begin(), program.end());
  return file;
}

TEST_F(ListingTest, ApplesoftLinesAndTokens) {
  TestImage image;
  image.add_file("HELLO", 0x02,
                 applesoft_program({{10, {0xBA, '"', 'H', 'I', '"'}}}));
  // 0x82 is the Applesoft type 0x02 with the lock bit set, and it has to be listed the same way.
  // The program here is nothing but the zero end link.
  image.add_file("EMPTY", 0x82, applesoft_program({}));
  image.add_file("MIXED", 0x02,
                 applesoft_program({
                     {0, {}},                          // no text at all
                     {65535, {'"', 0xBA, '"', 0x07}},  // tokens inside quotes
                     {7, {0xFD, 0xFE, 0xFF, 'X', 0xFC}},
                 }));
  // One data sector more than the program needs: nothing more is listed.
  Bytes padded = applesoft_program({{1, {0x80}}});
  // The file itself is 10 bytes long; 257 bytes put a single zero byte into a second data sector.
  padded.resize(257, 0);
  image.add_file("PADDED", 0x02, padded);
  // A line that never ends within the file: no closing "\n\n".
  Bytes open = {0xFF, 0x00, 0x01, 0x08, 5, 0};
  // Length, link and number take 6 of the 256 bytes, which leaves the 250 Z's expected below. The
  // length claims 255 bytes, but only 254 follow it in the sector, so the data runs out before the
  // program does.
  open.resize(256, 'Z');
  image.add_file("OPEN", 0x02, open);
  save(image);

  expect_run(run({"out", "disk.dsk", "HELLO"}), 0, "\n 10  PRINT \"HI\"\n\n",
             "");
  expect_run(run({"out", "disk.dsk", "EMPTY"}), 0, "\n\n", "");
  expect_run(run({"out", "disk.dsk", "MIXED"}), 0,
             "\n 0 \n 65535 \" PRINT \"\a\n 7 X ERROR \a\n\n", "");
  expect_run(run({"out", "disk.dsk", "PADDED"}), 0, "\n 1  END \n\n", "");
  // With a host file name as the last argument the listing goes to that file and standard output
  // stays empty. The status is 0 even though the program has no end.
  expect_run(run({"out", "disk.dsk", "OPEN", "open.txt"}), 0, "", "");
  EXPECT_EQ(file("open.txt"), bytes_of("\n 5 " + std::string(250, 'Z')));
}

// A first line of variable length moves the rest of the program across
// the end of the first sector one byte at a time, so every header byte,
// text byte and the end link fall on the boundary once.
TEST_F(ListingTest, ApplesoftSplitAtEverySectorBoundary) {
  const std::vector<Line> rest{
      {10, {0xBA, '"', 'H', 'I', '"'}},
      {0, {}},
      {65535, {0xAB, '1', '0'}},
  };
  // The three lines at 5 bytes plus their text each, then the end link.
  const std::size_t rest_size = 10 + 5 + 8 + 2;
  for (std::size_t shift = 0; shift <= rest_size; ++shift) {
    SCOPED_TRACE("rest starts " + std::to_string(shift) +
                 " bytes before the boundary");
    // The first line, with the file's length in front, takes 2 + 4 + 1 + fill + 1 = fill + 8
    // bytes, so the rest starts at 256 - shift. Shift 0 starts it right on the second sector;
    // shift 25, with 223 fill bytes, makes the file end exactly at the boundary.
    const std::size_t fill = 248 - shift;
    std::vector<Line> lines{{1, Bytes{0xB2}}};
    lines[0].text.insert(lines[0].text.end(), fill, 'X');
    lines.insert(lines.end(), rest.begin(), rest.end());
    const Bytes program = applesoft_program(lines);
    // Guards the arithmetic above. If rest were edited without rest_size, the loop would no longer
    // move every byte of it across the boundary, and the test could pass without covering the
    // split.
    ASSERT_EQ(program.size(), 256 + rest_size - shift);
    TestImage image;
    image.add_file("SPLIT", 0x02, program);
    save(image);
    expect_run(run({"out", "disk.dsk", "SPLIT"}), 0,
               "\n 1  REM " + std::string(fill, 'X') +
                   "\n 10  PRINT \"HI\"\n 0 \n 65535  GOTO 10\n\n",
               "");
  }
}

// A file saved again shorter keeps its old sectors after the program's
// end: once the end is read, nothing more of the file is listed, whatever
// those sectors hold and wherever in its sector the end falls.
TEST_F(ListingTest, NothingIsListedPastTheProgramsEnd) {
  // The type is used twice: as the file's type in the catalog and to choose which kind of older
  // program lies behind this one.
  struct PastEndCase {
    std::string what;
    std::uint8_t type;
    Bytes program;
    std::string listing;
  };
  std::vector<PastEndCase> cases{
      {"Applesoft, a 12-byte program", 0x02,
       applesoft_program({{10, {0xBA, '"', 'H', 'I', '"'}}}),
       "\n 10  PRINT \"HI\"\n\n"},
      {"Integer BASIC, a 7-byte program", 0x01,
       integer_program({{10, {0x61, 0xC1}}}), "\n   10  PRINT A\n\n"},
  };
  // Files whose program ends one byte before, or right at, the end of the
  // first data sector.
  for (const std::size_t end : {255, 256}) {
    // Everything but the X's takes 12 bytes: length 2, link 2, number 2, token and two quotes 3,
    // end byte 1, end link 2. An end of 255 therefore needs 243 X's and an end of 256 needs 244.
    const std::size_t x_count = end - 12;
    Bytes text{0xBA, '"'};
    text.insert(text.end(), x_count, 'X');
    text.push_back('"');
    cases.push_back({"Applesoft, ending at byte " + std::to_string(end), 0x02,
                     applesoft_program({{10, text}}),
                     "\n 10  PRINT \"" + std::string(x_count, 'X') + "\"\n\n"});
    // Only 6 bytes are overhead here: the file's length 2, the line's length byte, its number 2
    // and the 0x01. At 256 the text has 250 bytes and the line's length byte is 254, which still
    // fits. 0xD8 is an X with its high bit set.
    cases.push_back({"Integer BASIC, ending at byte " + std::to_string(end),
                     0x01, integer_program({{10, Bytes(end - 6, 0xD8)}}),
                     "\n   10 " + std::string(end - 6, 'X') + "\n\n"});
  }
  for (const PastEndCase& c : cases) {
    SCOPED_TRACE(c.what);
    // 24 sectors: one list and 23 data sectors; past the program they
    // still hold the lines of an older, longer program.
    Bytes content = c.type == 0x02 ? applesoft_program({{20, Bytes(300, 0xBA)}})
                                   : integer_program({{20, Bytes(250, 0xC1)}});
    // Fills the remaining sectors with a byte that is the PRINT token in Applesoft, so reading on
    // past the end would show up in the listing.
    content.resize(23 * 256, 0xBA);
    // Keeps the end of the program within the first data sector, so the sectors after it hold
    // nothing but old bytes.
    ASSERT_LE(c.program.size(), 256u);
    // Overwrites the front, length bytes included: the file now gives the new program's length
    // while the old bytes stay behind it.
    std::copy(c.program.begin(), c.program.end(), content.begin());
    TestImage image;
    image.add_file("SHORTER", c.type, content);
    save(image);
    expect_run(run({"out", "disk.dsk", "SHORTER"}), 0, c.listing, "");
  }
}

TEST_F(ListingTest, ApplesoftTokenTable) {
  // The blanks belong to the texts and are compared too: PR# and TAB( have one only in front, and
  // 0xEB lists as two blanks. The text of 0xFC ends with a bell character.
  const std::vector<std::pair<int, std::string>> tokens{
      {0x80, " END "},
      {0x81, " FOR "},
      {0x82, " NEXT "},
      {0x83, " DATA "},
      {0x84, " INPUT "},
      {0x85, " DEL "},
      {0x86, " DIM "},
      {0x87, " READ "},
      {0x88, " GR "},
      {0x89, " TEXT "},
      {0x8A, " PR#"},
      {0x8B, " IN#"},
      {0x8C, " CALL "},
      {0x8D, " PLOT "},
      {0x8E, " HLIN "},
      {0x8F, " VLIN "},
      {0x90, " HGR2 "},
      {0x91, " HGR "},
      {0x92, " HCOLOR="},
      {0x93, " HPLOT "},
      {0x94, " DRAW "},
      {0x95, " XDRAW "},
      {0x96, " HTAB "},
      {0x97, " HOME "},
      {0x98, " ROT="},
      {0x99, " SCALE="},
      {0x9A, " SHLOAD "},
      {0x9B, " TRACE "},
      {0x9C, " NOTRACE "},
      {0x9D, " NORMAL "},
      {0x9E, " INVERSE "},
      {0x9F, " FLASH "},
      {0xA0, " COLOR="},
      {0xA1, " POP "},
      {0xA2, " VTAB "},
      {0xA3, " HIMEM:"},
      {0xA4, " LOMEM:"},
      {0xA5, " ONERR "},
      {0xA6, " RESUME "},
      {0xA7, " RECALL "},
      {0xA8, " STORE "},
      {0xA9, " SPEED="},
      {0xAA, " LET "},
      {0xAB, " GOTO "},
      {0xAC, " RUN "},
      {0xAD, " IF "},
      {0xAE, " RESTORE "},
      {0xAF, " & "},
      {0xB0, " GOSUB "},
      {0xB1, " RETURN "},
      {0xB2, " REM "},
      {0xB3, " STOP "},
      {0xB4, " ON "},
      {0xB5, " WAIT "},
      {0xB6, " LOAD "},
      {0xB7, " SAVE "},
      {0xB8, " DEF "},
      {0xB9, " POKE "},
      {0xBA, " PRINT "},
      {0xBB, " CONT "},
      {0xBC, " LIST "},
      {0xBD, " CLEAR "},
      {0xBE, " GET "},
      {0xBF, " NEW "},
      {0xC0, " TAB("},
      {0xC1, " TO "},
      {0xC2, " FN "},
      {0xC3, " SPC("},
      {0xC4, " THEN "},
      {0xC5, " AT "},
      {0xC6, " NOT "},
      {0xC7, " STEP "},
      {0xC8, " + "},
      {0xC9, " - "},
      {0xCA, " * "},
      {0xCB, " / "},
      {0xCC, " ^ "},
      {0xCD, " AND "},
      {0xCE, " OR "},
      {0xCF, " > "},
      {0xD0, " = "},
      {0xD1, " < "},
      {0xD2, " SGN "},
      {0xD3, " INT "},
      {0xD4, " ABS "},
      {0xD5, " USR "},
      {0xD6, " FRE "},
      {0xD7, " SCRN("},
      {0xD8, " PDL "},
      {0xD9, " POS "},
      {0xDA, " SQR "},
      {0xDB, " RND "},
      {0xDC, " LOG "},
      {0xDD, " EXP "},
      {0xDE, " COS "},
      {0xDF, " SIN "},
      {0xE0, " TAN "},
      {0xE1, " ATN "},
      {0xE2, " PEEK "},
      {0xE3, " LEN "},
      {0xE4, " STR$ "},
      {0xE5, " VAL "},
      {0xE6, " ASC "},
      {0xE7, " CHR$ "},
      {0xE8, " LEFT$ "},
      {0xE9, " RIGHT$ "},
      {0xEA, " MID$ "},
      {0xEB, "  "},
      {0xEC, " SYNTAX "},
      {0xED, " RETURN WITHOUT GOSUB "},
      {0xEE, " OUT OF DATA "},
      {0xEF, " ILLEGAL QUANTITY "},
      {0xF0, " OVERFLOW "},
      {0xF1, " OUT OF MEMORY "},
      {0xF2, " UNDEF'D STATEMENT "},
      {0xF3, " BAD SUBSCRIPT "},
      {0xF4, " REDIM'D ARRAY "},
      {0xF5, " DIVISION BY ZERO "},
      {0xF6, " ILLEGAL DIRECT "},
      {0xF7, " TYPE MISMATCH "},
      {0xF8, " STRING TOO LONG "},
      {0xF9, " FORMULA TOO COMPLEX "},
      {0xFA, " CAN'T CONTINUE "},
      {0xFB, " UNDEF'D FUNCTION "},
      {0xFC, " ERROR \a"},
      {0xFD, ""},
      {0xFE, ""},
      {0xFF, ""},
  };
  // 0x80 to 0xFF are 128 values, so an entry lost or added while editing the table is caught
  // before the run.
  ASSERT_EQ(tokens.size(), 128u);
  std::vector<Line> lines;
  std::string expected;
  for (const auto& [byte, text] : tokens) {
    // Each token gets a line of its own, numbered from 1128 for 0x80 to 1255 for 0xFF, so a line
    // that differs names its token.
    const auto number = static_cast<std::uint16_t>(1000 + byte);
    lines.push_back({number, {static_cast<std::uint8_t>(byte)}});
    expected += "\n " + std::to_string(number) + " " + text;
  }
  TestImage image;
  image.add_file("TOKENS", 0x02, applesoft_program(lines));
  save(image);
  expect_run(run({"out", "disk.dsk", "TOKENS"}), 0, expected + "\n\n", "");
}

// Right-aligns the number in five columns and adds the blank that precedes the text: 10 becomes
// three blanks, 10 and a blank. A longer number would widen the column and not be cut; the buffer
// has room for the ten digits of a 32-bit value.
std::string number_column(unsigned number) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%5u ", number);
  return buffer;
}

TEST_F(ListingTest, IntegerLinesConstantsStringsAndRemarks) {
  TestImage image;
  // Characters have their high bit set, so 0xC1 is A. A digit byte that continues a name, a string
  // or a remark is a character too; elsewhere it announces a constant held in the next two bytes,
  // low byte first. The value comes from that pair and not from the digit: 0xB9 0xFF 0xFF lists as
  // 65535.
  image.add_file("CALC", 0x01,
                 integer_program({
                     // A and 1 form a name; 5 is a constant after a token.
                     {10, {0xC1, 0xB1, 0x71, 0xB5, 0x05, 0x00}},
                     // Digits inside quotes and after REM are characters.
                     {20, {0x61, 0x28, 0xB1, 0xB2, 0x29, 0xB3, 0x03, 0x00}},
                     {30, {0x5D, 0xB5, 0xB6, 0xA0, 0xC1}},
                     // Line number 0; a constant of 65535.
                     {0, {0xB9, 0xFF, 0xFF}},
                 }));
  Bytes empty = integer_program({});
  image.add_file("EMPTY", 0x01, empty);
  empty.resize(257, 0);  // one more data sector, not listed
  image.add_file("PADDED", 0x81, empty);
  // A length beyond the file's sectors: no closing "\n\n".
  Bytes short_file = integer_program({{5, {0xC1}}});
  // Raises the length from 5 to 255, one more than the 254 bytes that follow it in the only data
  // sector.
  short_file[0] = 0xFF;
  image.add_file("SHORT", 0x01, short_file);
  save(image);

  expect_run(run({"out", "disk.dsk", "CALC"}), 0,
             "\n   10 A1=5"
             "\n   20  PRINT \"12\"3"
             "\n   30  REM 56 A"
             "\n    0 65535\n\n",
             "");
  expect_run(run({"out", "disk.dsk", "EMPTY"}), 0, "\n\n", "");
  expect_run(run({"out", "disk.dsk", "PADDED"}), 0, "\n\n", "");
  const RunResult r = run({"out", "disk.dsk", "SHORT"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.substr(0, 10), "\n    5 A\n ");
  EXPECT_NE(r.out.substr(r.out.size() - 2), "\n\n");
}

TEST_F(ListingTest, IntegerSplitAtEverySectorBoundary) {
  const std::vector<Line> rest{
      {10, {0xC1, 0xB1, 0x71, 0xB5, 0x05, 0x00}},
      {20, {0x61, 0x28, 0xB1, 0xB2, 0x29}},
      {0, {0xB9, 0xFF, 0xFF}},
  };
  // The three lines at 4 bytes plus their text each; Integer BASIC has no end link to add.
  const std::size_t rest_size = 10 + 9 + 7;
  for (std::size_t shift = 0; shift <= rest_size; ++shift) {
    SCOPED_TRACE("rest starts " + std::to_string(shift) +
                 " bytes before the boundary");
    const std::size_t fill = 249 - shift;
    std::vector<Line> lines{{1, Bytes{0x5D}}};
    lines[0].text.insert(lines[0].text.end(), fill, 0xD8);
    lines.insert(lines.end(), rest.begin(), rest.end());
    const Bytes program = integer_program(lines);
    ASSERT_EQ(program.size(), 256 + rest_size - shift);
    TestImage image;
    image.add_file("SPLIT", 0x01, program);
    save(image);
    expect_run(run({"out", "disk.dsk", "SPLIT"}), 0,
               "\n    1  REM " + std::string(fill, 'X') +
                   "\n   10 A1=5\n   20  PRINT \"12\"\n    0 65535\n\n",
               "");
  }
}

TEST_F(ListingTest, IntegerTokenTable) {
  // The position in the list is the token byte, so an entry may not be moved or left out. The
  // empty text at 0x01 only holds its place. Several tokens share one text: 0x61, 0x62 and 0x63
  // all list as PRINT.
  const std::vector<std::string> texts{
      " HIMEM:", "",         " _ ",       ":",       " LOAD ",  " SAVE ",
      " CON ",   " RUN ",    " RUN ",     " DEL ",   ",",       " NEW ",
      " CLR ",   " AUTO ",   ",",         " MAN ",   " HIMEM:", " LOMEM:",
      "+",       "-",        "*",         "/",       "=",       "#",
      ">=",      ">",        "<=",        "<>",      "<",       " AND ",
      " OR ",    " MOD ",    " ^ ",       "+",       "(",       ",",
      " THEN ",  " THEN ",   ",",         ",",       "\"",      "\"",
      "(",       "!",        "!",         "(",       " PEEK ",  " RND ",
      " SGN ",   " ABS ",    " PDL ",     " RNDX ",  "(",       "+",
      "-",       " NOT ",    "(",         "=",       "#",       " LEN(",
      " ASC(",   " SCRN(",   ",",         "(",       "$",       "$",
      "(",       ",",        ",",         ";",       ";",       ";",
      ",",       ",",        ",",         " TEXT ",  " GR ",    " CALL ",
      " DIM ",   " DIM ",    " TAB ",     " END ",   " INPUT ", " INPUT ",
      " INPUT ", " FOR ",    "=",         " TO ",    " STEP ",  " NEXT ",
      ",",       " RETURN ", " GOSUB ",   " REM ",   " LET ",   " GOTO ",
      " IF ",    " PRINT ",  " PRINT ",   " PRINT ", " POKE ",  ",",
      " COLOR=", " PLOT ",   ",",         " HLIN ",  ",",       " AT ",
      " VLIN ",  ",",        " AT ",      " VTAB ",  "=",       "=",
      ")",       ")",        " LIST ",    ",",       " LIST ",  " POP ",
      " NODSP ", " NODSP ",  " NOTRACE ", " DSP ",   " DSP ",   " TRACE ",
      " PR#",    " IN#",
  };
  ASSERT_EQ(texts.size(), 128u);
  std::vector<Line> lines;
  std::string expected;
  for (unsigned token = 0; token < 128; ++token) {
    // As text it would close its line early, and the 0x01 added by integer_program would then be
    // taken for the length byte of the next line.
    if (token == 0x01) continue;  // ends the line
    lines.push_back({static_cast<std::uint16_t>(token),
                     {static_cast<std::uint8_t>(token)}});
    expected.append("\n").append(number_column(token)).append(texts[token]);
  }
  TestImage image;
  image.add_file("TOKENS", 0x01, integer_program(lines));
  save(image);
  expect_run(run({"out", "disk.dsk", "TOKENS"}), 0, expected + "\n\n", "");
}

}  // namespace
}  // namespace dfy::test
