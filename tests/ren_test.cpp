// ren: the first live entry of the old name gets the new name, stored as
// `in` stores names; only the 30 name bytes of that entry can change. The
// refusals come in a fixed order: not found, locked, taken, bad name.
#include <string>
#include <vector>

#include "support/dfy_test.h"

namespace dfy::test {
namespace {

using RenTest = DfyTest;

constexpr std::size_t name_offset = 3;

// The image after the entry at `entry` got `name`: bit 7 set, 0xA0 padded.
Bytes renamed(Bytes image, EntryPosition entry, std::string_view name) {
  for (std::size_t i = 0; i < 30; ++i) {
    image[entry + name_offset + i] =
        i < name.size() ? static_cast<std::uint8_t>(name[i] | 0x80) : 0xA0;
  }
  return image;
}

TEST_F(RenTest, WritesTheNewNameIntoTheEntryOnly) {
  struct Case {
    std::string new_name;
    std::string stored;
  };
  const std::vector<Case> cases{
      {"GREETING", "GREETING"},
      {"A", "A"},
      {"MY PROGRAM.2", "MY PROGRAM.2"},
      {"hello", "hello"},
      {"Z~\x7F", "Z~\x7F"},
      {"NAME   ", "NAME"},  // trailing blanks are the padding anyway
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789",
       "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123"},
      {"\xC1\xC2", "AB"},  // bit 7 of the argument is cleared
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.new_name);
    TestImage image;
    image.add_file("FIRST", 0x00, dos_text("ONE\n"));
    const PlacedFile target =
        image.add_file("A VERY LONG NAME OF THIRTY CHR", 0x02, {3, 0, 1});
    image.add_file("LAST", 0x04, binary_content(0x300, {1}));
    save(image);
    expect_run(
        run({"ren", "disk.dsk", "A VERY LONG NAME OF THIRTY CHR", c.new_name}),
        0, "", "");
    EXPECT_EQ(file("disk.dsk"),
              renamed(image.bytes, target.entry_pos, c.stored));
  }
}

TEST_F(RenTest, RenamedFileIsFoundByItsNewNameOnly) {
  TestImage image;
  image.add_file("HELLO", 0x00, dos_text("HI THERE\n"));
  save(image);
  expect_run(run({"ren", "disk.dsk", "HELLO", "GREETING"}), 0, "", "");
  expect_run(run({"out", "disk.dsk", "GREETING"}), 0, "HI THERE\n", "");
  expect_run(run({"out", "disk.dsk", "HELLO"}), 6, "", "File not found.\n");
  expect_run(
      run({"dir", "disk.dsk"}), 0,
      "\nDisk Volume 254, Free Blocks: " + std::to_string(image.free_count()) +
          "\n\n  T 002 GREETING                      \n\n",
      "");
}

TEST_F(RenTest, OwnNameSucceedsAndWritesNothing) {
  TestImage image;
  // A name that breaks the rules for new names is not judged again.
  image.add_file("1ST,FILE", 0x00, dos_text("X\n"));
  image.add_file("HELLO", 0x00, dos_text("X\n"));
  save(image);
  RunOptions limited;
  limited.file_size_limit = 4096;  // any write would fail
  expect_run(run({"ren", "disk.dsk", "HELLO", "HELLO"}, limited), 0, "", "");
  expect_run(run({"ren", "disk.dsk", "HELLO", "HELLO  "}, limited), 0, "", "");
  expect_run(run({"ren", "disk.dsk", "1ST,FILE", "1ST,FILE"}, limited), 0, "",
             "");
  EXPECT_EQ(file("disk.dsk"), image.bytes);
}

TEST_F(RenTest, OnlyTheFirstLiveEntryOfTheOldNameIsRenamed) {
  TestImage image;
  const PlacedFile gone = image.add_file("TWIN", 0x00, dos_text("OLD\n"));
  const PlacedFile first = image.add_file("TWIN", 0x00, dos_text("ONE\n"));
  image.add_file("TWIN", 0x00, dos_text("TWO\n"));
  image.bytes[gone.entry_pos] = 0xFF;  // deleted: passed over
  save(image);
  expect_run(run({"ren", "disk.dsk", "TWIN", "SOLO"}), 0, "", "");
  EXPECT_EQ(file("disk.dsk"), renamed(image.bytes, first.entry_pos, "SOLO"));
  expect_run(run({"out", "disk.dsk", "TWIN"}), 0, "TWO\n", "");
}

TEST_F(RenTest, NameOfADeletedEntryIsFree) {
  TestImage image;
  const PlacedFile gone = image.add_file("SPARE", 0x00, dos_text("OLD\n"));
  const PlacedFile target = image.add_file("HELLO", 0x00, dos_text("X\n"));
  image.bytes[gone.entry_pos] = 0xFF;
  save(image);
  expect_run(run({"ren", "disk.dsk", "HELLO", "SPARE"}), 0, "", "");
  EXPECT_EQ(file("disk.dsk"), renamed(image.bytes, target.entry_pos, "SPARE"));
}

