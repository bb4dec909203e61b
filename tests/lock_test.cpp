// lock and unlock: bit 7 of the type byte of the first live entry of the
// name is set or cleared, and that byte is the only one of the image that
// can change.
#include <string>
#include <vector>

#include "support/dfy_test.h"

namespace dfy::test {
namespace {

using LockTest = DfyTest;

// Runs lock and unlock on small images and compares the whole disk file with the image kept in
// memory, so a stray write anywhere in it shows up. Where a change is expected, the test patches a
// copy of the image at the entry_pos that add_file returned plus this offset. Where a command is
// refused or finds nothing to change, the file has to equal the saved image. In a catalog entry
// the type byte follows the track and sector of the file's first list sector, hence 2.
constexpr std::size_t type_offset = 2;

TEST_F(LockTest, SetsAndClearsOnlyTheLockBit) {
  struct Case {
    const char* command;
    std::uint8_t before;
    std::uint8_t after;
  };
  // Both commands also run on files already in the wanted state, which must succeed and change
  // nothing. Values such as 0xC0 and 0x7F show that the other seven bits survive: unlock turns
  // 0xC0 into 0x40.
  const std::vector<Case> cases{
      {"lock", 0x04, 0x84},   {"lock", 0x84, 0x84},   {"unlock", 0x84, 0x04},
      {"unlock", 0x04, 0x04}, {"lock", 0x00, 0x80},   {"unlock", 0xC0, 0x40},
      {"lock", 0x7F, 0xFF},   {"unlock", 0xFF, 0x7F},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " on type " +
                 std::to_string(c.before));
    TestImage image;
    image.add_file("BEFORE", 0x00, dos_text("ONE\n"));
    // CODE lies between an unlocked and a locked file, so a lock that hit the wrong entry would
    // alter BEFORE and an unlock would alter AFTER.
    const PlacedFile placed =
        image.add_file("CODE", c.before, binary_content(0x300, {1, 2, 3}));
    image.add_file("AFTER", 0x80, dos_text("TWO\n"));
    save(image);
    expect_run(run({c.command, "disk.dsk", "CODE"}), 0, "", "");
    Bytes expected = image.bytes;
    expected[placed.entry_pos + type_offset] = c.after;
    EXPECT_EQ(file("disk.dsk"), expected);
  }
}

TEST_F(LockTest, DirShowsTheLockAndOutStillReadsTheFile) {
  TestImage image;
  image.add_file("HELLO", 0x00, dos_text("HI THERE\n"));
  save(image);
  // The free count is taken after the file was added, so it matches the saved image that dir
  // reads.
  const std::string listing_head =
      "\nDisk Volume 254, Free Blocks: " + std::to_string(image.free_count()) +
      "\n\n ";
  // The lock mark is the one character between head and tail, a star or a blank. The 002 counts
  // one list sector and one data sector.
  const std::string listing_tail = "T 002 HELLO                         \n\n";
  expect_run(run({"lock", "disk.dsk", "HELLO"}), 0, "", "");
  expect_run(run({"dir", "disk.dsk"}), 0, listing_head + "*" + listing_tail,
             "");
  expect_run(run({"out", "disk.dsk", "HELLO"}), 0, "HI THERE\n", "");
  expect_run(run({"unlock", "disk.dsk", "HELLO"}), 0, "", "");
  expect_run(run({"dir", "disk.dsk"}), 0, listing_head + " " + listing_tail,
             "");
  EXPECT_EQ(file("disk.dsk"), image.bytes);
}

TEST_F(LockTest, OnlyTheFirstLiveEntryOfTheNameChanges) {
  TestImage image;
  const PlacedFile gone = image.add_file("TWIN", 0x00, dos_text("OLD\n"));
  const PlacedFile first = image.add_file("TWIN", 0x00, dos_text("ONE\n"));
  image.add_file("TWIN", 0x00, dos_text("TWO\n"));
  // Set before the save, so the file on disk and the expected copy both hold the deleted entry.
  image.bytes[gone.entry_pos] = 0xFF;  // deleted: passed over
  save(image);
  expect_run(run({"lock", "disk.dsk", "TWIN"}), 0, "", "");
  Bytes expected = image.bytes;
  expected[first.entry_pos + type_offset] = 0x80;
  EXPECT_EQ(file("disk.dsk"), expected);
  // Locking it again finds the same, already locked entry.
  expect_run(run({"lock", "disk.dsk", "TWIN"}), 0, "", "");
  EXPECT_EQ(file("disk.dsk"), expected);
}

TEST_F(LockTest, NameIsMatchedWholeAndLive) {
  TestImage image;
  const PlacedFile gone = image.add_file("GONE", 0x00, dos_text("X\n"));
  image.add_file("HELLO", 0x00, dos_text("X\n"));
  image.bytes[gone.entry_pos] = 0xFF;
  save(image);
  for (const char* command : {"lock", "unlock"}) {
    // A name that is too short, one that is too long and one whose entry is deleted must all miss;
    // a match on the beginning alone would find HELLO for HELL.
    for (const char* name : {"HELL", "HELLO2", "GONE", "gone", ""}) {
      expect_run(run({command, "disk.dsk", name}), 34, "", "File not found.\n");
    }
  }
  EXPECT_EQ(file("disk.dsk"), image.bytes);
  // Trailing blanks and a cut after 30 characters are part of the name.
  TestImage long_name;
  const PlacedFile placed = long_name.add_file("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123",
                                               0x00, dos_text("X\n"));
  save(long_name);
  // The name given has 36 characters; its first 30 end in 0123 and equal the stored name.
  expect_run(run({"lock", "disk.dsk", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"}),
             0, "", "");
  Bytes expected = long_name.bytes;
  expected[placed.entry_pos + type_offset] = 0x80;
  EXPECT_EQ(file("disk.dsk"), expected);
}

TEST_F(LockTest, WrongArgumentCountsPrintTheCommandsOwnUsage) {
  TestImage image;
  image.add_file("HELLO", 0x00, dos_text("X\n"));
  save(image);
  // One argument too few, one too many and none at all.
  const std::vector<std::vector<std::string>> lines{
      {"disk.dsk"}, {"disk.dsk", "HELLO", "MORE"}, {}};
  for (const std::vector<std::string>& rest : lines) {
    // A std::string and not a const char*, so that the usage text can be joined with +.
    for (const std::string command : {"lock", "unlock"}) {
      std::vector<std::string> args{command};
      args.insert(args.end(), rest.begin(), rest.end());
      expect_run(run(args), 35, "",
                 "usage: dfy " + command + " [-v] <dsk_image> <dfy_name>\n");
    }
  }
  // The count is checked before the image is opened.
  expect_run(run({"lock", "missing.dsk"}), 35, "",
             "usage: dfy lock [-v] <dsk_image> <dfy_name>\n");
  EXPECT_EQ(file("disk.dsk"), image.bytes);
}

TEST_F(LockTest, TheFrontEndsChecksHold) {
  TestImage image;
  image.add_file("HELLO", 0x00, dos_text("X\n"));
  TestImage catalog_loop = image;
  // The first catalog sector, track 17 sector 15, links to itself.
  catalog_loop.poke(17, 15, 1, {17, 15});
  TestImage far_link = image;
  // The link to the first catalog sector names track 35, but the tracks of the disk end at 34.
  far_link.poke(17, 0, 1, {35, 15});
  TestImage not_dos = image;
  // Byte 53 of this sector gives the sectors per track, which is 16 for DOS 3.3; 13 makes the
  // image count as foreign.
  not_dos.poke(17, 0, 53, {13});
  save(catalog_loop, "loop.dsk");
  save(far_link, "far.dsk");
  save(not_dos, "other.dsk");
  for (const char* command : {"lock", "unlock"}) {
    expect_run(run({command, "missing.dsk", "HELLO"}), 26, "",
               "missing.dsk: No such file or directory\n");
    expect_run(run({command, "other.dsk", "HELLO"}), 27, "",
               "Not an Apple DOS 3.3 .dsk image.\n");
    // The name has to be one that is not there: the search then follows the link and meets the
    // loop, where HELLO would be found before it.
    expect_run(run({command, "loop.dsk", "NOPE"}), 2, "",
               "\n***Corrupted directory\n\n");
    expect_run(run({command, "far.dsk", "HELLO"}), 1, "",
               "seek on .dsk out of range.\n");
  }
  EXPECT_EQ(file("loop.dsk"), catalog_loop.bytes);
  EXPECT_EQ(file("far.dsk"), far_link.bytes);
  EXPECT_EQ(file("other.dsk"), not_dos.bytes);
}

TEST_F(LockTest, ImageWriteFailureIsNotReportedAsSuccess) {
  TestImage image;
  image.add_file("HELLO", 0x00, dos_text("HI\n"));
  save(image);
  RunOptions limited;
  // Track 17 begins at byte 17 * 16 * 256 = 69632, so the image can still be read, but writing the
  // type byte fails.
  limited.file_size_limit = 4096;  // the catalog lies beyond the limit
  expect_run(run({"lock", "disk.dsk", "HELLO"}, limited), 30, "",
             "disk.dsk: File too large\n");
  // The type is still 0x00 after the failed lock, which is why the unlock below finds bit 7 clear
  // and succeeds under the same limit.
  EXPECT_EQ(file("disk.dsk"), image.bytes);
  // Nothing to write, so nothing fails.
  expect_run(run({"unlock", "disk.dsk", "HELLO"}, limited), 0, "", "");
}

TEST_F(LockTest, ReadOnlyImageIsRefusedWhenOpened) {
  TestImage image;
  // Already locked, so lock would have nothing to write; the refusal can only come from opening
  // the image.
  image.add_file("HELLO", 0x80, dos_text("HI\n"));
  save(image);
  std::filesystem::permissions(path("disk.dsk"),
                               std::filesystem::perms::owner_read);
  // A process with root rights can open the file whatever its mode, and the expected error would
  // never appear. Opening with rb+ needs the right to write but changes nothing.
  if (std::FILE* probe = std::fopen(path("disk.dsk").c_str(), "rb+")) {
    std::fclose(probe);
    GTEST_SKIP() << "running with the right to write any file";
  }
  expect_run(run({"lock", "disk.dsk", "HELLO"}), 26, "",
             "disk.dsk: Permission denied\n");
  EXPECT_EQ(file("disk.dsk"), image.bytes);
}

}  // namespace
}  // namespace dfy::test
