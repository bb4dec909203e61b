// in a: Applesoft listings stored as the programs Applesoft's line entry
// makes of them, the refusals, and the round trip through out.
#include <string>
#include <vector>

#include "support/dfy_test.h"

namespace dfy::test {
namespace {

class ApplesoftInTest : public DfyTest {
 protected:
  // A listing printed by out and read back by in a is the same program.
  void expect_round_trip(const std::string& name);
};

// Token bytes used below.
constexpr std::uint8_t END = 0x80, FOR = 0x81, DATA = 0x83, HLIN = 0x8E,
                       HCOLOR = 0x92, GOTO = 0xAB, AMPERSAND = 0xAF, REM = 0xB2,
                       STOP = 0xB3, PRINT = 0xBA, TO = 0xC1, AT = 0xC5,
                       OR = 0xCE, EQUALS = 0xD0, ATN = 0xE1;

struct Line {
  std::uint16_t number;
  Bytes tokens;
};

// The file body of a program at $0801: its length, then each line's link,
// number, tokens and 0x00, then the zero link.
Bytes program_body(const std::vector<Line>& lines) {
  Bytes program;
  std::uint16_t address = 0x0801;
  for (const Line& line : lines) {
    address = static_cast<std::uint16_t>(address + 5 + line.tokens.size());
    append_u16(program, address);
    append_u16(program, line.number);
    program.insert(program.end(), line.tokens.begin(), line.tokens.end());
    program.push_back(0x00);
  }
  append_u16(program, 0);
  Bytes body;
  append_u16(body, static_cast<std::uint16_t>(program.size()));
  body.insert(body.end(), program.begin(), program.end());
  return body;
}

// A blank disk after `in` stored one type-A file with this body.
Bytes blank_with_program(const Bytes& body) {
  TestImage image;
  const PlacedFile placed = image.add_file("PROG", 0x02, body);
  image.vtoc()[48] = placed.data.back().track;
  image.vtoc()[49] = 0x01;
  return image.bytes;
}

// The program bytes of a stored file: its body as far as its length says.
Bytes stored_body(const Bytes& raw) {
  if (raw.size() < 2) return raw;
  const std::size_t length = raw[0] | (raw[1] << 8);
  return Bytes(raw.begin(), raw.begin() + std::min(raw.size(), length + 2));
}

struct TokenCase {
  const char* what;
  std::string listing;
  std::vector<Line> lines;
};

TEST_F(ApplesoftInTest, EachRuleGivesApplesoftsBytes) {
  const std::vector<TokenCase> cases{
      {"blanks dropped, lower case taken as capitals",
       "10 print  x\n",
       {{10, {PRINT, 'X'}}}},
      {"question mark is PRINT",
       "10 ?\"HI\"\n",
       {{10, {PRINT, '"', 'H', 'I', '"'}}}},
      {"string with a colon and blanks kept as typed",
       "10 PRINT \"a: b\";x\n",
       {{10, {PRINT, '"', 'a', ':', ' ', 'b', '"', ';', 'X'}}}},
      {"string open to the end of the line",
       "10 PRINT \"ab \n",
       {{10, {PRINT, '"', 'a', 'b', ' '}}}},
      {"REM with quotes: one blank dropped, the rest as typed",
       "10 REM  \"x\": ?y\n",
       {{10, {REM, ' ', '"', 'x', '"', ':', ' ', '?', 'y'}}}},
      {"REM right before its text",
       "10 remark\n",
       {{10, {REM, 'a', 'r', 'k'}}}},
      {"DATA keeps blanks and case up to a colon outside quotes",
       "10 DATA  a b,\"c:d\" : print 1\n",
       {{10,
         {DATA, ' ', 'a', ' ', 'b', ',', '"', 'c', ':', 'd', '"', ' ', ':',
          PRINT, '1'}}}},
      {"AT before a blank, ATN, A TO, ATO",
       "10 HLIN 1,2 AT 3:X=ATN(1):FOR I=A TO B:Y=ATO\n",
       {{10, {HLIN, '1', ',', '2', AT,     '3', ':', 'X',    EQUALS,
              ATN,  '(', '1', ')', ':',    FOR, 'I', EQUALS, 'A',
              TO,   'B', ':', 'Y', EQUALS, 'A', TO}}}},
      {"first keyword in token order wins, not the longest",
       "10 SCORE=1\n",
       {{10, {'S', 'C', OR, 'E', EQUALS, '1'}}}},
      {"blanks skipped inside keywords and line numbers",
       " 1 0 G O T O 10:HCOLOR = 3\n",
       {{10, {GOTO, '1', '0', ':', HCOLOR, '3'}}}},
      {"digits, colon and semicolon as they are",
       "10 ?1 2:3;4\n",
       {{10, {PRINT, '1', '2', ':', '3', ';', '4'}}}},
      {"no keyword: the character as it is",
       "10 X% = @&\t\n",
       {{10, {'X', '%', EQUALS, '@', AMPERSAND, '\t'}}}},
      {"ascending order; replaced and deleted lines",
       "30 GOTO\n20 END\n10 PRINT\n20 STOP\n30\n40 END\n40   \n50\n",
       {{10, {PRINT}}, {20, {STOP}}}},
      {"CR LF, blank lines, last line without a line end",
       "10 END\r\n   \n\n0 STOP\r\n63999 PRINT",
       {{0, {STOP}}, {10, {END}}, {63999, {PRINT}}}},
      {"a lone CR is a character", "10 END\rX\n", {{10, {END, '\r', 'X'}}}},
      {"empty listing", "", {}},
      {"the longest line held: 65535 characters",
       "10 X" + std::string(65531, ' ') + "\n",
       {{10, {'X'}}}},
      {"a line of blanks is skipped",
       std::string(65535, ' ') + "\n10 END\n",
       {{10, {END}}}},
  };
  for (const TokenCase& c : cases) {
    SCOPED_TRACE(c.what);
    save(TestImage());
    expect_run(run({"in", "a", "disk.dsk", "PROG"}, with_stdin(c.listing)), 0,
               "", "");
    EXPECT_EQ(file("disk.dsk"), blank_with_program(program_body(c.lines)));
  }
}

TEST_F(ApplesoftInTest, HostFileIsReadLikeStandardInput) {
  save(TestImage());
  put("prog.bas", bytes_of("20 END\r\n10 ? 1\r\n"));
  expect_run(run({"in", "a", "disk.dsk", "PROG", "prog.bas"}), 0, "", "");
  EXPECT_EQ(
      file("disk.dsk"),
      blank_with_program(program_body({{10, {PRINT, '1'}}, {20, {END}}})));
}

struct RefusalCase {
  std::string listing;
  std::string err;
};

TEST_F(ApplesoftInTest, RefusedListingsLeaveTheImageAlone) {
  // 256 lines of 256 bytes: the 248th takes the program, loaded at $0801,
  // past $FFFF, long before the 256th would take it past 65535 bytes.
  std::string too_long;
  for (int i = 1; i <= 256; ++i)
    too_long += std::to_string(i) + " REM " + std::string(250, 'x') + "\n";
  const std::vector<RefusalCase> cases{
      {"10 PRINT\nPRINT\n", "stdin:2: no line number\n"},
      {"  \n:10 END\n", "stdin:2: no line number\n"},
      {"64000 END\n", "stdin:1: line number above 63999\n"},
      {"99999999999999999999 END\n", "stdin:1: line number above 63999\n"},
      {"10 PRINT \"\xC1\"\n", "stdin:1: byte above 127\n"},
      {"10 REM \xFF\n", "stdin:1: byte above 127\n"},
      {std::string("10 X\0Y\n", 7), "stdin:1: zero byte\n"},
      {"10 END\nX\n64000\n", "stdin:2: no line number\n"},
      {too_long, "stdin:248: program does not fit below $10000\n"},
      {"10 END\n20 REM " + std::string(65529, 'x') + "\n",
       "stdin:2: line longer than 65535 characters\n"},
      {"10 END\n" + std::string(70000, ' ') + "\n20 END\n",
       "stdin:2: line longer than 65535 characters\n"},
  };
  TestImage image;
  image.add_file("HELLO", 0x00, dos_text("OLD\n"));
  save(image);
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.err);
    expect_run(run({"in", "a", "disk.dsk", "NEW"}, with_stdin(c.listing)), 33,
               "", c.err);
    EXPECT_EQ(file("disk.dsk"), image.bytes);
  }
  put("bad.bas", bytes_of("10 END\n\n64000 END\n"));
  expect_run(run({"in", "a", "disk.dsk", "NEW", "bad.bas"}), 33, "",
             "bad.bas:3: line number above 63999\n");
  // The name is judged before the listing is read.
  expect_run(run({"in", "a", "disk.dsk", "HELLO", "bad.bas"}), 14, "",
             "File exists.\n");
  expect_run(run({"in", "a", "disk.dsk", "1NEW", "bad.bas"}), 16, "",
             "Bad first filename character, must be >= 'A'.\n");
  std::filesystem::create_directory(path("folder"));
  expect_run(run({"in", "a", "disk.dsk", "NEW", "folder"}), 29, "",
             "folder: Is a directory\n");
  expect_run(run({"in", "a", "disk.dsk", "NEW", "missing"}), 13, "",
             "missing: No such file or directory\n");
  EXPECT_EQ(file("disk.dsk"), image.bytes);
  // Types that hold no program are not tokenised.
  expect_run(run({"in", "s", "disk.dsk", "NEW"}, with_stdin("10 END\n")), 11,
             "", "This type is supported only in raw mode.\n");
}