// Each case fails one check and, where it can, every later one too, so the
// status shows which check comes first.
TEST_F(RenTest, RefusalsComeInTheirOrderAndLeaveTheImageAlone) {
  TestImage image;
  const PlacedFile gone = image.add_file("GONE", 0x00, dos_text("X\n"));
  image.add_file("HELLO", 0x00, dos_text("X\n"));
  image.add_file("SAFE", 0x84, binary_content(0x300, {1}));
  image.add_file("1ST,FILE", 0x00, dos_text("X\n"));
  image.bytes[gone.entry_pos] = 0xFF;
  save(image);
  struct Case {
    std::string old_name;
    std::string new_name;
    int status;
    std::string err;
  };
  const std::string not_found = "File not found.\n";
  const std::string locked = "File locked.\n";
  const std::string exists = "File exists.\n";
  const std::string first_char =
      "Bad first filename character, must be >= 'A'.\n";
  const std::string comma = "Filename must not contain a comma.\n";
  const std::vector<Case> cases{
      {"NOPE", "1,", 34, not_found},
      {"GONE", "NEW", 34, not_found},
      {"HELL", "NEW", 34, not_found},
      {"", "NEW", 34, not_found},
      {"SAFE", "1ST,FILE", 36, locked},
      {"SAFE", "SAFE", 36, locked},
      {"SAFE", "OK", 36, locked},
      {"HELLO", "1ST,FILE", 14, exists},
      {"HELLO", "SAFE", 14, exists},
      {"HELLO", "1ST", 16, first_char},
      {"HELLO", "1A,B", 16, first_char},
      {"HELLO", "", 16, first_char},
      {"HELLO", " LEADING", 16, first_char},
      {"HELLO", "@HOME", 16, first_char},
      {"HELLO", "A,B", 17, comma},
      {"HELLO", "ABCDEFGHIJKLMNOPQRSTUVWXYZ012,", 17, comma},
  };
  for (const Case& c : cases) {
    expect_run(run({"ren", "disk.dsk", c.old_name, c.new_name}), c.status, "",
               c.err);
  }
  EXPECT_EQ(file("disk.dsk"), image.bytes);
  // A comma after the 30th character is cut off with the rest.
  expect_run(
      run({"ren", "disk.dsk", "HELLO", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123,"}), 0,
      "", "");
}

TEST_F(RenTest, WrongArgumentCountsPrintTheUsageLine) {
  TestImage image;
  image.add_file("HELLO", 0x00, dos_text("X\n"));
  save(image);
  const std::string usage =
      "usage: dfy ren <dsk_image> <old_name> <new_name>\n";
  expect_run(run({"ren"}), 35, "", usage);
  expect_run(run({"ren", "disk.dsk"}), 35, "", usage);
  expect_run(run({"ren", "disk.dsk", "HELLO"}), 35, "", usage);
  expect_run(run({"ren", "disk.dsk", "HELLO", "NEW", "MORE"}), 35, "", usage);
  expect_run(run({"ren", "missing.dsk", "HELLO"}), 35, "", usage);
  EXPECT_EQ(file("disk.dsk"), image.bytes);
}

TEST_F(RenTest, TheFrontEndsChecksHold) {
  TestImage image;
  image.add_file("HELLO", 0x00, dos_text("X\n"));
  TestImage catalog_loop = image;
  catalog_loop.poke(17, 15, 1, {17, 15});
  TestImage far_link = image;
  far_link.poke(17, 0, 1, {17, 16});
  TestImage not_dos = image;
  not_dos.poke(17, 0, 39, {121});
  save(catalog_loop, "loop.dsk");
  save(far_link, "far.dsk");
  save(not_dos, "other.dsk");
  expect_run(run({"ren", "missing.dsk", "HELLO", "NEW"}), 26, "",
             "missing.dsk: No such file or directory\n");
  expect_run(run({"ren", "other.dsk", "HELLO", "NEW"}), 27, "",
             "Not an Apple DOS 3.3 .dsk image.\n");
  expect_run(run({"ren", "loop.dsk", "NOPE", "NEW"}), 2, "",
             "\n***Corrupted directory\n\n");
  // The search for a taken new name walks the whole chain too.
  expect_run(run({"ren", "loop.dsk", "HELLO", "NEW"}), 2, "",
             "\n***Corrupted directory\n\n");
  expect_run(run({"ren", "far.dsk", "HELLO", "NEW"}), 1, "",
             "seek on .dsk out of range.\n");
  EXPECT_EQ(file("loop.dsk"), catalog_loop.bytes);
  EXPECT_EQ(file("far.dsk"), far_link.bytes);
  EXPECT_EQ(file("other.dsk"), not_dos.bytes);
}

TEST_F(RenTest, ImageWriteFailureIsNotReportedAsSuccess) {
  TestImage image;
  image.add_file("HELLO", 0x00, dos_text("HI\n"));
  save(image);
  RunOptions limited;
  limited.file_size_limit = 4096;  // the catalog lies beyond the limit
  expect_run(run({"ren", "disk.dsk", "HELLO", "NEW"}, limited), 30, "",
             "disk.dsk: File too large\n");
  EXPECT_EQ(file("disk.dsk"), image.bytes);
}

}  // namespace
}  // namespace dfy::test
