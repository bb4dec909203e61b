// in i: Integer BASIC listings stored as the programs Integer BASIC's own
// parser makes of them, token by token; the refusals; the round trip
// through out.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "support/dfy_test.h"
#include "tokenise/integer_parser.h"

namespace dfy::test {
namespace {

// Characters of names, strings and REM text are stored with bit 7 set.
constexpr std::uint8_t hi(char c) {
  // The inner cast takes the char as an unsigned value before the OR, whether or not the
  // platform's char is signed. 'A', 0x41, becomes 0xC1.
  return static_cast<std::uint8_t>(static_cast<std::uint8_t>(c) | 0x80);
}

// A number as stored: 0xB0 plus its first digit, then its value.
Bytes num(std::uint16_t value, int first_digit = -1) {
  // Without an explicit digit the first one comes from the decimal form: 936 gives 9, so the bytes
  // are 0xB9 0xA8 0x03. Callers pass a digit only where the source text has leading zeros.
  if (first_digit < 0) first_digit = std::to_string(value)[0] - '0';
  return {static_cast<std::uint8_t>(0xB0 + first_digit),
          static_cast<std::uint8_t>(value & 0xFF),
          static_cast<std::uint8_t>(value >> 8)};
}

// Builds token bytes from pieces: token bytes, names (bit 7 set) and
// numbers.
struct Piece {
  // The constructors are implicit so that a braced list can mix token codes, names and numbers. A
  // literal 0 would be ambiguous here, as it also converts to a null const char*.
  Piece(std::uint8_t token) : bytes{token} {}
  // Sets bit 7 on each character up to the terminating null. The quotes around a string are not
  // part of the name: callers give them as the tokens 0x28 and 0x29.
  Piece(const char* name) {
    for (const char* c = name; *c != 0; ++c)
      bytes.push_back(hi(*c));
  }
  // Takes the three bytes num() returns, as they are.
  Piece(Bytes b) : bytes(std::move(b)) {}
  Bytes bytes;
};

// Joins the pieces in order and adds nothing. Length byte, line number and end token belong to the
// stored line and are put on by program_body().
Bytes tokens(std::initializer_list<Piece> pieces) {
  Bytes out;
  for (const Piece& p : pieces)
    out.insert(out.end(), p.bytes.begin(), p.bytes.end());
  return out;
}

// The outcome of one line. A refusal leaves tokens empty, but so does a line with only a number,
// so reason alone tells the two apart.
struct Tokenised {
  std::string reason;  // empty when the line was taken
  std::uint16_t number = 0;
  Bytes tokens;
};

// One host line through the dialect, as the listing store hands it over.
Tokenised tokenise(std::string_view text) {
  // The line is built from the view's full range, so bytes above 127 reach the dialect and can be
  // refused there.
  const Bytes line(text.begin(), text.end());
  Tokenised result;
  // parse_number is given start to report where the text after the number begins, and tokenise
  // goes on from there. The whole line is passed both times, which is why refusals count columns
  // from the start of the line, number included.
  std::size_t start = 0;
  // A null pointer means success; anything else is the text of the refusal.
  if (const char* reason =
          integer_dialect.parse_number(line, result.number, start)) {
    result.reason = reason;
    return result;
  }
  // Much larger than the 255 bytes a line may take, so a refusal of a long line comes from the
  // line limit and not from lack of room.
  Bytes buffer(65535);
  TokenOutput out{buffer, 0, false};
  if (const char* reason = integer_dialect.tokenise(line, start, out)) {
    result.reason = reason;
    return result;
  }
  // Only the first out.length bytes of the buffer were written as tokens; the rest is filler.
  result.tokens.assign(buffer.begin(), buffer.begin() + out.length);
  return result;
}

// One row of a table: source text and the exact tokens it must give.
struct TokenCase {
  std::string line;  // the text after "10 "
  Bytes expected;
};

// Every row runs even after one fails, since EXPECT does not stop the test. The line text is added
// to each message to show which row it was.
void expect_tokens(const std::vector<TokenCase>& cases) {
  for (const TokenCase& c : cases) {
    const Tokenised t = tokenise("10 " + c.line);
    EXPECT_EQ(t.reason, "") << c.line;
    EXPECT_EQ(t.tokens, c.expected) << c.line;
  }
}

// PRINT is 0x63 alone, 0x61 before a string and 0x62 before a number. The separators depend on
// what comes next too: a semicolon is 0x45 before a string, 0x46 before a number and 0x47 at the
// end; a comma is 0x48, 0x49 and 0x4A in the same order.
TEST(IntegerTokens, PrintChoosesItsFormByWhatFollows) {
  expect_tokens({
      {"PRINT", {0x63}},
      {"PRINT \"HI\"", tokens({0x61, 0x28, "HI", 0x29})},
      {"PRINT A$", tokens({0x61, "A", 0x40})},
      {"PRINT X", tokens({0x62, "X"})},
      {"PRINT \"A\";X;", tokens({0x61, 0x28, "A", 0x29, 0x46, "X", 0x47})},
      {"PRINT X;\"A\",Y,",
       tokens({0x62, "X", 0x45, 0x28, "A", 0x29, 0x49, "Y", 0x4A})},
      {"PRINT X,A$;", tokens({0x62, "X", 0x48, "A", 0x40, 0x47})},
      {"PRINT A$(1,2)",
       tokens({0x61, "A", 0x40, 0x2A, num(1), 0x23, num(2), 0x72})},
  });
}

// INPUT is 0x52 for a string variable, 0x54 for a numeric one and 0x53 when a prompt comes first.
// Each comma follows the variable after it, 0x26 for a string and 0x27 for a number, whatever came
// before.
TEST(IntegerTokens, InputChoosesItsFormByWhatFollows) {
  expect_tokens({
      {"INPUT A", tokens({0x54, "A"})},
      {"INPUT A$", tokens({0x52, "A", 0x40})},
      {"INPUT A$(3)", tokens({0x52, "A", 0x40, 0x42, num(3), 0x72})},
      {"INPUT \"N\",N", tokens({0x53, 0x28, "N", 0x29, 0x27, "N"})},
      {"INPUT \"N\",N$", tokens({0x53, 0x28, "N", 0x29, 0x26, "N", 0x40})},
      {"INPUT A,B$,C(1)",
       tokens({0x54, "A", 0x26, "B", 0x40, 0x27, "C", 0x2D, num(1), 0x72})},
      {"INPUT A$,B", tokens({0x52, "A", 0x40, 0x27, "B"})},
  });
}

// DIM is 0x4E when a string comes first and 0x4F when a numeric array does. Later items show their
// kind in the comma, 0x43 for a string and 0x44 for a number, and in the opening bracket, 0x22 or
// 0x34.
TEST(IntegerTokens, DimTakesTheFormOfItsFirstArray) {
  expect_tokens({
      {"DIM A$(10),B(5)", tokens({0x4E, "A", 0x40, 0x22, num(10), 0x72, 0x44,
                                  "B", 0x34, num(5), 0x72})},
      {"DIM B(5),A$(2)", tokens({0x4F, "B", 0x34, num(5), 0x72, 0x43, "A", 0x40,
                                 0x22, num(2), 0x72})},
  });
}

// Assignment is 0x71 for numbers and 0x70 for strings, comparison 0x16 and 0x39, and FOR has its
// own 0x56. In A=B=C the first sign assigns and the second compares, so the result is 0x71 and
// then 0x16.
TEST(IntegerTokens, EqualsDependsOnItsPlace) {
  expect_tokens({
      {"A=1", tokens({"A", 0x71, num(1)})},
      {"LET A=1", tokens({0x5E, "A", 0x71, num(1)})},
      {"A$=\"X\"", tokens({"A", 0x40, 0x70, 0x28, "X", 0x29})},
      {"A(2)=3", tokens({"A", 0x2D, num(2), 0x72, 0x71, num(3)})},
      {"A$(2)=B$", tokens({"A", 0x40, 0x42, num(2), 0x72, 0x70, "B", 0x40})},
      {"A=B=C", tokens({"A", 0x71, "B", 0x16, "C"})},
      {"IF A$=\"X\" THEN END",
       tokens({0x60, "A", 0x40, 0x39, 0x28, "X", 0x29, 0x25, 0x51})},
      {"IF A$#B$ THEN END",
       tokens({0x60, "A", 0x40, 0x3A, "B", 0x40, 0x25, 0x51})},
      {"FOR I=1 TO 9", tokens({0x55, "I", 0x56, num(1), 0x57, num(9)})},
  });
}

// The opening bracket varies while the closing one is 0x72 throughout. A string subscript is 0x2A
// when the string is read but 0x42 when it is assigned to. LEN, ASC and SCRN have the bracket
// inside their own token, whereas PEEK, RND, SGN, ABS and PDL are followed by a separate 0x3F.
TEST(IntegerTokens, EachBracketHasItsToken) {
  expect_tokens({
      {"X=(1)", tokens({"X", 0x71, 0x38, num(1), 0x72})},
      {"X=A(1)", tokens({"X", 0x71, "A", 0x2D, num(1), 0x72})},
      {"X=PEEK(1)", tokens({"X", 0x71, 0x2E, 0x3F, num(1), 0x72})},
      {"X=LEN(A$)", tokens({"X", 0x71, 0x3B, "A", 0x40, 0x72})},
      {"X=ASC(A$(2))",
       tokens({"X", 0x71, 0x3C, "A", 0x40, 0x2A, num(2), 0x72, 0x72})},
      {"X=SCRN(1,2)", tokens({"X", 0x71, 0x3D, num(1), 0x3E, num(2), 0x72})},
      {"A$(1)=\"\"", tokens({"A", 0x40, 0x42, num(1), 0x72, 0x70, 0x28, 0x29})},
      {"DIM A$(1)", tokens({0x4E, "A", 0x40, 0x22, num(1), 0x72})},
      {"DIM A(1)", tokens({0x4F, "A", 0x34, num(1), 0x72})},
      {"PRINT A$(1)", tokens({0x61, "A", 0x40, 0x2A, num(1), 0x72})},
      {"X=RND(1)+SGN(1)+ABS(1)+PDL(1)",
       tokens({"X",    0x71, 0x2F,   0x3F, num(1), 0x72,   0x12,
               0x30,   0x3F, num(1), 0x72, 0x12,   0x31,   0x3F,
               num(1), 0x72, 0x12,   0x32, 0x3F,   num(1), 0x72})},
  });
}

// THEN is 0x24 when a line number follows and 0x25 when a statement does. After the statement form
// more statements may follow a colon, 0x03.
TEST(IntegerTokens, ThenBeforeALineNumberOrAStatement) {
  expect_tokens({
      {"IF A=1 THEN 10", tokens({0x60, "A", 0x16, num(1), 0x24, num(10)})},
      {"IF X THEN Y=1", tokens({0x60, "X", 0x25, "Y", 0x71, num(1)})},
      {"IF X THEN PRINT:GOTO 5",
       tokens({0x60, "X", 0x25, 0x63, 0x03, 0x5F, num(5)})},
  });
}

// The equals sign, TO and STEP each have a token used in FOR alone, and the comma in NEXT I,J is
// 0x5A. STEP may be left out.
TEST(IntegerTokens, ForAndNext) {
  expect_tokens({
      {"FOR I=1 TO 10 STEP 2",
       tokens({0x55, "I", 0x56, num(1), 0x57, num(10), 0x58, num(2)})},
      {"FOR I=A TO B STEP C",
       tokens({0x55, "I", 0x56, "A", 0x57, "B", 0x58, "C"})},
      {"NEXT I", tokens({0x59, "I"})},
      {"NEXT I,J", tokens({0x59, "I", 0x5A, "J"})},
  });
}

// Blanks carry no meaning, so a word such as AND, THEN, AT, MOD, OR, TO or STEP ends a name even
// when written against it: BAT is B and then AT. A name needs its first letter before a word can
// end it, so TOTAL stays one name although it begins with TO.
TEST(IntegerTokens, NamesEndAtTheWordsThatFollowThem) {
  expect_tokens({
      {"IF X1AND Y THEN 5", tokens({0x60, "X1", 0x1D, "Y", 0x24, num(5)})},
      {"IF XTHEN 5", tokens({0x60, "X", 0x24, num(5)})},
      {"HLIN A,BAT C", tokens({0x69, "A", 0x6A, "B", 0x6B, "C"})},
      {"X=AMOD B", tokens({"X", 0x71, "A", 0x1F, "B"})},
      {"X=AOR B", tokens({"X", 0x71, "A", 0x1E, "B"})},
      {"FOR I=ATO BSTEP C",
       tokens({0x55, "I", 0x56, "A", 0x57, "B", 0x58, "C"})},
      {"X = A B 1", tokens({"X", 0x71, "AB1"})},
      {"TOTAL=1", tokens({"TOTAL", 0x71, num(1)})},
  });
  // ATOM is the name A followed by TO, which no statement takes there.
  EXPECT_EQ(tokenise("10 ATOM=1").reason, "syntax error at column 5");
}

// Inside strings and REM text blanks and tabs are kept with bit 7 set. REM drops just one blank
// after the word: two blanks before "two" leave one. Colons and quotes in a REM are plain text and
// end nothing.
TEST(IntegerTokens, BlanksAndControlCharactersAreSkippedOutsideText) {
  expect_tokens({
      {"P R I N T X", tokens({0x62, "X"})},
      {"GOTO 1 00", tokens({0x5F, num(100)})},
      {"PRINT\tX", tokens({0x62, "X"})},
      {"  END  ", tokens({0x51})},
      {"PRINT \"A\tb_\"", tokens({0x61, 0x28, "A", hi('\t'), "b_", 0x29})},
      {"REM  two\tblanks", tokens({0x5D, " two", hi('\t'), "blanks"})},
      {"REM", tokens({0x5D})},
      {"REM A:B\"", tokens({0x5D, "A:B\""})},
  });
  // The line number too.
  EXPECT_EQ(tokenise(" 1 2 END").number, 12);
  // The number ends at the first character that is neither digit nor blank, so no gap is needed
  // before the statement.
  EXPECT_EQ(tokenise("7END").number, 7);
}

// A minus sign is 0x13 between operands and 0x36 in front of one, so -936 is the sign token
// followed by the number 936. LIST, DSP and NODSP change their token with their operands. A colon
// may end the line, as the last row shows, though a line may not begin with one.
TEST(IntegerTokens, EveryOtherStatementAndOperator) {
  expect_tokens({
      {"TEXT:GR:CALL -936",
       tokens({0x4B, 0x03, 0x4C, 0x03, 0x4D, 0x36, num(936)})},
      {"TAB 8:VTAB 7:COLOR=3",
       tokens({0x50, num(8), 0x03, 0x6F, num(7), 0x03, 0x66, num(3)})},
      {"PLOT 1,2:POKE 3,4",
       tokens({0x67, num(1), 0x68, num(2), 0x03, 0x64, num(3), 0x65, num(4)})},
      {"VLIN 1,2 AT 3", tokens({0x6C, num(1), 0x6D, num(2), 0x6E, num(3)})},
      {"GOSUB 9:RETURN:END", tokens({0x5C, num(9), 0x03, 0x5B, 0x03, 0x51})},
      {"LIST:LIST 1:LIST 1,2",
       tokens({0x76, 0x03, 0x74, num(1), 0x03, 0x74, num(1), 0x75, num(2)})},
      {"POP:NOTRACE:TRACE", tokens({0x77, 0x03, 0x7A, 0x03, 0x7D})},
      {"NODSP A$:NODSP A:DSP B$:DSP B",
       tokens({0x78, "A", 0x40, 0x03, 0x79, "A", 0x03, 0x7B, "B", 0x40, 0x03,
               0x7C, "B"})},
      {"PR#0:IN#1", tokens({0x7E, num(0), 0x03, 0x7F, num(1)})},
      {"X=1+2-3*4/5=6#7>=8>9<=1<>2<3 AND 4 OR 5 MOD 6^7",
       tokens({"X",    0x71,   num(1), 0x12,   num(2), 0x13,   num(3),
               0x14,   num(4), 0x15,   num(5), 0x16,   num(6), 0x17,
               num(7), 0x18,   num(8), 0x19,   num(9), 0x1A,   num(1),
               0x1B,   num(2), 0x1C,   num(3), 0x1D,   num(4), 0x1E,
               num(5), 0x1F,   num(6), 0x20,   num(7)})},
      {"X=NOT -+Y", tokens({"X", 0x71, 0x37, 0x36, 0x35, "Y"})},
      {"X=32767", tokens({"X", 0x71, num(32767)})},
      {"PRINT:", tokens({0x63, 0x03})},
  });
}

// 010 is stored as 0xB0 0x0A 0x00 but 10 as 0xB1 0x0A 0x00: same value, different first byte. The
// limit of 32767 applies to the value and not to the count of digits, so long runs of zeros are
// taken.
TEST(IntegerTokens, NumbersKeepTheirFirstDigitAsWritten) {
  expect_tokens({
      {"GOTO 010", tokens({0x5F, num(10, 0)})},
      {"X=007", tokens({"X", 0x71, num(7, 0)})},
      {"X=0", tokens({"X", 0x71, num(0, 0)})},
      {"X=00000000000032767", tokens({"X", 0x71, num(32767, 0)})},
  });
  // A line number is stored as its value alone, so its leading zeros are lost.
  EXPECT_EQ(tokenise("010 END").number, 10);
}

// A quote closes the string only if what follows could continue the statement. In "SAY "HI"";1 the
// quote before H and the one before another quote stay as text, and the one before the semicolon
// closes. In four quotes in a row the first opens, the last closes and two remain.
TEST(IntegerTokens, AQuoteEditedIntoAStringStaysInIt) {
  expect_tokens({
      {"PRINT \"A\"B\"", tokens({0x61, 0x28, "A\"B", 0x29})},
      {"PRINT \"SAY \"HI\"\";1",
       tokens({0x61, 0x28, "SAY \"HI\"", 0x29, 0x46, num(1)})},
      {"A$=\"\"\"\"", tokens({"A", 0x40, 0x70, 0x28, "\"\"", 0x29})},
      // Before these a quote closes the string.
      {"IF A$=\"X\"AND 1 THEN 1", tokens({0x60, "A", 0x40, 0x39, 0x28, "X",
                                          0x29, 0x1D, num(1), 0x24, num(1)})},
      {"PRINT \"X\" :END", tokens({0x61, 0x28, "X", 0x29, 0x03, 0x51})},
  });
}

TEST(IntegerTokens, EachRefusal) {
  // Columns start at 1 and count skipped blanks. When the line ends too soon the column is one
  // past its last character: "10 GOTO" has seven, so the error is at 8. RUN and CLR are read as
  // variable names that lack an equals sign, which puts their error at the end of the line too.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"PRINT", "no line number"},
      {"-1 END", "no line number"},
      {"32768 END", "number above 32767"},
      {"10 X=32768", "number above 32767"},
      {"10 X=99999999", "number above 32767"},
      {"10 PRINT \"\xC3\xA9\"", "byte above 127"},
      {"\x80", "byte above 127"},
      {"10 X=1)", "syntax error at column 7"},
      {"10 print", "syntax error at column 4"},
      {"10 GOTO", "syntax error at column 8"},
      {"10 GOTO   ", "syntax error at column 11"},
      {"10 PRINT \"A", "syntax error at column 12"},
      {"10 PRINT \"A\";)", "syntax error at column 14"},
      // The quote before B is no end of the string, which stays open.
      {"10 PRINT \"A\" B", "syntax error at column 15"},
      {"10 X=(1+", "syntax error at column 9"},
      {"10 :END", "syntax error at column 4"},
      {"10 NEXT", "syntax error at column 8"},
      {"10 ENDX=1", "syntax error at column 7"},
      {"10 PRINT;", "syntax error at column 9"},
      {"10 INPUT A,5", "syntax error at column 12"},
      // Commands Integer BASIC takes only in immediate mode.
      {"10 RUN", "syntax error at column 7"},
      {"10 CLR", "syntax error at column 7"},
      {"10 HIMEM:2000", "syntax error at column 9"},
      {"10 X=" + std::string(12, '(') + "1" + std::string(12, ')'),
       "expression nested too deeply"},
      {"10 X=A(B(C(D(E(F(G(H(I(J(K(LEN(A$)))))))))))",
       "expression nested too deeply"},
      {"10 REM " + std::string(251, 'X'), "line longer than 255 bytes"},
      {"10 X=" + std::string(300, 'Y'), "line longer than 255 bytes"},
  };
  for (const auto& [line, reason] : cases) {
    EXPECT_EQ(tokenise(line).reason, reason) << line;
  }
  // One bracket fewer, one byte fewer are taken.
  EXPECT_EQ(
      tokenise("10 X=" + std::string(11, '(') + "1" + std::string(11, ')'))
          .reason,
      "");
  // REM and 250 characters are 251 token bytes; with the length byte, two number bytes and the end
  // token that is exactly 255, the most one length byte can hold.
  const Tokenised longest = tokenise("10 REM " + std::string(250, 'X'));
  EXPECT_EQ(longest.reason, "");
  EXPECT_EQ(longest.tokens.size(), 251u);
  // A number alone deletes its line: no tokens.
  const Tokenised alone = tokenise(" 20 \t ");
  EXPECT_EQ(alone.reason, "");
  EXPECT_EQ(alone.number, 20);
  EXPECT_TRUE(alone.tokens.empty());
}

// A parser that tried each reading of a bracket afresh at every level would double its work with
// each one. This guards against that by size alone: there is no time limit in the test, so a slow
// parser shows as a test that hangs.
TEST(IntegerTokens, DeepNestingAndLongLinesStayQuick) {
  // Every string bracket is tried in more than one way: the parse still
  // ends at once.
  std::string line = "10 PRINT ";
  // Five rounds open ten brackets and the next A$( makes eleven, the deepest nesting taken, so the
  // refusal has to be the syntax error and not the depth.
  for (int i = 0; i < 5; ++i)
    line += "A$(LEN(";
  // The 60000 blanks make every repeated scan of the innermost bracket costly.
  line += "A$(" + std::string(60000, ' ') + "1";
  line += std::string(11, ')') + "+";
  EXPECT_EQ(tokenise(line).reason,
            "syntax error at column " + std::to_string(line.size()));
}

// Adds nothing to DfyTest; it gives the tests that run whole commands on disk images a suite apart
// from those that call the dialect directly.
class IntegerInTest : public DfyTest {};

// The file body of a program: its length, then each line's length byte,
// number, tokens and end token 0x01.
struct Line {
  std::uint16_t number;
  // Without the end token, which program_body() adds.
  Bytes tokens;
};

Bytes program_body(const std::vector<Line>& lines) {
  Bytes program;
  for (const Line& line : lines) {
    // The length byte counts itself, the two number bytes and the end token, hence the 4. More
    // than 251 token bytes would wrap it.
    program.push_back(static_cast<std::uint8_t>(line.tokens.size() + 4));
    append_u16(program, line.number);
    program.insert(program.end(), line.tokens.begin(), line.tokens.end());
    program.push_back(0x01);
  }
  Bytes body;
  // The length goes in front but is known only once all lines are built; it does not count its own
  // two bytes.
  append_u16(body, static_cast<std::uint16_t>(program.size()));
  body.insert(body.end(), program.begin(), program.end());
  return body;
}

// The program bytes of a stored file: its body as far as its length says.
Bytes stored_body(const Bytes& raw) {
  // Too short to hold a length: returned unchanged, so the comparison fails instead of the read
  // running past the end.
  if (raw.size() < 2) return raw;
  const std::size_t length = raw[0] | (raw[1] << 8);
  // Bytes after the program are cut off. The minimum keeps the range inside the data when the
  // length claims more than is there.
  return Bytes(raw.begin(), raw.begin() + std::min(raw.size(), length + 2));
}

// A blank disk after `in` stored one type-I file with this body.
Bytes blank_with_program(const Bytes& body) {
  TestImage image;
  const PlacedFile placed = image.add_file("PROG", 0x01, body);
  // Tests compare whole images, so the VTOC must also show the allocation state that storing
  // leaves behind: the track last used and the direction of the search.
  image.vtoc()[48] = placed.data.back().track;
  image.vtoc()[49] = 0x01;
  return image.bytes;
}

TEST_F(IntegerInTest, StoresLinesInOrderReplacedAndDeleted) {
  save(TestImage());
  put("prog.txt", bytes_of("20 END\r\n10 PRINT\n30 GR\n\n \t\n20\n"
                           "5 TEXT\n10 PRINT X"));
  expect_run(run({"in", "i", "disk.dsk", "PROG", "prog.txt"}), 0, "", "");
  EXPECT_EQ(file("disk.dsk"),
            blank_with_program(program_body(
                {{5, {0x4B}}, {10, tokens({0x62, "X"})}, {30, {0x4C}}})));
  // The same from standard input.
  save(TestImage());
  expect_run(run({"in", "i", "disk.dsk", "PROG"},
                 with_stdin("20 END\r\n10 PRINT\n30 GR\n\n \t\n20\n"
                            "5 TEXT\n10 PRINT X")),
             0, "", "");
  EXPECT_EQ(file("disk.dsk"),
            blank_with_program(program_body(
                {{5, {0x4B}}, {10, tokens({0x62, "X"})}, {30, {0x4C}}})));
  // An empty listing is an empty program.
  save(TestImage());
  expect_run(run({"in", "i", "disk.dsk", "PROG"}, with_stdin("")), 0, "", "");
  // The body is then just a program length of zero.
  EXPECT_EQ(file("disk.dsk"), blank_with_program({0x00, 0x00}));
}

TEST_F(IntegerInTest, RawStaysRaw) {
  save(TestImage());
  put("raw", bytes_of("10 END\n"));
  // With -r the bytes become the file body as they are: the text is not tokenised and no length is
  // put in front.
  expect_run(run({"in", "-r", "i", "disk.dsk", "PROG", "raw"}), 0, "", "");
  EXPECT_EQ(file("disk.dsk"), blank_with_program(bytes_of("10 END\n")));
}

// One bad line refuses the whole listing, even when good lines come before it. The last run names
// a file that exists while bad.txt still holds a refused listing, so status 14 in place of 33
// shows which check comes first.
TEST_F(IntegerInTest, RefusalsChangeNothing) {
  TestImage image;
  image.add_file("OLD", 0x01, program_body({{1, {0x51}}}));
  save(image);
  struct Refusal {
    std::string listing;
    std::string err;
  };
  // Line numbers in the messages count the lines of the host text, blank ones included, and not
  // BASIC line numbers: the third listing fails on its third line, at the bracket in column 11.
  const std::vector<Refusal> cases{
      {"10 END\nPRINT\n", "bad.txt:2: no line number\n"},
      {"40000 END\n", "bad.txt:1: number above 32767\n"},
      {"10 END\r\n\n20 PRIN T )\n", "bad.txt:3: syntax error at column 11\n"},
      {"10 X=((((((((((((1))))))))))))\n",
       "bad.txt:1: expression nested too deeply\n"},
      {"10 PRINT \"\xFF\"\n", "bad.txt:1: byte above 127\n"},
      {"10 REM " + std::string(300, 'A') + "\n",
       "bad.txt:1: line longer than 255 bytes\n"},
  };
  for (const Refusal& c : cases) {
    put("bad.txt", bytes_of(c.listing));
    expect_run(run({"in", "i", "disk.dsk", "NEW", "bad.txt"}), 33, "", c.err);
    // From standard input the message is the same but for its source: the part from the first
    // colon on is kept and "stdin" put in place of the file name.
    expect_run(run({"in", "i", "disk.dsk", "NEW"}, with_stdin(c.listing)), 33,
               "", "stdin" + c.err.substr(c.err.find(':')));
    EXPECT_EQ(file("disk.dsk"), image.bytes);
  }
  // The name is judged before the listing is read.
  expect_run(run({"in", "i", "disk.dsk", "OLD", "bad.txt"}), 14, "",
             "File exists.\n");
}

TEST_F(IntegerInTest, FailuresOfInHoldForListings) {
  TestImage image;
  // Two free sectors: one list and one data sector, not two.
  while (image.free_count() > 2)
    image.take_sector();
  save(image);
  std::string listing;
  // Each line takes 1 + 200 + 4 = 205 bytes, so two lines and the length make 412: more than one
  // 256-byte sector and within two.
  for (int i = 1; i <= 2; ++i)
    listing += std::to_string(i) + " REM " + std::string(200, 'x') + "\n";
  expect_run(run({"in", "i", "disk.dsk", "PROG"}, with_stdin(listing)), 3, "",
             "Disk Full.\n");
  // The VTOC and the first catalogue sector must be as before, so no sector stays allocated and no
  // entry is left. Data sectors are not compared.
  EXPECT_EQ(sector_of(file("disk.dsk"), 17, 0), sector_of(image.bytes, 17, 0));
  EXPECT_EQ(sector_of(file("disk.dsk"), 17, 15),
            sector_of(image.bytes, 17, 15));

  save(TestImage());
  std::filesystem::create_directory(path("folder"));
  expect_run(run({"in", "i", "disk.dsk", "PROG", "folder"}), 29, "",
             "folder: Is a directory\n");
  RunOptions limited = with_stdin("10 END\n");
  // Far below the size of a disk image, so writing the changed image fails after the listing
  // itself was accepted.
  limited.file_size_limit = 4096;
  expect_run(run({"in", "i", "disk.dsk", "PROG"}, limited), 30, "",
             "disk.dsk: File too large\n");
  // The failed write must leave the old image whole, not a cut-off one.
  EXPECT_EQ(file("disk.dsk"), TestImage().bytes);
}

TEST_F(IntegerInTest, LargestProgramIsStoredAndOneLineMoreIsRefused) {
  // 257 lines of 255 bytes are 65535 bytes.
  std::string listing;
  std::vector<Line> lines;
  for (std::uint16_t i = 1; i <= 257; ++i) {
    listing += std::to_string(i) + " REM " + std::string(250, 'x') + "\n";
    Bytes t{0x5D};
    // 0x5D and 250 characters: the longest line there is, so each length byte is 255.
    t.resize(251, hi('x'));
    lines.push_back({i, t});
  }
  save(TestImage());
  put("big.txt", bytes_of(listing));
  expect_run(run({"in", "i", "disk.dsk", "PROG", "big.txt"}), 0, "", "");
  expect_run(run({"out", "-r", "disk.dsk", "PROG", "big.raw"}), 0, "", "");
  EXPECT_EQ(stored_body(file("big.raw")), program_body(lines));

  put("big.txt", bytes_of(listing + "258 END\n"));
  save(TestImage());
  expect_run(run({"in", "i", "disk.dsk", "PROG", "big.txt"}), 33, "",
             "big.txt:258: program longer than 65535 bytes\n");
  EXPECT_EQ(file("disk.dsk"), TestImage().bytes);
}

// The tokens (bytes below 0x80) of a program body, numbers' value bytes
// and text skipped.
std::set<std::uint8_t> tokens_used(const Bytes& body) {
  std::set<std::uint8_t> used;
  // Skips the program length.
  std::size_t at = 2;
  while (at < body.size()) {
    const std::size_t end = at + body[at];
    bool in_text = false;
    bool in_name = false;
    // Starts after the length byte and the line number and stops before the end token, so 0x01
    // never gets into the set.
    for (std::size_t i = at + 3; i + 1 < end; ++i) {
      const std::uint8_t c = body[i];
      // REM text has no closing token and runs to the end of its line, where the flag starts
      // afresh.
      if (c == 0x28 || c == 0x5D) in_text = true;
      if (c == 0x29) in_text = false;
      // A byte from 0xB0 to 0xB9 starts a number only outside text and names. In X1 the 0xB1
      // belongs to the name; taken as a number it would swallow the two bytes after it.
      if (!in_text && !in_name && c >= 0xB0 && c <= 0xB9) {
        // Skips the value bytes, which can look like tokens: the low byte of 99 is 0x63.
        i += 2;
        continue;
      }
      // A letter starts or continues a name, a digit only continues one, and any other byte ends
      // it.
      in_name = (c >= 0xC1 && c <= 0xDA) || (c >= 0xB0 && c <= 0xB9 && in_name);
      if (c < 0x80) used.insert(c);
    }
    at = end;
  }
  return used;
}

TEST_F(IntegerInTest, EveryTokenGoesOutAndBackUnchanged) {
  // Chosen so that together the lines use every token in the expected set. Removing a statement
  // form here makes the comparison of the sets fail.
  const std::string listing =
      "10 TEXT:GR:CALL -936:COLOR=3:PLOT 1,2:HLIN 1,2 AT 3:VLIN 4,5 AT 6\n"
      "15 VTAB 7:TAB 8:PRINT\n"
      "20 DIM A$(10),B(5):DIM C(2),D$(3)\n"
      "30 INPUT A$:INPUT \"N\",N:INPUT X1,Y$,Z:INPUT \"S\",S$\n"
      "40 FOR I=A TO 10 STEP 2:NEXT I,J\n"
      "50 IF A=B THEN 10\n"
      "60 IF A$=B$ THEN PRINT \"SAME\";A;:IF A$#B$ THEN PRINT A$,\"X\",B,\n"
      "70 LET A=(1+2-3*4/5)=6#7>=8>9<=10<>11<12 AND 13 OR 14 MOD 15^2\n"
      "80 A$(2)=\"HI\":X=LEN(A$)+ASC(B$(2,3))+SCRN(1,2)+PEEK(1)+RND(2)\n"
      "85 X=SGN(-3)+ABS(+4)+PDL(NOT 0)+B(1)\n"
      "90 POKE 1,2:GOSUB 100:RETURN:POP:END\n"
      "100 REM A NOTE: \"QUOTED\"\n"
      "110 LIST:LIST 10:LIST 10,20:NODSP A$:NODSP A:DSP B$:DSP B\n"
      "115 NOTRACE:TRACE:PR#0:IN#1\n"
      "120 GOTO 10\n"
      "130 PRINT A$(1,2);\"X\";B\n"
      "140 PRINT X;Y:PRINT \"A\",A$;\n"
      "150 PRINT \"SHE SAID \"HI\" TWICE\"\n";
  save(TestImage());
  put("all.txt", bytes_of(listing));
  expect_run(run({"in", "i", "disk.dsk", "ALL", "all.txt"}), 0, "", "");
  expect_run(run({"out", "-r", "disk.dsk", "ALL", "first.raw"}), 0, "", "");
  const Bytes first = stored_body(file("first.raw"));

  std::set<std::uint8_t> grammar_tokens{0x03};
  for (int t = 0x12; t <= 0x7F; ++t) {
    // Six codes in the range are not expected. With 0x03 that leaves 110 - 6 + 1 = 105 tokens, and
    // as the sets must be equal, a token outside them fails the test just as a missing one does.
    if (t != 0x21 && t != 0x2B && t != 0x2C && t != 0x33 && t != 0x41 &&
        t != 0x73) {
      grammar_tokens.insert(static_cast<std::uint8_t>(t));
    }
  }
  EXPECT_EQ(tokens_used(first), grammar_tokens);

  // The listing that out writes goes back in under a second name. Comparing the stored bytes and
  // not the text also catches a token that came back in another form with the same spelling.
  expect_run(run({"out", "disk.dsk", "ALL", "all.lst"}), 0, "", "");
  expect_run(run({"in", "i", "disk.dsk", "AGAIN", "all.lst"}), 0, "", "");
  expect_run(run({"out", "-r", "disk.dsk", "AGAIN", "again.raw"}), 0, "", "");
  EXPECT_EQ(stored_body(file("again.raw")), first);
}

TEST_F(IntegerInTest, SampleCountGoesOutAndBackUnchanged) {
  const std::filesystem::path sample =
      std::filesystem::path(DFY_SOURCE_DIR) / "samples" / "demo.dsk";
  // Works on a copy, since in writes to the image and the sample must stay as it is.
  std::filesystem::copy_file(sample, path("demo.dsk"));
  expect_run(run({"out", "demo.dsk", "COUNT", "count.lst"}), 0, "", "");
  expect_run(run({"out", "-r", "demo.dsk", "COUNT", "count.raw"}), 0, "", "");
  expect_run(run({"in", "i", "demo.dsk", "AGAIN", "count.lst"}), 0, "", "");
  expect_run(run({"out", "-r", "demo.dsk", "AGAIN", "again.raw"}), 0, "", "");
  EXPECT_EQ(stored_body(file("again.raw")), stored_body(file("count.raw")));
  // 31 program bytes and the two length bytes. The fixed size keeps the comparison above from
  // passing on two empty or cut-off files.
  EXPECT_EQ(stored_body(file("again.raw")).size(), 33u);
}

}  // namespace
}  // namespace dfy::test