// A listing of 247 lines of 256 bytes, then one line of `last_text` + 6
// bytes, as host text and as the stored lines.
struct NearTheTop {
  std::string listing;
  std::vector<Line> lines;
};
NearTheTop near_the_top(std::size_t last_text) {
  NearTheTop out;
  for (std::uint16_t i = 1; i <= 248; ++i) {
    const std::size_t text = i == 248 ? last_text : 250;
    out.listing += std::to_string(i) + " REM " + std::string(text, 'x') + "\n";
    Bytes tokens{REM};
    tokens.resize(1 + text, 'x');
    out.lines.push_back({i, tokens});
  }
  // A line replaced by a longer one counts only once.
  out.listing = "1 REM\n" + out.listing;
  return out;
}

// Loaded at $0801, the largest program ends at $FFFF: its end link takes
// $FFFE-$FFFF and the last line's link is $FFFE.
TEST_F(ApplesoftInTest, LargestProgramEndsAtFFFF) {
  const NearTheTop largest = near_the_top(247);
  const Bytes body = program_body(largest.lines);
  ASSERT_EQ(body.size(), 2u + 0x10000u - 0x0801u);
  ASSERT_EQ(body[body.size() - 255], 0xFE);
  ASSERT_EQ(body[body.size() - 254], 0xFF);
  save(TestImage());
  expect_run(run({"in", "a", "disk.dsk", "PROG"}, with_stdin(largest.listing)),
             0, "", "");
  expect_run(run({"out", "-r", "disk.dsk", "PROG", "prog.raw"}), 0, "", "");
  Bytes padded = body;
  padded.resize(249 * 256, 0);
  EXPECT_EQ(file("prog.raw"), padded);
  // 249 data sectors and 3 lists.
  expect_run(run({"dir", "disk.dsk"}), 0,
             "\nDisk Volume 254, Free Blocks: 244\n\n"
             "  A 252 PROG                          \n\n",
             "");
}

