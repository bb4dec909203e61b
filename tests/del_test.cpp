// del: the entry is marked deleted first, the file's sectors are freed in
// the map, and the VTOC is written last.
#include <string>
#include <vector>

#include "support/dfy_test.h"

namespace dfy::test {
namespace {

using DelTest = DfyTest;

// The entry as del leaves it: the track of its first list (byte 0) kept in
// byte 32, the last name byte, and byte 0 0xFF.
void mark_deleted(Bytes& image, EntryPosition entry) {
  image[entry + 32] = image[entry];
  image[entry] = 0xFF;
}

// The image that a successful del of the file leaves: the entry marked
// deleted and the named sectors free, every other byte as before.
Bytes after_delete(TestImage image, EntryPosition entry,
                   const std::vector<TrackSector>& freed) {
  mark_deleted(image.bytes, entry);
  for (TrackSector ts : freed)
    image.set_free(ts.track, ts.sector, true);
  return image.bytes;
}

TEST_F(DelTest, DeletesAFileAndFreesItsListsAndData) {
  TestImage image;
  image.add_file("KEEP", 0x00, dos_text("STAYS\n"));
  Bytes big(123 * 256, 0xC1);  // 123 data sectors: two lists
  const PlacedFile doomed = image.add_file("BIG FILE", 0x84, big);
  image.add_file("AFTER", 0x04, binary_content(0x300, {1, 2, 3}));
  save(image);
  std::vector<TrackSector> freed = doomed.lists;
  freed.insert(freed.end(), doomed.data.begin(), doomed.data.end());
  ASSERT_EQ(freed.size(), 125u);

  expect_run(run({"del", "disk.dsk", "BIG FILE"}), 0, "", "");
  EXPECT_EQ(file("disk.dsk"), after_delete(image, doomed.entry_pos, freed));

  const int free_after = TestImage(image).free_count() + 125;
  expect_run(run({"dir", "disk.dsk"}), 0,
             "\nDisk Volume 254, Free Blocks: " + std::to_string(free_after) +
                 "\n\n  T 002 KEEP                          \n"
                 "  B 002 AFTER                         \n\n",
             "");
}

// The deleted entry holds what DOS leaves there: 0xFF, the list's sector,
// the type, the first 29 name bytes, the list's track where the last name
// byte was, and the length.
TEST_F(DelTest, DeletedEntryKeepsItsListTrackInTheLastNameByte) {
  TestImage image;
  image.add_file("KEEP", 0x00, dos_text("STAYS\n"));
  const TrackSector list{34, 9};
  const TrackSector data{33, 2};
  image.set_free(list.track, list.sector, false);
  image.set_free(data.track, data.sector, false);
  image.write_list(list, {0, 0}, {data});
  const std::string name(30, 'N');
  const EntryPosition entry = image.add_entry(name, 0x82, list, 2);
  save(image);
  expect_run(run({"del", "disk.dsk", name}), 0, "", "");
  const Bytes after = file("disk.dsk");
  Bytes expected_entry{0xFF, 9, 0x82};
  expected_entry.insert(expected_entry.end(), 29, 'N' | 0x80);
  expected_entry.insert(expected_entry.end(), {34, 2, 0});
  EXPECT_EQ(Bytes(after.begin() + entry, after.begin() + entry + 35),
            expected_entry);
  TestImage expected(image);
  expected.set_free(list.track, list.sector, true);
  expected.set_free(data.track, data.sector, true);
  for (std::size_t i = 0; i < 35; ++i)
    expected.bytes[entry + i] = expected_entry[i];
  EXPECT_EQ(after, expected.bytes);
  expect_run(run({"dir", "disk.dsk"}), 0,
             "\nDisk Volume 254, Free Blocks: " +
                 std::to_string(expected.free_count()) +
                 "\n\n  T 002 KEEP                          \n\n",
             "");
}

TEST_F(DelTest, ReleasesEveryDataPairAndPassesOverTheRest) {
  TestImage image;
  const TrackSector list = image.take_sector();
  const TrackSector a = image.take_sector();
  const TrackSector b = image.take_sector();
  const TrackSector c = image.take_sector();
  // A hole, a sector named twice, a pair outside the disk, and track 0
  // with a nonzero sector, which is a data pair like any other.
  image.set_free(0, 5, false);
  image.write_list(list, {0, 0},
                   {a, {0, 0}, b, a, {40, 3}, {5, 16}, {0, 5}, c});
  const EntryPosition entry = image.add_entry("HOLES", 0x00, list, 5);
  save(image);
  expect_run(run({"del", "disk.dsk", "HOLES"}), 0, "", "");
  EXPECT_EQ(file("disk.dsk"),
            after_delete(image, entry, {list, a, b, c, {0, 5}}));
}

TEST_F(DelTest, MissingNameLeavesTheImageAlone) {
  TestImage image;
  const PlacedFile gone = image.add_file("HELLO", 0x00, dos_text("X\n"));
  image.bytes[gone.entry_pos] = 0xFF;  // deleted entries are not found
  save(image);
  for (const char* name : {"HELLO", "hello", "HELLO2", ""}) {
    expect_run(run({"del", "disk.dsk", name}), 4, "", "File not found.\n");
  }
  EXPECT_EQ(file("disk.dsk"), image.bytes);
}

TEST_F(DelTest, DuplicateNamesAreDeletedInChainOrder) {
  TestImage image;
  const PlacedFile first = image.add_file("TWIN", 0x00, dos_text("ONE\n"));
  const PlacedFile second = image.add_file("TWIN", 0x00, dos_text("TWO\n"));
  save(image);
  expect_run(run({"del", "disk.dsk", "TWIN"}), 0, "", "");
  expect_run(run({"out", "disk.dsk", "TWIN"}), 0, "TWO\n", "");
  expect_run(run({"del", "disk.dsk", "TWIN"}), 0, "", "");
  const Bytes once =
      after_delete(image, first.entry_pos, {first.lists[0], first.data[0]});
  TestImage expected;
  expected.bytes = once;
  EXPECT_EQ(file("disk.dsk"), after_delete(expected, second.entry_pos,
                                           {second.lists[0], second.data[0]}));
  expect_run(run({"del", "disk.dsk", "TWIN"}), 4, "", "File not found.\n");
}

TEST_F(DelTest, FileWithoutListIsMarkedDeletedOnly) {
  TestImage image;
  const EntryPosition entry = image.add_entry("EMPTY", 0x00, {0, 0}, 0);
  save(image);
  expect_run(run({"del", "disk.dsk", "EMPTY"}), 0, "", "");
  EXPECT_EQ(file("disk.dsk"), after_delete(image, entry, {}));
}

// A damaged list chain ends the run after the entry was marked deleted:
// the file is gone from the catalog, its sectors stay in use in the map.
TEST_F(DelTest, DamagedListsLeaveTheVtocOnTheImageUnchanged) {
  struct Damage {
    const char* what;
    TrackSector first_list;
    bool self_loop;
    int status;
    std::string err;
  };
  const std::vector<Damage> cases{
      {"list links to itself", {}, true, 5, "Corrupted sector list\n\n"},
      {"list track out of range",
       {35, 0},
       false,
       1,
       "seek on .dsk out of range.\n"},
      {"list sector out of range",
       {18, 16},
       false,
       1,
       "seek on .dsk out of range.\n"},
  };
  for (const Damage& c : cases) {
    SCOPED_TRACE(c.what);
    TestImage image;
    const PlacedFile placed = image.add_file("BAD", 0x00, dos_text("DATA\n"));
    EntryPosition entry = placed.entry_pos;
    if (c.self_loop) {
      image.write_list(placed.lists[0], placed.lists[0], {placed.data[0]});
    } else {
      image.bytes[entry] = c.first_list.track;
      image.bytes[entry + 1] = c.first_list.sector;
    }
    save(image);
    expect_run(run({"del", "disk.dsk", "BAD"}), c.status, "", c.err);
    Bytes expected = image.bytes;
    mark_deleted(expected, entry);
    EXPECT_EQ(file("disk.dsk"), expected);
  }
}

// The longest chain of distinct list sectors this disk can hold (all but
// 0/0, the VTOC and the catalog sector) is walked and freed whole.
TEST_F(DelTest, LongListChainIsWalkedWhole) {
  TestImage image;
  std::vector<TrackSector> chain;
  for (int t = 0; t < 35; ++t) {
    for (int s = 0; s < 16; ++s) {
      if ((t == 0 && s == 0) || (t == 17 && (s == 0 || s == 15))) continue;
      chain.push_back(
          {static_cast<std::uint8_t>(t), static_cast<std::uint8_t>(s)});
    }
  }
  ASSERT_EQ(chain.size(), 557u);
  for (std::size_t i = 0; i < chain.size(); ++i) {
    const TrackSector next =
        i + 1 < chain.size() ? chain[i + 1] : TrackSector{0, 0};
    image.write_list(chain[i], next, {});
    image.set_free(chain[i].track, chain[i].sector, false);
  }
  const EntryPosition entry =
      image.set_entry({17, 15}, 0, "CHAIN", 0x00, chain[0], 557);
  // The catalog ends at 17/15, so no list sector is also a catalog sector.
  image.poke(17, 15, 1, {0, 0});
  save(image);
  expect_run(run({"del", "disk.dsk", "CHAIN"}), 0, "", "");
  EXPECT_EQ(file("disk.dsk"), after_delete(image, entry, chain));
}

TEST_F(DelTest, ImageWriteFailureIsNotReportedAsSuccess) {
  TestImage image;
  image.add_file("HELLO", 0x00, dos_text("HI\n"));
  save(image);
  RunOptions limited;
  limited.file_size_limit = 4096;  // every write to the catalog fails
  expect_run(run({"del", "disk.dsk", "HELLO"}, limited), 30, "",
             "disk.dsk: File too large\n");
  EXPECT_EQ(file("disk.dsk"), image.bytes);
}

// A damaged list that names the VTOC or a catalog sector must not free it:
// such pairs are passed over, and a list location that names one ends the
// walk. Every other pair is released as before.
TEST_F(DelTest, NeverFreesTheVtocOrACatalogSector) {
  TestImage image;
  // The catalog chain runs 17/15 .. 17/1; its last sector links on to
  // 20/5, a catalog sector off track 17.
  image.set_free(20, 5, false);
  image.poke(17, 1, 1, {20, 5});
  const TrackSector list = image.take_sector();
  const TrackSector a = image.take_sector();
  const TrackSector b = image.take_sector();
  image.write_list(list, {0, 0},
                   {a, {17, 0}, {17, 15}, {17, 7}, {20, 5}, {17, 1}, b});
  const EntryPosition entry = image.add_entry("DAMAGED", 0x00, list, 3);
  save(image);
  expect_run(run({"del", "disk.dsk", "DAMAGED"}), 0, "", "");
  EXPECT_EQ(file("disk.dsk"), after_delete(image, entry, {list, a, b}));
  EXPECT_EQ(TestImage(image).free_count() + 3, [&] {
    TestImage after;
    after.bytes = file("disk.dsk");
    return after.free_count();
  }());

  // A list location, first or chained, that names the VTOC or a catalog
  // sector: nothing from there on is read as a list or released.
  for (const TrackSector structure :
       {TrackSector{17, 0}, TrackSector{17, 12}, TrackSector{20, 5}}) {
    SCOPED_TRACE(std::to_string(structure.track) + "/" +
                 std::to_string(structure.sector));
    TestImage first(image);
    const EntryPosition at = first.add_entry("FIRST", 0x00, structure, 1);
    save(first);
    expect_run(run({"del", "disk.dsk", "FIRST"}), 0, "", "");
    EXPECT_EQ(file("disk.dsk"), after_delete(first, at, {}));

    TestImage chained(image);
    const TrackSector head = chained.take_sector();
    const TrackSector data = chained.take_sector();
    chained.write_list(head, structure, {data});
    const EntryPosition pos = chained.add_entry("CHAINED", 0x00, head, 2);
    save(chained);
    expect_run(run({"del", "disk.dsk", "CHAINED"}), 0, "", "");
    EXPECT_EQ(file("disk.dsk"), after_delete(chained, pos, {head, data}));
  }
}

}  // namespace
}  // namespace dfy::test
