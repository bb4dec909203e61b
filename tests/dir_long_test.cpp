// dir -l: the dir listing with each file's length, mark, load address and
// first list location after its name.
#include <cstdio>
#include <string>
#include <vector>

#include "support/dfy_test.h"

namespace dfy::test {
namespace {

using DirLongTest = DfyTest;

// The dir line of an entry, then the three columns.
std::string line(std::string_view start, std::string_view name,
                 std::string_view length, char mark, std::string_view address,
                 TrackSector list) {
  std::string text(start);
  text += name;
  text += std::string(30 - name.size(), ' ');
  char columns[64];
  std::snprintf(columns, sizeof columns, " %6.*s%c %5.*s T%u S%u\n",
                static_cast<int>(length.size()), length.data(), mark,
                static_cast<int>(address.size()), address.data(),
                unsigned{list.track}, unsigned{list.sector});
  return text + columns;
}

std::string header(const TestImage& image) {
  return "\nDisk Volume 254, Free Blocks: " +
         std::to_string(const_cast<TestImage&>(image).free_count()) + "\n\n";
}

// A locked binary file's line, byte for byte.
TEST_F(DirLongTest, LockedBinaryLineShowsLengthAddressAndList) {
  TestImage image;
  std::vector<TrackSector> data;
  for (int s = 10; s < 14; ++s) {
    image.set_free(19, s, false);
    data.push_back({19, static_cast<std::uint8_t>(s)});
  }
  image.set_free(19, 15, false);
  image.write_list({19, 15}, {0, 0}, data);
  image.poke(19, 10, 0, {0xFD, 0x74, 0x00, 0x03});
  image.add_entry("COLOSSAL.SET", 0x84, {19, 15}, 5);
  save(image);
  expect_run(run({"dir", "-l", "disk.dsk"}), 0,
             header(image) +
                 " *B 005 COLOSSAL.SET                      768  $74FD T19 "
                 "S15\n\n",
             "");
}

// Every type, the mark of a random-access text file, and the files whose
// length cannot be read.
TEST_F(DirLongTest, EveryTypeAndEveryDamage) {
  TestImage image;
  std::string expected;
  auto add = [&](std::string_view start, std::string_view name,
                 std::uint8_t type, const Bytes& content,
                 std::string_view length, char mark, std::string_view address) {
    const PlacedFile placed = image.add_file(name, type, content);
    expected += line(start, name, length, mark, address, placed.lists[0]);
  };
  add("  T 002 ", "NOTES", 0x00, dos_text("HELLO\nWORLD\n"), "12", ' ', "");
  // The text runs on across sectors and ends at a 0x00 in the last one.
  Bytes long_text(300, 0xC1);
  long_text.push_back(0x00);
  long_text.push_back(0xC1);
  add(" *T 003 ", "LONG TEXT", 0x80, long_text, "300", ' ', "");
  // A text of zero bytes is known to be empty.
  add("  T 002 ", "EMPTY", 0x00, {0x00}, "0", ' ', "");
  add("  I 002 ", "INTPROG", 0x01, {0x34, 0x12, 0x00}, "4660", ' ', "");
  add("  A 002 ", "HELLO", 0x02, {0x25, 0x00, 0x01, 0x08}, "37", ' ', "");
  add("  B 002 ", "CODE", 0x04, binary_content(0x0300, Bytes(6, 0x60)), "6",
      ' ', "$0300");
  add("  B 002 ", "HIGH", 0x04, binary_content(0xABCD, Bytes(1, 0)), "1", ' ',
      "$ABCD");
  add("  S 002 ", "SHAPES", 0x08, {1, 0, 4, 0}, "-", ' ', "");
  add("  R 002 ", "RELOC", 0x10, {1, 0, 4, 0}, "-", ' ', "");
  add(" *X 002 ", "XFILE", 0xA0, {1, 0, 4, 0}, "-", ' ', "");
  add("  Y 002 ", "YFILE", 0x40, {1, 0, 4, 0}, "-", ' ', "");
  add("  ? 002 ", "ODD TYPE", 0x03, {1, 0, 4, 0}, "-", ' ', "");

  // A random-access text file: record 0 ends at its 0x00, a hole, then a
  // data sector past it. The length is what out gives.
  {
    const TrackSector list = image.take_sector();
    const TrackSector first = image.take_sector();
    const TrackSector later = image.take_sector();
    image.write_list(list, {0, 0}, {first, {0, 0}, later});
    image.poke(first.track, first.sector, 0, {0xC1, 0xC2, 0x8D, 0x00, 0xC3});
    image.poke(later.track, later.sector, 0, {0xC4});
    image.add_entry("RANDOM", 0x00, list, 3);
    expected += line("  T 003 ", "RANDOM", "3", '+', "", list);
  }
  // Text up to a hole with no 0x00 before it: 256 bytes, then a data
  // sector in the second list.
  {
    const TrackSector list = image.take_sector();
    const TrackSector list2 = image.take_sector();
    const TrackSector first = image.take_sector();
    const TrackSector later = image.take_sector();
    image.write_list(list, list2, {first});
    image.write_list(list2, {0, 0}, {later}, 122);
    for (int i = 0; i < 256; i += 4)
      image.poke(first.track, first.sector, i, {0xC1, 0xC1, 0xC1, 0xC1});
    image.add_entry("TWO LISTS", 0x00, list, 4);
    expected += line("  T 004 ", "TWO LISTS", "256", '+', "", list);
  }
  // A first pair that is a hole with data past it: out writes nothing, so
  // the length is 0. With no data sector at all the length is unknown.
  {
    const TrackSector list = image.take_sector();
    const TrackSector later = image.take_sector();
    image.write_list(list, {0, 0}, {{0, 0}, later});
    image.add_entry("HOLE FIRST", 0x00, list, 2);
    expected += line("  T 002 ", "HOLE FIRST", "0", '+', "", list);
    const TrackSector holes = image.take_sector();
    image.write_list(holes, {0, 0}, {{0, 0}, {0, 0}});
    image.add_entry("ONLY HOLES", 0x00, holes, 1);
    expected += line("  T 001 ", "ONLY HOLES", "-", ' ', "", holes);
  }
  // Damage: no list, a list off the disk, a first pair off the disk, a
  // binary file without data, a later text pair off the disk (out writes
  // the first sector, then fails).
  image.add_entry("NOLIST", 0x00, {0, 0}, 0);
  expected += line("  T 000 ", "NOLIST", "-", ' ', "", {0, 0});
  image.add_entry("FARLIST", 0x04, {40, 2}, 1);
  expected += line("  B 001 ", "FARLIST", "-", ' ', "", {40, 2});
  {
    const TrackSector list = image.take_sector();
    image.write_list(list, {0, 0}, {{17, 16}});
    image.add_entry("FARDATA", 0x02, list, 1);
    expected += line("  A 001 ", "FARDATA", "-", ' ', "", list);
    const TrackSector empty = image.take_sector();
    image.write_list(empty, {0, 0}, {});
    image.add_entry("NODATA", 0x04, empty, 1);
    expected += line("  B 001 ", "NODATA", "-", ' ', "", empty);
  }
  {
    const TrackSector list = image.take_sector();
    const TrackSector first = image.take_sector();
    image.write_list(list, {0, 0}, {first, {35, 0}});
    for (int i = 0; i < 256; i += 2)
      image.poke(first.track, first.sector, i, {0xC1, 0xC2});
    image.add_entry("CUT TEXT", 0x00, list, 2);
    expected += line("  T 002 ", "CUT TEXT", "256", ' ', "", list);
  }
  // A deleted entry is not listed.
  const PlacedFile gone = image.add_file("GONE", 0x00, dos_text("X\n"));
  image.bytes[gone.entry_pos] = 0xFF;
  save(image);
  const Bytes before = file("disk.dsk");
  expect_run(run({"dir", "-l", "disk.dsk"}), 0, header(image) + expected + "\n",
             "");
  EXPECT_EQ(file("disk.dsk"), before);
}

// A text list chain that loops: the length is what out writes before it
// gives up (five passes through the list's 122 pairs), and the listing
// goes on.
TEST_F(DirLongTest, LoopingListEndsTheTextNotTheListing) {
  TestImage image;
  const TrackSector list = image.take_sector();
  const TrackSector data = image.take_sector();
  image.write_list(list, list, std::vector<TrackSector>(122, data));
  // No 0x00: every pair adds a sector of text.
  for (int i = 0; i < 256; i += 2)
    image.poke(data.track, data.sector, i, {0xC1, 0xC1});
  image.add_entry("LOOP", 0x00, list, 2);
  image.add_file("AFTER", 0x02, {0x05, 0x00});
  save(image);
  const RunResult out = run({"out", "disk.dsk", "LOOP"});
  EXPECT_EQ(out.status, 10);
  EXPECT_EQ(out.out.size(), 5u * 122u * 256u);
  const RunResult listed = run({"dir", "-l", "disk.dsk"});
  expect_run(listed, 0,
             header(image) +
                 line("  T 002 ", "LOOP", std::to_string(out.out.size()), ' ',
                      "", list) +
                 line("  A 002 ", "AFTER", "5", ' ', "", {18, 13}) + "\n",
             "");
}

// The catalog walk's failures end dir -l as they end dir, after the same
// output; dir -l with a name like an option is dir's usage status, and -l
// as the only argument is the name of an image, as for -j.
TEST_F(DirLongTest, FailuresAndArgumentsAreThoseOfDir) {
  TestImage image;
  image.add_file("HELLO", 0x02, {0x05, 0x00});
  image.poke(17, 15, 1, {17, 15});  // the catalog links to itself
  save(image);
  const RunResult dir = run({"dir", "disk.dsk"});
  const RunResult long_dir = run({"dir", "-l", "disk.dsk"});
  EXPECT_EQ(dir.status, 2);
  EXPECT_EQ(long_dir.status, 2);
  EXPECT_EQ(long_dir.err, dir.err);
  EXPECT_EQ(long_dir.out.substr(0, 38), dir.out.substr(0, 38));
  const RunResult usage = run({"dir"});
  expect_run(run({"dir", "-l", "disk.dsk", "-x"}), 18, "", usage.err);
  expect_run(run({"dir", "-l"}), 26, "", "-l: No such file or directory\n");
  RunOptions full_stdout;
  full_stdout.stdout_path = "/dev/full";
  image.poke(17, 15, 1, {0, 0});
  save(image);
  expect_run(run({"dir", "-l", "disk.dsk"}, full_stdout), 28, "",
             "stdout: No space left on device\n");
}

// Over several images dir -l lists each as dir does: a name line before
// each listing, a failed image's message after what it printed.
TEST_F(DirLongTest, SeveralImagesAreListedInTurn) {
  TestImage image;
  image.add_file("HELLO", 0x02, {0x05, 0x00});
  save(image, "one.dsk");
  TestImage other(7);
  other.add_file("CODE", 0x84, binary_content(0x300, {0x60}));
  save(other, "two.dsk");
  const std::string one = run({"dir", "-l", "one.dsk"}).out;
  const std::string two = run({"dir", "-l", "two.dsk"}).out;
  expect_run(run({"dir", "-l", "one.dsk", "missing.dsk", "two.dsk"}), 26,
             "one.dsk:\n" + one + "missing.dsk:\ntwo.dsk:\n" + two,
             "missing.dsk: No such file or directory\n");
}

}  // namespace
}  // namespace dfy::test