// A program that reaches past $FFFF would be stored with links that wrap
// around: one more byte puts the end link's last byte at $10000; two more
// make the last line's link $10000, stored as 00 00.
TEST_F(ApplesoftInTest, ProgramPastFFFFIsRefused) {
  TestImage image;
  image.add_file("HELLO", 0x00, dos_text("OLD\n"));
  for (const std::size_t last_text : {248, 249, 250}) {
    SCOPED_TRACE(last_text);
    const NearTheTop listing = near_the_top(last_text);
    save(image);
    expect_run(
        run({"in", "a", "disk.dsk", "PROG"}, with_stdin(listing.listing)), 33,
        "", "stdin:249: program does not fit below $10000\n");
    EXPECT_EQ(file("disk.dsk"), image.bytes);
    put("prog.bas", bytes_of(listing.listing));
    expect_run(run({"in", "a", "disk.dsk", "PROG", "prog.bas"}), 33, "",
               "prog.bas:249: program does not fit below $10000\n");
    EXPECT_EQ(file("disk.dsk"), image.bytes);
  }
  // Refused at the line that takes it past, even when a later line would
  // delete another, as a program too long for its length is.
  save(image);
  expect_run(run({"in", "a", "disk.dsk", "PROG"},
                 with_stdin(near_the_top(248).listing + "1\n")),
             33, "", "stdin:249: program does not fit below $10000\n");
  EXPECT_EQ(file("disk.dsk"), image.bytes);
}

