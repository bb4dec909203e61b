// dir -d and undel: the deleted entries, with the list track each kept,
// and a deleted file brought back from it when all its sectors are free.
#include <functional>
#include <string>
#include <vector>

#include "support/dfy_test.h"

namespace dfy::test {
namespace {

using UndelTest = DfyTest;

// A deleted entry as DOS and del leave it: byte 0 0xFF, the list track in
// byte 32, the file's sectors free.
void delete_by_hand(TestImage& image, const PlacedFile& file) {
  image.bytes[file.entry_pos + 32] = image.bytes[file.entry_pos];
  image.bytes[file.entry_pos] = 0xFF;
  for (const TrackSector ts : file.lists)
    image.set_free(ts.track, ts.sector, true);
  for (const TrackSector ts : file.data)
    image.set_free(ts.track, ts.sector, true);
}

TEST_F(UndelTest, DirDeletedListsDeletedEntriesWithTheirKeptTrack) {
  TestImage image;
  image.add_file("LIVE", 0x00, dos_text("LIVE\n"));
  const PlacedFile gone = image.add_file("GONE", 0x84, Bytes(300, 1));
  const PlacedFile old = image.add_file("OLD", 0x02, Bytes(10, 2));
  const PlacedFile longer =
      image.add_file("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123", 0x00, dos_text("L\n"));
  const EntryPosition zero = image.add_entry("ZERO", 0x00, {0, 0}, 0);
  delete_by_hand(image, gone);
  // Deleted by an older program: byte 32 still a blank.
  image.bytes[old.entry_pos] = 0xFF;
  // A 30-character name loses its last character to the track.
  delete_by_hand(image, longer);
  // Track 0 is no list track DOS keeps.
  image.bytes[zero] = 0xFF;
  image.bytes[zero + 32] = 0x00;
  save(image);
  const std::string header =
      "\nDisk Volume 254, Free Blocks: " + std::to_string(image.free_count()) +
      "\n\n";
  expect_run(run({"dir", "-d", "disk.dsk"}), 0,
             header +
                 " *B 003 GONE                           (track 18)\n"
                 "  A 002 OLD                            (not kept)\n"
                 "  T 002 ABCDEFGHIJKLMNOPQRSTUVWXYZ012  (track " +
                 std::to_string(longer.lists[0].track) +
                 ")\n"
                 "  T 000 ZERO                           (not kept)\n\n",
             "");
  // dir itself lists only the live file; several images work as for dir.
  expect_run(run({"dir", "disk.dsk"}), 0,
             header + "  T 002 LIVE                          \n\n", "");
  save(TestImage(), "blank.dsk");
  expect_run(run({"dir", "-d", "blank.dsk", "disk.dsk"}), 0,
             "blank.dsk:\n\nDisk Volume 254, Free Blocks: 496\n\n\n"
             "disk.dsk:\n" +
                 run({"dir", "-d", "disk.dsk"}).out,
             "");
}

// undel after del gives the image from before the del, byte for byte,
// but for byte 32, which becomes a blank (the allocator's fields are not
// touched by either).
TEST_F(UndelTest, UndelAfterDelGivesTheImageBack) {
  TestImage image;
  image.add_file("FIRST", 0x00, dos_text("FIRST\n"));
  // Two lists, a hole between data sectors (a random-access text file).
  const TrackSector list1 = image.take_sector();
  const TrackSector list2 = image.take_sector();
  std::vector<TrackSector> pairs1;
  for (int i = 0; i < 122; ++i) {
    const TrackSector ts = image.take_sector();
    image.poke(ts.track, ts.sector, 0, dos_text("R" + std::to_string(i)));
    pairs1.push_back(i == 5 ? TrackSector{0, 0} : ts);
    if (i == 5) image.set_free(ts.track, ts.sector, true);
  }
  const TrackSector last = image.take_sector();
  image.write_list(list1, list2, pairs1);
  image.write_list(list2, {0, 0}, {{0, 0}, last}, 122);
  image.add_entry("RANDOM", 0x00, list1, 124);
  image.add_file("LOCKED", 0x84, binary_content(0x300, Bytes(600, 9)));
  image.add_file("THIRTY CHARACTERS LONG NAME 30", 0x00, dos_text("T\n"));
  save(image);
  expect_run(run({"check", "disk.dsk"}), 0, "No problems found.\n", "");
  const Bytes before = file("disk.dsk");

  for (const std::string name :
       {"RANDOM", "LOCKED", "THIRTY CHARACTERS LONG NAME 30"}) {
    SCOPED_TRACE(name);
    put("disk.dsk", before);
    expect_run(run({"del", "disk.dsk", name}), 0, "", "");
    const std::string listed = run({"dir", "-d", "disk.dsk"}).out;
    expect_run(run({"undel", "disk.dsk", name.substr(0, 29)}), 0, "", "");
    Bytes expected = before;
    if (name.size() == 30) {
      // The last character was lost to the track.
      const RunResult json = run({"dir", "-j", "disk.dsk"});
      EXPECT_NE(json.out.find("\"THIRTY CHARACTERS LONG NAME 3\""),
                std::string::npos);
    }
    const Bytes after = file("disk.dsk");
    std::size_t differences = 0;
    for (std::size_t i = 0; i < after.size(); ++i) {
      if (after[i] != expected[i]) {
        ++differences;
        // Only the last name byte of a 30-character name differs.
        EXPECT_EQ(after[i], 0xA0) << "byte " << i;
      }
    }
    EXPECT_EQ(differences, name.size() == 30 ? 1u : 0u);
    expect_run(run({"check", "disk.dsk"}), 0, "No problems found.\n", "");
  }
  // The random-access file reads back whole, holes and all.
  put("disk.dsk", before);
  expect_run(run({"out", "-r", "disk.dsk", "RANDOM", "a.raw"}), 0, "", "");
  expect_run(run({"del", "disk.dsk", "RANDOM"}), 0, "", "");
  expect_run(run({"undel", "disk.dsk", "RANDOM"}), 0, "", "");
  expect_run(run({"out", "-r", "disk.dsk", "RANDOM", "b.raw"}), 0, "", "");
  EXPECT_EQ(file("a.raw"), file("b.raw"));
}

// A file deleted by DOS itself: byte 0 0xFF, the track in byte 32, the
// sectors freed. The first deleted entry of the name comes back, trailing
// blanks of the name ignored.
TEST_F(UndelTest, AFileDeletedByDosComesBack) {
  TestImage image;
  const PlacedFile first = image.add_file("TWICE", 0x00, dos_text("ONE\n"));
  const PlacedFile second = image.add_file("TWICE", 0x00, dos_text("TWO\n"));
  delete_by_hand(image, first);
  delete_by_hand(image, second);
  save(image);
  expect_run(run({"undel", "disk.dsk", "TWICE   "}), 0, "", "");
  expect_run(run({"out", "disk.dsk", "TWICE"}), 0, "ONE\n", "");
  // The second is now refused: a live file has its name.
  expect_run(run({"undel", "disk.dsk", "TWICE"}), 14, "", "File exists.\n");
  expect_run(run({"check", "disk.dsk"}), 0, "No problems found.\n", "");
}

// Every refusal writes nothing.
TEST_F(UndelTest, EveryRefusalLeavesTheImageAlone) {
  struct Refusal {
    const char* what;
    std::function<void(TestImage&)> make;
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  // Each disk holds DOOMED, deleted; `make` spoils it.
  const std::vector<Refusal> refusals{
      {"a live file of the name",
       [](TestImage& image) {
         image.add_file("DOOMED", 0x00, dos_text("NEW\n"));
       },
       {"undel", "disk.dsk", "DOOMED"},
       14,
       "File exists.\n"},
      {"no deleted entry of the name",
       [](TestImage&) {},
       {"undel", "disk.dsk", "OTHER"},
       4,
       "File not found.\n"},
      {"a live file only",
       [](TestImage&) {},
       {"undel", "disk.dsk", "KEEP"},
       14,
       "File exists.\n"},
      {"the track not kept",
       [](TestImage& image) {
         image.bytes[sector_offset(17, 15) + 11 + 35 + 32] = 0xA0;
       },
       {"undel", "disk.dsk", "DOOMED"},
       49,
       "Cannot undelete \"DOOMED\": track not kept.\n"},
      {"a kept track past the disk",
       [](TestImage& image) {
         image.bytes[sector_offset(17, 15) + 11 + 35 + 32] = 35;
       },
       {"undel", "disk.dsk", "DOOMED"},
       49,
       "Cannot undelete \"DOOMED\": track not kept.\n"},
      {"a data sector taken by a new file",
       [](TestImage& image) {
         // The allocator's highest free sector is DOOMED's list.
         image.set_free(18, 13, false);
         image.set_entry({17, 15}, 2, "NEWER", 0x04, {18, 13}, 1);
       },
       {"undel", "disk.dsk", "DOOMED"},
       49,
       "Cannot undelete \"DOOMED\": track 18 sector 13 is in use.\n"},
      {"a sector marked in use",
       [](TestImage& image) { image.set_free(18, 11, false); },
       {"undel", "disk.dsk", "DOOMED"},
       49,
       "Cannot undelete \"DOOMED\": track 18 sector 11 is in use.\n"},
      {"a sector marked free that a live file holds",
       [](TestImage& image) {
         image.set_free(18, 15, true);
         image.poke(18, 13, 12, {18, 15});
       },
       {"undel", "disk.dsk", "DOOMED"},
       49,
       "Cannot undelete \"DOOMED\": track 18 sector 15 is in use.\n"},
      {"a list that comes back to itself",
       [](TestImage& image) {
         image.poke(18, 13, 1, {18, 13});
       },
       {"undel", "disk.dsk", "DOOMED"},
       49,
       "Cannot undelete \"DOOMED\": track 18 sector 13 is in use.\n"},
      {"a data pair named twice",
       [](TestImage& image) {
         image.poke(18, 13, 14, {18, 12});
       },
       {"undel", "disk.dsk", "DOOMED"},
       49,
       "Cannot undelete \"DOOMED\": track 18 sector 12 is in use.\n"},
      {"a list link outside the disk",
       [](TestImage& image) {
         image.poke(18, 13, 1, {40, 2});
       },
       {"undel", "disk.dsk", "DOOMED"},
       49,
       "Cannot undelete \"DOOMED\": track 40 sector 2 is outside the disk.\n"},
      {"a data pair outside the disk",
       [](TestImage& image) {
         image.poke(18, 13, 16, {3, 16});
       },
       {"undel", "disk.dsk", "DOOMED"},
       49,
       "Cannot undelete \"DOOMED\": track 3 sector 16 is outside the disk.\n"},
      {"a list on the catalog track",
       [](TestImage& image) {
         image.bytes[sector_offset(17, 15) + 11 + 35 + 1] = 14;
         image.bytes[sector_offset(17, 15) + 11 + 35 + 32] = 17;
       },
       {"undel", "disk.dsk", "DOOMED"},
       49,
       "Cannot undelete \"DOOMED\": track 17 sector 14 is in use.\n"},
      {"the wrong count",
       [](TestImage&) {},
       {"undel", "disk.dsk"},
       35,
       "usage: dfy undel <dsk_image> <dfy_name>\n"},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.what);
    TestImage image;
    image.add_file("KEEP", 0x00, dos_text("KEEP\n"));  // list 18/15, 18/14
    const PlacedFile doomed =
        image.add_file("DOOMED", 0x04, binary_content(0x300, Bytes(300, 5)));
    ASSERT_EQ(doomed.lists[0].track, 18);
    ASSERT_EQ(doomed.lists[0].sector, 13);
    ASSERT_EQ(doomed.entry_pos, sector_offset(17, 15) + 11 + 35);
    delete_by_hand(image, doomed);
    r.make(image);
    save(image);
    const Bytes before = file("disk.dsk");
    expect_run(run(r.args), r.status, "", r.err);
    EXPECT_EQ(file("disk.dsk"), before);
  }
}

}  // namespace
}  // namespace dfy::test
