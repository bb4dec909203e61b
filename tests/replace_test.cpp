// in -f: a new file takes the catalog slot of the live file of its name.
// The new file is written beside the old one; the old one's sectors are
// freed only after the slot names the new file, and a run that fails
// before that leaves the old file as it was.
#include <string>
#include <vector>

#include "support/dfy_test.h"

namespace dfy::test {
namespace {

using ReplaceTest = DfyTest;

constexpr std::size_t vtoc_last_track = 48;

// The disk every test starts from: the greeting program first, the file
// to replace in the middle, one more file behind it.
struct Disk {
  TestImage image;
  PlacedFile hello;
  PlacedFile old;
};

Disk three_files(std::uint8_t old_type = 0x00) {
  Disk d;
  d.hello = d.image.add_file("HELLO", 0x02, {0x02, 0x00, 0x00, 0x00});
  d.old = d.image.add_file("DATA", old_type, dos_text("OLD LINE\n"));
  d.image.add_file("LAST", 0x00, dos_text("LAST\n"));
  return d;
}

// The image a replace must leave: the new file placed as in places it,
// its entry moved into the old one's slot, the old file's sectors freed.
Bytes replaced(const Disk& before, std::uint8_t type, const Bytes& content) {
  TestImage want = before.image;
  const PlacedFile placed = want.add_file("DATA", type, content);
  for (std::size_t i = 0; i < 35; ++i) {
    want.bytes[before.old.entry_pos + i] = want.bytes[placed.entry_pos + i];
    want.bytes[placed.entry_pos + i] = 0;
  }
  for (const TrackSector ts : before.old.lists)
    want.set_free(ts.track, ts.sector, true);
  for (const TrackSector ts : before.old.data)
    want.set_free(ts.track, ts.sector, true);
  const TrackSector last =
      placed.data.empty() ? placed.lists.back() : placed.data.back();
  want.vtoc()[vtoc_last_track] = last.track;
  return want.bytes;
}

TEST_F(ReplaceTest, NewFileTakesTheOldSlotAndTheOldSectorsAreFreed) {
  struct Case {
    std::vector<std::string> args;
    Bytes source;
    std::uint8_t type;
    Bytes content;  // as stored
    std::string out;
  };
  const Bytes code(600, 0x60);
  const std::vector<Case> cases{
      {{"in", "-f", "t", "disk.dsk", "DATA", "src"},
       bytes_of("A LONGER TEXT\n" + std::string(300, 'x') + "\n"),
       0x00,
       dos_text("A LONGER TEXT\n" + std::string(300, 'x') + "\n"),
       "A LONGER TEXT\n" + std::string(300, 'x') + "\n"},
      // The type may change; -f and -r in either order.
      {{"in", "-f", "b.300", "disk.dsk", "DATA", "src"},
       code,
       0x04,
       binary_content(0x300, code),
       ""},
      {{"in", "-r", "-f", "s", "disk.dsk", "DATA", "src"},
       {1, 2, 3},
       0x08,
       {1, 2, 3},
       ""},
      {{"in", "-f", "-r", "t", "disk.dsk", "DATA", "src"},
       bytes_of("RAW"),
       0x00,
       bytes_of("RAW"),
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(command_line(c.args));
    const Disk d = three_files();
    save(d.image);
    put("src", c.source);
    expect_run(run(c.args), 0, "", "");
    EXPECT_EQ(file("disk.dsk"), replaced(d, c.type, c.content));
    expect_run(run({"check", "disk.dsk"}), 0, "No problems found.\n", "");
    if (!c.out.empty()) {
      expect_run(run({"out", "disk.dsk", "DATA"}), 0, c.out, "");
    }
  }
  // The greeting program stays first when it is the one replaced.
  Disk d = three_files();
  save(d.image);
  expect_run(run({"in", "-f", "t", "disk.dsk", "HELLO"}, with_stdin("NEW\n")),
             0, "", "");
  expect_run(run({"dir", "disk.dsk"}), 0,
             "\nDisk Volume 254, Free Blocks: " +
                 std::to_string(d.image.free_count()) +
                 "\n\n"
                 "  T 002 HELLO                         \n"
                 "  T 002 DATA                          \n"
                 "  T 002 LAST                          \n\n",
             "");
  EXPECT_EQ(file("disk.dsk")[d.hello.entry_pos + 2], 0x00);
}

// Without a live file of the name, in -f is in, byte for byte; without -f
// an existing name is still refused.
TEST_F(ReplaceTest, WithoutAFileOfTheNameItIsIn) {
  Disk d = three_files();
  // A deleted entry of the name is no live file.
  d.image.bytes[d.old.entry_pos] = 0xFF;
  put("src", bytes_of("TEXT\n"));
  save(d.image, "plain.dsk");
  save(d.image, "forced.dsk");
  expect_run(run({"in", "t", "plain.dsk", "DATA", "src"}), 0, "", "");
  expect_run(run({"in", "-f", "t", "forced.dsk", "DATA", "src"}), 0, "", "");
  EXPECT_EQ(file("forced.dsk"), file("plain.dsk"));
  // The rules for a new name apply to it as to in.
  expect_run(run({"in", "-f", "t", "forced.dsk", "1ST", "src"}), 16, "",
             "Bad first filename character, must be >= 'A'.\n");
  const Disk fresh = three_files();
  save(fresh.image);
  expect_run(run({"in", "t", "disk.dsk", "DATA", "src"}), 14, "",
             "File exists.\n");
  EXPECT_EQ(file("disk.dsk"), fresh.image.bytes);
}

TEST_F(ReplaceTest, LockedFileIsRefused) {
  const Disk d = three_files(0x80);
  save(d.image);
  put("src", bytes_of("NEW\n"));
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"in", "-f", "t", "disk.dsk", "DATA", "src"},
        {"in", "-f", "-r", "b", "disk.dsk", "DATA", "src"}}) {
    expect_run(run(args), 36, "", "File locked.\n");
    EXPECT_EQ(file("disk.dsk"), d.image.bytes);
  }
}

