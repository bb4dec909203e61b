// in: sources stored as new files, the sectors they claim, the order of
// checks, and failures that leave the catalog and VTOC as they were.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "support/dfy_test.h"

namespace dfy::test {
namespace {

using InTest = DfyTest;

// What a blank disk looks like after `in` stored one file of up to 122
// data sectors with the given DOS content: the image builder places
// sectors in the allocator's order on a blank disk, so only the
// allocator's position has to be added.
Bytes blank_after_import(std::string_view name, std::uint8_t type,
                         const Bytes& content) {
  TestImage image;
  const PlacedFile placed = image.add_file(name, type, content);
  image.vtoc()[48] = placed.data.empty() ? placed.lists.back().track
                                         : placed.data.back().track;
  image.vtoc()[49] = 0x01;
  return image.bytes;
}

// The catalog and VTOC sectors of an image: what a failed import must
// leave alone.
Bytes catalog_and_vtoc(const Bytes& image) {
  Bytes out;
  for (int s = 0; s <= 15; ++s) {
    const Bytes sector = sector_of(image, 17, s);
    out.insert(out.end(), sector.begin(), sector.end());
  }
  return out;
}

Bytes with_bit7(const Bytes& host) {
  Bytes out;
  for (std::uint8_t b : host)
    out.push_back(b | 0x80);
  return out;
}

TEST_F(InTest, TextIsStoredWithBit7AndCarriageReturns) {
  save(TestImage());
  const std::string source("AB\nC\x7F\x00\x61\x0D", 8);
  expect_run(run({"in", "t", "disk.dsk", "NOTES"}, with_stdin(source)), 0, "",
             "");
  EXPECT_EQ(file("disk.dsk"), blank_after_import("NOTES", 0x00,
                                                 {0xC1, 0xC2, 0x8D, 0xC3, 0xFF,
                                                  0x80, 0xE1, 0x8D}));
}

// A byte with bit 7 set is no 7-bit text: stored, it would read as some
// other character. The first one ends the run, named by its host line, and
// nothing is written; in -r t stores the bytes as they are.
TEST_F(InTest, TextWithBytesAbove127IsRefused) {
  const std::string advice =
      " is not 7-bit text (convert it first, e.g. iconv -t "
      "ASCII//TRANSLIT).\n";
  struct EightBitCase {
    const char* what;
    std::string text;
    std::string where;  // line and byte
  };
  const std::vector<EightBitCase> cases{
      {"UTF-8 on the first line", "caf\xC3\xA9\n", "1: byte 0xC3"},
      {"after each kind of line end", "a\r\nb\rc\nd\n\n\x80", "6: byte 0x80"},
      {"a high line feed", "one\n\x8A", "2: byte 0x8A"},
      {"the last byte of a full sector", std::string(255, 'x') + "\xFF",
       "1: byte 0xFF"},
      {"in the second sector", std::string(300, 'x') + "\n\xE9",
       "2: byte 0xE9"},
  };
  TestImage image;
  image.add_file("OLD", 0x00, dos_text("OLD\n"));
  save(image);
  const Bytes before = file("disk.dsk");
  for (const EightBitCase& c : cases) {
    SCOPED_TRACE(c.what);
    put("notes.txt", bytes_of(c.text));
    expect_run(run({"in", "t", "disk.dsk", "NOTES", "notes.txt"}), 45, "",
               "notes.txt:" + c.where + advice);
    expect_run(run({"in", "t", "disk.dsk", "NOTES"}, with_stdin(c.text)), 45,
               "", "stdin:" + c.where + advice);
    expect_run(run({"in", "-f", "t", "disk.dsk", "OLD", "notes.txt"}), 45, "",
               "notes.txt:" + c.where + advice);
    EXPECT_EQ(file("disk.dsk"), before);
  }
  // Raw mode takes any byte.
  put("notes.txt", bytes_of("caf\xC3\xA9"));
  save(TestImage());
  expect_run(run({"in", "-r", "t", "disk.dsk", "NOTES", "notes.txt"}), 0, "",
             "");
  EXPECT_EQ(file("disk.dsk"),
            blank_after_import("NOTES", 0x00, bytes_of("caf\xC3\xA9")));
}

// A CR followed at once by LF is one line end; a lone CR or a lone LF is
// one each. The pair is found across a sector's end as well, and a source
// whose last pair ends a sector gets no empty sector after it.
TEST_F(InTest, CrLfIsOneLineEndAndLoneCrOrLfOneEach) {
  struct LineEndCase {
    const char* what;
    std::string host;
    Bytes stored;
  };
  const std::string x255(255, 'x');
  const Bytes dos_x255(255, 0xF8);
  const auto join = [](Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const std::vector<LineEndCase> cases{
      {"CR LF", "A\r\nB\r\n", {0xC1, 0x8D, 0xC2, 0x8D}},
      {"lone CR", "A\rB\r", {0xC1, 0x8D, 0xC2, 0x8D}},
      {"lone LF", "A\nB\n", {0xC1, 0x8D, 0xC2, 0x8D}},
      {"empty lines of each kind",
       "\r\n\r\n\r\r\n\n",
       {0x8D, 0x8D, 0x8D, 0x8D, 0x8D}},
      {"LF CR is two", "A\n\rB", {0xC1, 0x8D, 0x8D, 0xC2}},
      {"CR at the end", "A\r", {0xC1, 0x8D}},
      {"CR CR LF", "A\r\r\n", {0xC1, 0x8D, 0x8D}},
      {"pair across a sector's end", x255 + "\r\nY",
       join(join(dos_x255, {0x8D}), {0xD9})},
      {"pair ending the first sector", x255 + "\r\n", join(dos_x255, {0x8D})},
      {"CR ending the first sector, LF next", x255 + "\r\n\n",
       join(dos_x255, {0x8D, 0x8D})},
  };
  for (const LineEndCase& c : cases) {
    SCOPED_TRACE(c.what);
    // From a named file and from standard input alike.
    put("src", bytes_of(c.host));
    save(TestImage());
    expect_run(run({"in", "t", "disk.dsk", "NOTES", "src"}), 0, "", "");
    EXPECT_EQ(file("disk.dsk"), blank_after_import("NOTES", 0x00, c.stored));
    save(TestImage());
    expect_run(run({"in", "t", "disk.dsk", "NOTES"}, with_stdin(c.host)), 0, "",
               "");
    EXPECT_EQ(file("disk.dsk"), blank_after_import("NOTES", 0x00, c.stored));
  }
  // Raw mode keeps both bytes.
  put("src", bytes_of("A\r\n"));
  save(TestImage());
  expect_run(run({"in", "-r", "t", "disk.dsk", "NOTES", "src"}), 0, "", "");
  EXPECT_EQ(file("disk.dsk"),
            blank_after_import("NOTES", 0x00, {'A', '\r', '\n'}));
}

TEST_F(InTest, EmptySourcesStillGetTheirSectors) {
  struct EmptyCase {
    std::vector<std::string> args;
    Bytes content;  // the one data sector, zero filled
  };
  put("empty", {});
  const std::vector<EmptyCase> cases{
      {{"in", "t", "disk.dsk", "F", "empty"}, Bytes(256, 0)},
      {{"in", "b", "disk.dsk", "F", "empty"}, {0x00, 0x20, 0x00, 0x00}},
      {{"in", "-r", "b", "disk.dsk", "F", "empty"}, Bytes(256, 0)},
      {{"in", "-r", "a", "disk.dsk", "F", "empty"}, Bytes(256, 0)},
  };
  for (const EmptyCase& c : cases) {
    SCOPED_TRACE(command_line(c.args));
    save(TestImage());
    expect_run(run(c.args), 0, "", "");
    const std::uint8_t type = c.args[1] == "-r"
                                  ? (c.args[2] == "b" ? 0x04 : 0x02)
                                  : (c.args[1] == "b" ? 0x04 : 0x00);
    EXPECT_EQ(file("disk.dsk"), blank_after_import("F", type, c.content));
  }
  // A raw text file with no data is one list of holes and no data sector.
  save(TestImage());
  expect_run(run({"in", "-r", "t", "disk.dsk", "F", "empty"}), 0, "", "");
  EXPECT_EQ(file("disk.dsk"), blank_after_import("F", 0x00, {}));
}

TEST_F(InTest, BinaryGetsItsHeader) {
  struct BinaryCase {
    std::string type;
    std::size_t size;
    std::uint16_t address;
  };
  const std::vector<BinaryCase> cases{
      {"b", 3, 0x2000},       {"B.300", 3, 0x0300},  {"b.0x300", 3, 0x0300},
      {"b.0X300", 3, 0x0300}, {"b.$300", 3, 0x0300}, {"B.$FfFf", 3, 0xFFFF},
      {"b.ffff", 3, 0xFFFF},  {"b.1F", 3, 0x001F},   {"b.0", 3, 0x0000},
      {"b.0x0", 3, 0x0000},   {"b.$7", 3, 0x0007},   {"b.0x1234", 3, 0x1234},
      {"b.0000", 3, 0x0000},  {"b", 252, 0x2000},    {"b", 253, 0x2000},
      {"b", 0, 0x2000},
  };
  for (const BinaryCase& c : cases) {
    SCOPED_TRACE(c.type + " with " + std::to_string(c.size) + " bytes");
    Bytes data;
    for (std::size_t i = 0; i < c.size; ++i) {
      data.push_back(static_cast<std::uint8_t>(i));
    }
    put("prog.bin", data);
    save(TestImage());
    expect_run(run({"in", c.type, "disk.dsk", "PROG", "prog.bin"}), 0, "", "");
    EXPECT_EQ(
        file("disk.dsk"),
        blank_after_import("PROG", 0x04, binary_content(c.address, data)));
  }
}

// 123 data sectors: the first list, 122 data sectors, the second list,
// then the last data sector, in the allocator's order.
TEST_F(InTest, SecondListIsClaimedAfterThe122ndPair) {
  TestImage expected;
  Bytes source;
  for (int i = 0; i < 123 * 256; ++i) {
    source.push_back(static_cast<std::uint8_t>('A' + i % 26));
  }
  put("long.txt", source);
  save(expected);
  expect_run(run({"in", "t", "disk.dsk", "LONG", "long.txt"}), 0, "", "");

  const TrackSector first_list = expected.take_sector();
  std::vector<TrackSector> data;
  for (int i = 0; i < 122; ++i)
    data.push_back(expected.take_sector());
  const TrackSector second_list = expected.take_sector();
  data.push_back(expected.take_sector());
  for (std::size_t i = 0; i < data.size(); ++i) {
    const Bytes chunk(
        source.begin() + static_cast<std::ptrdiff_t>(i * 256),
        source.begin() + static_cast<std::ptrdiff_t>(i * 256 + 256));
    expected.poke(data[i].track, data[i].sector, 0, with_bit7(chunk));
  }
  expected.write_list(first_list, second_list,
                      std::vector<TrackSector>(data.begin(), data.end() - 1));
  expected.write_list(second_list, {0, 0}, {data.back()}, 122);
  expected.set_entry({17, 15}, 0, "LONG", 0x00, first_list, 125);
  expected.vtoc()[48] = data.back().track;
  expected.vtoc()[49] = 0x01;
  EXPECT_EQ(file("disk.dsk"), expected.bytes);
  EXPECT_EQ(
      sector_of(file("disk.dsk"), second_list.track, second_list.sector)[5],
      0x7A);
}

TEST_F(InTest, RawTextBlocksOfZerosStayHoles) {
  Bytes source(256, 'x');                // block 0: data
  source.resize(512, 0);                 // block 1: a hole
  source.insert(source.end(), 10, 'y');  // block 2: data, then zeros
  source.resize(768 + 100, 0);           // block 3: zeros to the end
  put("random.dat", source);
  save(TestImage());
  expect_run(run({"in", "-r", "t", "disk.dsk", "RANDOM", "random.dat"}), 0, "",
             "");
  TestImage expected;
  const TrackSector list = expected.take_sector();
  const TrackSector a = expected.take_sector();
  const TrackSector b = expected.take_sector();
  expected.poke(a.track, a.sector, 0, Bytes(256, 'x'));
  expected.poke(b.track, b.sector, 0, Bytes(10, 'y'));
  expected.write_list(list, {0, 0}, {a, {0, 0}, b});
  expected.set_entry({17, 15}, 0, "RANDOM", 0x00, list, 3);
  expected.vtoc()[48] = 18;
  expected.vtoc()[49] = 0x01;
  EXPECT_EQ(file("disk.dsk"), expected.bytes);

  // Out again: the same blocks in their places, padded to a whole list.
  expect_run(run({"out", "-r", "disk.dsk", "RANDOM", "back.dat"}), 0, "", "");
  Bytes padded = source;
  padded.resize(122 * 256, 0);
  EXPECT_EQ(file("back.dat"), padded);
}

TEST_F(InTest, RawTextHolesAfterThe122ndPairGetAList) {
  for (bool trailing_hole : {false, true}) {
    SCOPED_TRACE(trailing_hole ? "122 blocks and a zero block" : "122 blocks");
    Bytes source(122 * 256, 'z');
    if (trailing_hole) source.resize(source.size() + 256, 0);
    put("src", source);
    save(TestImage());
    expect_run(run({"in", "-r", "t", "disk.dsk", "Z", "src"}), 0, "", "");
    const Bytes image = file("disk.dsk");
    // Lists and data: 1 + 122, and the second list for the hole.
    const Bytes entry = sector_of(image, 17, 15);
    EXPECT_EQ(entry[11 + 33], trailing_hole ? 124 : 123);
    const Bytes first_list = sector_of(image, 18, 15);
    EXPECT_EQ(first_list[1] != 0 || first_list[2] != 0, trailing_hole);
    if (trailing_hole) {
      const Bytes second = sector_of(image, first_list[1], first_list[2]);
      EXPECT_EQ(second, [] {
        Bytes s(256, 0);
        s[5] = 122;
        return s;
      }());
    }
  }
}

TEST_F(InTest, RefusalsComeInOrderAndChangeNothing) {
  TestImage image;
  image.add_file("1ABC", 0x00, dos_text("OLD\n"));
  image.add_file("HELLO", 0x00, dos_text("OLD\n"));
  save(image);
  put("src", bytes_of("NEW\n"));
  struct Refusal {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  const std::vector<Refusal> cases{
      {{"in", "s", "disk.dsk", "NEW", "src"},
       11,
       "This type is supported only in raw mode.\n"},
      {{"in", "a", "disk.dsk", "HELLO", "src"}, 14, "File exists.\n"},
      {{"in", "b", "disk.dsk", "NEW"},
       12,
       "stdin not allowed for binary input.\n"},
      {{"in", "-r", "t", "disk.dsk", "NEW"},
       12,
       "stdin not allowed for binary input.\n"},
      {{"in", "t", "disk.dsk", "NEW", "missing"},
       13,
       "missing: No such file or directory\n"},
      {{"in", "t", "disk.dsk", "HELLO", "src"}, 14, "File exists.\n"},
      // The name exists, so it is not judged.
      {{"in", "t", "disk.dsk", "1ABC", "src"}, 14, "File exists.\n"},
      {{"in", "t", "disk.dsk", "1NEW", "src"},
       16,
       "Bad first filename character, must be >= 'A'.\n"},
      {{"in", "t", "disk.dsk", "@", "src"},
       16,
       "Bad first filename character, must be >= 'A'.\n"},
      {{"in", "t", "disk.dsk", " NEW", "src"},
       16,
       "Bad first filename character, must be >= 'A'.\n"},
      {{"in", "t", "disk.dsk", "", "src"},
       16,
       "Bad first filename character, must be >= 'A'.\n"},
      {{"in", "t", "disk.dsk", "NEW,1", "src"},
       17,
       "Filename must not contain a comma.\n"},
  };
  for (const Refusal& c : cases) {
    expect_run(run(c.args), c.status, "", c.err);
    EXPECT_EQ(file("disk.dsk"), image.bytes);
  }
  // A comma past the 30th character is cut off with the rest; lower case
  // is kept as it is.
  const std::string long_name = std::string(30, 'n') + ",";
  expect_run(run({"in", "t", "disk.dsk", long_name, "src"}), 0, "", "");
  expect_run(run({"out", "disk.dsk", std::string(30, 'n')}), 0, "NEW\n", "");
}

TEST_F(InTest, FullCatalogIsReportedBeforeTheName) {
  TestImage image;
  for (int i = 0; i < 105; ++i) {
    image.add_entry(std::string("F").append(std::to_string(i)), 0x00, {0, 0},
                    0);
  }
  save(image);
  put("src", bytes_of("X"));
  for (const char* name : {"NEW", "1NEW", "A,B"}) {
    expect_run(run({"in", "t", "disk.dsk", name, "src"}), 15, "",
               "No space in directory.\n");
  }
  EXPECT_EQ(file("disk.dsk"), image.bytes);
}

TEST_F(InTest, NewEntryTakesTheFirstFreeSlot) {
  TestImage image;
  const PlacedFile gone = image.add_file("GONE", 0x00, dos_text("A\n"));
  image.add_file("KEPT", 0x00, dos_text("B\n"));
  save(image);
  expect_run(run({"del", "disk.dsk", "GONE"}), 0, "", "");
  put("src", bytes_of("C\n"));
  expect_run(run({"in", "t", "disk.dsk", "NEW", "src"}), 0, "", "");
  const Bytes after = file("disk.dsk");
  EXPECT_EQ(after[gone.entry_pos + 3], 'N' | 0x80);
  expect_run(run({"dir", "disk.dsk"}), 0,
             "\nDisk Volume 254, Free Blocks: 492\n\n"
             "  T 002 NEW                           \n"
             "  T 002 KEPT                          \n\n",
             "");
}

TEST_F(InTest, FillsTheDiskToItsLastSectorAndNoFurther) {
  // 491 data sectors and 5 lists take all 496 free sectors.
  put("exact", Bytes(491 * 256, 'e'));
  put("over", Bytes(491 * 256 + 1, 'o'));
  save(TestImage());
  const Bytes blank = file("disk.dsk");
  expect_run(run({"in", "t", "disk.dsk", "OVER", "over"}), 3, "",
             "Disk Full.\n");
  EXPECT_EQ(catalog_and_vtoc(file("disk.dsk")), catalog_and_vtoc(blank));
  expect_run(run({"in", "t", "disk.dsk", "EXACT", "exact"}), 0, "", "");
  expect_run(run({"dir", "disk.dsk"}), 0,
             "\nDisk Volume 254, Free Blocks: 0\n\n"
             "  T 496 EXACT                         \n\n",
             "");
  const RunResult back = run({"out", "disk.dsk", "EXACT"});
  EXPECT_EQ(back.out, std::string(491 * 256, 'e'));
  put("one", bytes_of("1"));
  const Bytes full = file("disk.dsk");
  expect_run(run({"in", "t", "disk.dsk", "MORE", "one"}), 3, "",
             "Disk Full.\n");
  EXPECT_EQ(file("disk.dsk"), full);
}

TEST_F(InTest, UnreadableSourceIsNotStored) {
  std::filesystem::create_directory(path("folder"));
  save(TestImage());
  const Bytes before = file("disk.dsk");
  for (const char* type : {"t", "b"}) {
    expect_run(run({"in", type, "disk.dsk", "NOTES", "folder"}), 29, "",
               "folder: Is a directory\n");
    EXPECT_EQ(catalog_and_vtoc(file("disk.dsk")), catalog_and_vtoc(before));
  }
  expect_run(run({"in", "-r", "t", "disk.dsk", "NOTES", "folder"}), 29, "",
             "folder: Is a directory\n");
  EXPECT_EQ(catalog_and_vtoc(file("disk.dsk")), catalog_and_vtoc(before));
}

TEST_F(InTest, ImageWriteFailureIsNotReportedAsSuccess) {
  save(TestImage());
  put("src", bytes_of("HELLO\n"));
  RunOptions limited;
  limited.file_size_limit = 4096;
  expect_run(run({"in", "t", "disk.dsk", "HELLO", "src"}, limited), 30, "",
             "disk.dsk: File too large\n");
  EXPECT_EQ(file("disk.dsk"), TestImage().bytes);
}

TEST_F(InTest, RoundTripsThroughOut) {
  for (std::size_t size : {0u, 1u, 255u, 256u, 257u, 122u * 256 + 1}) {
    SCOPED_TRACE(std::to_string(size) + " bytes");
    std::string text;
    for (std::size_t i = 0; i < size; ++i) {
      text.push_back(i % 40 == 39 ? '\n' : static_cast<char>(' ' + i % 90));
    }
    Bytes binary;
    for (std::size_t i = 0; i < size; ++i) {
      binary.push_back(static_cast<std::uint8_t>(i * 31));
    }
    put("text", bytes_of(text));
    put("binary", binary);
    save(TestImage());
    expect_run(run({"in", "t", "disk.dsk", "TEXT", "text"}), 0, "", "");
    expect_run(run({"in", "b.803", "disk.dsk", "BIN", "binary"}), 0, "", "");
    expect_run(run({"in", "-r", "x", "disk.dsk", "RAW", "binary"}), 0, "", "");
    expect_run(run({"out", "disk.dsk", "TEXT"}), 0, text, "");
    expect_run(run({"out", "disk.dsk", "BIN", "bin.out"}), 0, "", "");
    EXPECT_EQ(file("bin.out"), binary);
    expect_run(run({"out", "-r", "disk.dsk", "RAW", "raw.out"}), 0, "", "");
    Bytes padded = binary;
    padded.resize(std::max<std::size_t>(1, (size + 255) / 256) * 256, 0);
    EXPECT_EQ(file("raw.out"), padded);
  }
  // The largest binary file the length field can describe.
  Bytes largest(65535);
  for (std::size_t i = 0; i < largest.size(); ++i) {
    largest[i] = static_cast<std::uint8_t>(i ^ (i >> 8));
  }
  put("largest", largest);
  save(TestImage());
  expect_run(run({"in", "b", "disk.dsk", "BIG", "largest"}), 0, "", "");
  expect_run(run({"out", "disk.dsk", "BIG", "big.out"}), 0, "", "");
  EXPECT_EQ(file("big.out"), largest);
}

// The length field of a binary file holds 16 bits: a longer source is
// refused, never stored cut. A regular file is refused before anything is
// written; a pipe, whose size is not known, before the catalog and the
// VTOC are written. Raw imports have no such limit.
TEST_F(InTest, BinaryTooLongForItsLengthFieldIsRefused) {
  Bytes longest(65535);
  for (std::size_t i = 0; i < longest.size(); ++i) {
    longest[i] = static_cast<std::uint8_t>(i * 7);
  }
  Bytes too_long = longest;
  too_long.push_back(0x42);
  put("longest", longest);
  put("too_long", too_long);

  save(TestImage());
  expect_run(run({"in", "b", "disk.dsk", "LONGEST", "longest"}), 0, "", "");
  expect_run(run({"out", "disk.dsk", "LONGEST", "back"}), 0, "", "");
  EXPECT_EQ(file("back"), longest);

  const Bytes before = file("disk.dsk");
  for (const char* type : {"b", "B.300"}) {
    expect_run(run({"in", type, "disk.dsk", "TOO LONG", "too_long"}), 32, "",
               "File too large for type B.\n");
    EXPECT_EQ(file("disk.dsk"), before);
  }
  save(TestImage());
  expect_run(run({"in", "-r", "b", "disk.dsk", "RAW", "too_long"}), 0, "", "");
  expect_run(run({"out", "-r", "disk.dsk", "RAW", "raw"}), 0, "", "");
  EXPECT_EQ(file("raw"), too_long);
}

TEST_F(InTest, BinaryTooLongFromAPipeLeavesCatalogAndVtocAlone) {
  save(TestImage());
  const Bytes before = file("disk.dsk");
  const std::string fifo = path("pipe").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const pid_t writer = fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    // The reader stops early; what it leaves unread must not kill this
    // process with SIGPIPE.
    signal(SIGPIPE, SIG_IGN);
    const int fd = open(fifo.c_str(), O_WRONLY);
    const std::string data(70000, 'p');
    std::size_t done = 0;
    while (fd >= 0 && done < data.size()) {
      const ssize_t n = write(fd, data.data() + done, data.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    _exit(0);
  }
  const RunResult result = run({"in", "b", "disk.dsk", "PIPED", "pipe"});
  // A writer still waiting for a reader is let go.
  const int unblock = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  if (unblock >= 0) close(unblock);
  waitpid(writer, nullptr, 0);
  expect_run(result, 32, "", "File too large for type B.\n");
  EXPECT_EQ(catalog_and_vtoc(file("disk.dsk")), catalog_and_vtoc(before));
}

}  // namespace
}  // namespace dfy::test