TEST_F(ApplesoftInTest, ManyReplacementsKeepTheLastOfEachLine) {
  // Replacements leave old bytes behind in the line store until it packs
  // its live lines again; 400 lines of 1,000 bytes are far more than it
  // holds at once.
  std::string listing;
  for (int i = 0; i < 200; ++i) {
    listing += "30 REM " + std::string(1000, static_cast<char>('a' + i % 26)) +
               "\n10 ?" + std::to_string(i) + "\n" +
               std::to_string(20 + i % 3) + " REM " + std::string(1000, 'z') +
               "\n";
  }
  listing += "21\n";
  Bytes last{REM};
  last.resize(1001, 'a' + 199 % 26);
  Bytes twenty{REM};
  twenty.resize(1001, 'z');
  const Bytes body = program_body(
      {{10, {PRINT, '1', '9', '9'}}, {20, twenty}, {22, twenty}, {30, last}});
  save(TestImage());
  expect_run(run({"in", "a", "disk.dsk", "PROG"}, with_stdin(listing)), 0, "",
             "");
  EXPECT_EQ(file("disk.dsk"), blank_with_program(body));
}

TEST_F(ApplesoftInTest, DiskFullStopsTheStore) {
  TestImage image;
  // Leave two free sectors: one list and one data sector, not two.
  while (image.free_count() > 2)
    image.take_sector();
  save(image);
  const std::string listing = "10 REM " + std::string(300, 'x') + "\n";
  expect_run(run({"in", "a", "disk.dsk", "PROG"}, with_stdin(listing)), 3, "",
             "Disk Full.\n");
  EXPECT_EQ(sector_of(file("disk.dsk"), 17, 0), sector_of(image.bytes, 17, 0));
  EXPECT_EQ(sector_of(file("disk.dsk"), 17, 15),
            sector_of(image.bytes, 17, 15));
}

TEST_F(ApplesoftInTest, ImageWriteFailureIsNotReportedAsSuccess) {
  save(TestImage());
  RunOptions limited = with_stdin("10 END\n");
  limited.file_size_limit = 4096;
  expect_run(run({"in", "a", "disk.dsk", "PROG"}, limited), 30, "",
             "disk.dsk: File too large\n");
  EXPECT_EQ(file("disk.dsk"), TestImage().bytes);
}

void ApplesoftInTest::expect_round_trip(const std::string& name) {
  expect_run(run({"out", "disk.dsk", name, "listing.bas"}), 0, "", "");
  expect_run(run({"in", "a", "disk.dsk", "BACK", "listing.bas"}), 0, "", "");
  expect_run(run({"out", "-r", "disk.dsk", name, "first.raw"}), 0, "", "");
  expect_run(run({"out", "-r", "disk.dsk", "BACK", "back.raw"}), 0, "", "");
  EXPECT_EQ(stored_body(file("back.raw")), stored_body(file("first.raw")));
  expect_run(run({"del", "disk.dsk", "BACK"}), 0, "", "");
}

TEST_F(ApplesoftInTest, SampleHelloRoundTrips) {
  std::filesystem::copy_file(
      std::filesystem::path(DFY_SOURCE_DIR) / "samples/demo.dsk",
      path("disk.dsk"));
  expect_round_trip("HELLO");
}

TEST_F(ApplesoftInTest, EveryKeywordRoundTrips) {
  std::vector<Line> lines;
  // Each keyword on a line of its own, between other text. (Not after an
  // X: X DRAW is read as XDRAW, by Applesoft too.)
  for (std::uint8_t token = 0x80; token <= 0xEA; ++token) {
    if (token == DATA || token == REM) continue;
    lines.push_back({static_cast<std::uint16_t>(token),
                     {'Z', token, '1', ':', PRINT, '"', 'a', ' ', '"'}});
  }
  // All of them on one line, in token order.
  Bytes all;
  for (std::uint8_t token = 0x80; token <= 0xEA; ++token) {
    if (token != DATA && token != REM) all.push_back(token);
  }
  lines.push_back({1000, all});
  lines.push_back({1010, {DATA, ' ', 'a', ' ', ',', '"', ':', '"', ':', END}});
  lines.push_back({1020, {DATA}});
  lines.push_back({1030, {REM, ' ', ' ', 'x', '"', ':', '?', 'y'}});
  lines.push_back({1040, {REM}});
  lines.push_back({63999, {END}});
  put("program.raw", program_body(lines));
  save(TestImage());
  expect_run(run({"in", "-r", "a", "disk.dsk", "PROG", "program.raw"}), 0, "",
             "");
  expect_round_trip("PROG");
}

}  // namespace
}  // namespace dfy::test