// The disk must hold both files at once: when it does not, the run ends
// with Disk Full and not one byte of the image changes, free sectors
// included. A source that cannot be read leaves it as it was too.
TEST_F(ReplaceTest, FailureBeforeTheSlotWriteChangesNothing) {
  Disk d = three_files();
  // Fill the disk but for 3 sectors, each free sector holding bytes of
  // its own that a staged write would overwrite.
  while (d.image.free_count() > 3) {
    const TrackSector ts = d.image.take_sector();
    d.image.sector(ts.track, ts.sector)[0] = 0x5A;
  }
  for (int t = 0; t < 35; ++t) {
    for (int s = 0; s < 16; ++s) {
      if (d.image.is_free(t, s)) d.image.sector(t, s)[7] = 0xA5;
    }
  }
  save(d.image);
  // Four sectors: one list, three of data. Freeing the old file's two
  // first would make room; the old file must stay until the slot write.
  put("src", Bytes(3 * 256, 'x'));
  expect_run(run({"in", "-f", "t", "disk.dsk", "DATA", "src"}), 3, "",
             "Disk Full.\n");
  EXPECT_EQ(file("disk.dsk"), d.image.bytes);
  expect_run(run({"in", "-f", "t", "disk.dsk", "DATA"},
                 with_stdin(std::string(2000, 'y'))),
             3, "", "Disk Full.\n");
  EXPECT_EQ(file("disk.dsk"), d.image.bytes);
  std::filesystem::create_directory(path("folder"));
  expect_run(run({"in", "-f", "t", "disk.dsk", "DATA", "folder"}), 29, "",
             "folder: Is a directory\n");
  EXPECT_EQ(file("disk.dsk"), d.image.bytes);
  // Three sectors are room enough for a list and two data sectors.
  put("src", Bytes(2 * 256, 'x'));
  expect_run(run({"in", "-f", "t", "disk.dsk", "DATA", "src"}), 0, "", "");
  expect_run(run({"out", "disk.dsk", "DATA"}), 0, std::string(512, 'x'), "");
}

// A damaged old file whose list names a sector the VTOC marks free: the
// new file is never put there, so the old file stays whole until its slot
// is overwritten, and the sector is free afterwards.
TEST_F(ReplaceTest, SectorsOfTheOldFileMarkedFreeAreNotTaken) {
  Disk d = three_files();
  const TrackSector old_data = d.old.data[0];
  d.image.set_free(old_data.track, old_data.sector, true);
  save(d.image);
  put("src", Bytes(5 * 256, 'z'));
  expect_run(run({"in", "-f", "t", "disk.dsk", "DATA", "src"}), 0, "", "");
  TestImage after;
  after.bytes = file("disk.dsk");
  EXPECT_EQ(sector_of(after.bytes, old_data.track, old_data.sector),
            sector_of(d.image.bytes, old_data.track, old_data.sector));
  EXPECT_TRUE(after.is_free(old_data.track, old_data.sector));
  expect_run(run({"out", "disk.dsk", "DATA"}), 0, std::string(5 * 256, 'z'),
             "");
  expect_run(run({"check", "disk.dsk"}), 0, "No problems found.\n", "");
}

// The new file takes the old one's slot: a full catalog is no hindrance.
TEST_F(ReplaceTest, FullCatalogTakesAReplacement) {
  TestImage image;
  for (int i = 0; i < 105; ++i)
    image.add_file("F" + std::to_string(i), 0x00, dos_text("X\n"));
  save(image);
  put("src", bytes_of("NEW\n"));
  expect_run(run({"in", "t", "disk.dsk", "NEW", "src"}), 15, "",
             "No space in directory.\n");
  expect_run(run({"in", "-f", "t", "disk.dsk", "F50", "src"}), 0, "", "");
  expect_run(run({"out", "disk.dsk", "F50"}), 0, "NEW\n", "");
  expect_run(run({"check", "disk.dsk"}), 0, "No problems found.\n", "");
}

}  // namespace
}  // namespace dfy::test
