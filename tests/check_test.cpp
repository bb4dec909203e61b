// check: the owners of every sector, the chain rules, each finding's exact
// line, the order of the report, the summary and the exit status. The
// image is never written.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/dfy_test.h"

namespace dfy::test {
namespace {

const std::filesystem::path source_dir = DFY_SOURCE_DIR;

// The start of a sector's finding line.
std::string at(TrackSector ts) {
  return "track " + std::to_string(ts.track) + " sector " +
         std::to_string(ts.sector) + ": ";
}

// The whole report for a list of finding lines (each with its newline).
std::string report(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines)
    out += line;
  if (lines.empty()) return out + "No problems found.\n";
  if (lines.size() == 1) return out + "1 problem found.\n";
  return out + std::to_string(lines.size()) + " problems found.\n";
}

class CheckTest : public DfyTest {
 protected:
  // Runs check and expects the report, status 37 or 0 by the number of
  // findings, and an image left exactly as it was.
  void expect_check(const TestImage& image,
                    const std::vector<std::string>& lines) {
    save(image);
    expect_run(run({"check", "disk.dsk"}), lines.empty() ? 0 : 37,
               report(lines), "");
    EXPECT_EQ(file("disk.dsk"), image.bytes);
  }
};

// A file whose lists the test writes itself: one list with these pairs,
// entry length as given.
TrackSector add_listed_file(TestImage& image, std::string_view name,
                            std::uint8_t type,
                            const std::vector<TrackSector>& pairs,
                            std::uint16_t length) {
  const TrackSector list = image.take_sector();
  image.write_list(list, {0, 0}, pairs);
  image.add_entry(name, type, list, length);
  return list;
}

TEST_F(CheckTest, BlankDiskHasNoProblems) {
  expect_check(TestImage(), {});
}

TEST_F(CheckTest, SampleDiskHasNoProblems) {
  std::filesystem::copy_file(source_dir / "samples/demo.dsk", path("demo.dsk"));
  expect_run(run({"check", "demo.dsk"}), 0, "No problems found.\n", "");
  EXPECT_EQ(file("demo.dsk"), read_file(source_dir / "samples/demo.dsk"));
}

TEST_F(CheckTest, SoundFilesOfEveryKindHaveNoProblems) {
  TestImage image;
  image.add_file("TEXT FILE", 0x00, dos_text("SOME TEXT\n"));
  image.add_file("CODE", 0x84, binary_content(0x300, Bytes(252, 7)));
  image.add_file("LONG", 0x00, Bytes(123 * 256, 0xC1));  // two lists
  // Stored lengths that just fit: 2 + 254 and 4 + 252 bytes in one sector.
  image.add_file("PROG", 0x02, {254, 0, 1, 2});
  image.add_file("INT", 0x81, {254, 0, 1, 2});
  image.add_file("EMPTY", 0x00, {});
  // A hole takes no sector and is not counted.
  const TrackSector a = image.take_sector();
  add_listed_file(image, "HOLES", 0x00, {a, {0, 0}, {0, 0}}, 2);
  // Track 0 with a nonzero sector is a sector like any other: a list at
  // track 0 sector 5, a data pair at track 0 sector 6, and the catalog
  // chain running on through track 0 sector 7 (which ends it: all zero).
  image.write_list({0, 5}, {0, 0}, {{0, 6}});
  image.add_entry("LOW", 0x06, {0, 5}, 2);
  image.poke(17, 1, 1, {0, 7});
  // Deleted and never-used entries own nothing.
  const PlacedFile gone = image.add_file("GONE", 0x00, dos_text("X\n"));
  image.bytes[gone.entry_pos] = 0xFF;
  for (TrackSector ts : gone.lists)
    image.set_free(ts.track, ts.sector, true);
  for (TrackSector ts : gone.data)
    image.set_free(ts.track, ts.sector, true);
  expect_check(image, {});
}

TEST_F(CheckTest, WrongArgumentCountShowsTheUsageLine) {
  save(TestImage());
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"check"},
        std::vector<std::string>{"check", "disk.dsk", "-HELLO"}}) {
    expect_run(run(args), 35, "", "usage: dfy check <dsk_image>\n");
  }
  // A second word that is no option is a second image.
  expect_run(run({"check", "disk.dsk", "HELLO"}), 26,
             "disk.dsk:\nNo problems found.\nHELLO:\n"
             "1 of 2 images have problems.\n",
             "HELLO: No such file or directory\n");
}

TEST_F(CheckTest, ImageIsOpenedAsForDir) {
  expect_run(run({"check", "missing.dsk"}), 26, "",
             "missing.dsk: No such file or directory\n");
  put("zero.dsk", Bytes(image_size, 0));
  expect_run(run({"check", "zero.dsk"}), 27, "",
             "Not an Apple DOS 3.3 .dsk image.\n");
}

struct FindingCase {
  const char* what;
  // Damages a disk and returns the one line check must report.
  std::function<std::string(TestImage&)> damage;
};

TEST_F(CheckTest, EachFindingHasItsLine) {
  const std::vector<FindingCase> cases{
      {"catalog link off the tracks",
       [](TestImage& image) {
         image.poke(17, 1, 1, {35, 0});
         return std::string(
             "catalog: link to track 35 sector 0 is outside the disk\n");
       }},
      {"catalog link off the sectors",
       [](TestImage& image) {
         image.poke(17, 1, 1, {3, 16});
         return std::string(
             "catalog: link to track 3 sector 16 is outside the disk\n");
       }},
      {"looping catalog: one line, its files examined once",
       [](TestImage& image) {
         image.add_file("HELLO", 0x00, Bytes(300, 0xC1));
         image.poke(17, 1, 1, {17, 15});
         return std::string("catalog: chain does not end\n");
       }},
      {"entry's list location outside the disk",
       [](TestImage& image) {
         image.add_entry("FAR", 0x00, {50, 0}, 1);
         return std::string(
             "\"FAR\": list link to track 50 sector 0 is outside the disk\n");
       }},
      {"list link outside the disk",
       [](TestImage& image) {
         const PlacedFile f = image.add_file("NEXT", 0x00, Bytes(10, 0xC1));
         image.poke(f.lists[0].track, f.lists[0].sector, 1, {35, 1});
         return std::string(
             "\"NEXT\": list link to track 35 sector 1 is outside the disk\n");
       }},
      {"data pair outside the disk",
       [](TestImage& image) {
         const TrackSector a = image.take_sector();
         add_listed_file(image, "PAIR", 0x00, {a, {40, 3}}, 3);
         return std::string(
             "\"PAIR\": data pair track 40 sector 3 is outside the disk\n");
       }},
      {"list that links to itself: one line",
       [](TestImage& image) {
         const PlacedFile f = image.add_file("LOOP", 0x00, Bytes(600, 0xC1));
         image.poke(f.lists[0].track, f.lists[0].sector, 1,
                    {f.lists[0].track, f.lists[0].sector});
         return std::string("\"LOOP\": track/sector lists do not end\n");
       }},
      {"two lists that link to each other",
       [](TestImage& image) {
         const PlacedFile f =
             image.add_file("PAIRS", 0x00, Bytes(123 * 256, 1));
         image.poke(f.lists[1].track, f.lists[1].sector, 1,
                    {f.lists[0].track, f.lists[0].sector});
         return std::string("\"PAIRS\": track/sector lists do not end\n");
       }},
      {"length in sectors",
       [](TestImage& image) {
         const PlacedFile f = image.add_file("COUNT", 0x00, Bytes(300, 0xC1));
         image.bytes[f.entry_pos + 33] = 5;
         return std::string(
             "\"COUNT\": catalog says 5 sectors, the file has 3\n");
       }},
      {"binary length, locked",
       [](TestImage& image) {
         image.add_file("CODE", 0x84, {0x00, 0x03, 0x58, 0x02, 1, 2});
         return std::string(
             "\"CODE\": length 600 needs more than its 1 data sectors\n");
       }},
      {"Applesoft length",
       [](TestImage& image) {
         image.add_file("PROG", 0x02, {0xFF, 0x01, 1, 2});
         return std::string(
             "\"PROG\": length 511 needs more than its 1 data sectors\n");
       }},
      {"Integer BASIC length one byte over",
       [](TestImage& image) {
         image.add_file("INT", 0x01, {255, 0, 1, 2});
         return std::string(
             "\"INT\": length 255 needs more than its 1 data sectors\n");
       }},
      {"two files share a sector",
       [](TestImage& image) {
         const TrackSector a = image.take_sector();
         add_listed_file(image, "FIRST", 0x00, {a}, 2);
         add_listed_file(image, "SECOND", 0x00, {a}, 2);
         return at(a) + "used by \"FIRST\" and by \"SECOND\"\n";
       }},
      {"a file names a sector twice",
       [](TestImage& image) {
         const TrackSector a = image.take_sector();
         add_listed_file(image, "TWICE", 0x00, {a, a}, 3);
         return at(a) + "used by \"TWICE\" and by \"TWICE\"\n";
       }},
      {"a file names a catalog sector",
       [](TestImage& image) {
         add_listed_file(image, "INTO CAT", 0x00, {{17, 14}}, 2);
         return at({17, 14}) + "used by the catalog and by \"INTO CAT\"\n";
       }},
      {"a file names the VTOC",
       [](TestImage& image) {
         add_listed_file(image, "INTO VTOC", 0x00, {{17, 0}}, 2);
         return at({17, 0}) + "used by the VTOC and by \"INTO VTOC\"\n";
       }},
      {"a file's sector marked free",
       [](TestImage& image) {
         const PlacedFile f = image.add_file("FREED", 0x00, Bytes(10, 0xC1));
         image.set_free(f.data[0].track, f.data[0].sector, true);
         return at(f.data[0]) + "in use by \"FREED\" but marked free\n";
       }},
      {"the VTOC marked free",
       [](TestImage& image) {
         image.set_free(17, 0, true);
         return at({17, 0}) + "in use by the VTOC but marked free\n";
       }},
      {"DOS tracks: a sector of track 1 owned by a file and free",
       [](TestImage& image) {
         const TrackSector list = image.take_sector();
         image.write_list(list, {0, 0}, {{1, 3}});
         image.add_entry("LOW", 0x06, list, 2);
         image.set_free(1, 3, true);
         return at({1, 3}) + "in use by \"LOW\" but marked free\n";
       }},
      {"sector in use that nothing owns",
       [](TestImage& image) {
         image.set_free(20, 3, false);
         return at({20, 3}) + "marked in use but not used\n";
       }},
      {"track 17 sector off a shortened catalog chain",
       [](TestImage& image) {
         image.poke(17, 2, 1, {0, 0});
         return at({17, 1}) + "marked in use but not used\n";
       }},
      {"name: bit 7 cleared, trailing blanks removed, inner blank kept",
       [](TestImage& image) {
         const PlacedFile f = image.add_file("MY FILE", 0x00, Bytes(10, 0xC1));
         image.bytes[f.entry_pos + 4] = 'Y';  // bit 7 clear on the disk
         image.bytes[f.entry_pos + 33] = 9;
         return std::string(
             "\"MY FILE\": catalog says 9 sectors, the file has 2\n");
       }},
  };
  for (const FindingCase& c : cases) {
    SCOPED_TRACE(c.what);
    TestImage image;
    const std::string line = c.damage(image);
    expect_check(image, {line});
  }
}

TEST_F(CheckTest, FindingsComeInTheirOrder) {
  TestImage image;
  // The catalog loops back to its first sector.
  image.poke(17, 1, 1, {17, 15});
  const TrackSector shared = image.take_sector();
  const TrackSector also = image.take_sector();
  // ONE: a list link and two data pairs outside the disk, and a sector
  // shared with TWO.
  const TrackSector one = image.take_sector();
  image.write_list(one, {36, 0}, {shared, {40, 1}, {0, 0}, {35, 2}});
  image.add_entry("ONE", 0x00, one, 4);
  // TWO: a binary file naming the shared sector twice, a wrong length in
  // sectors and a stored length of 4096 bytes in two data sectors.
  const TrackSector two = image.take_sector();
  image.write_list(two, {0, 0}, {shared, shared});
  image.add_entry("TWO", 0x04, two, 9);
  image.poke(shared.track, shared.sector, 0, {0x00, 0x03, 0x00, 0x10});
  // THREE: a list that loops through two list sectors, its data pair
  // marked free.
  const TrackSector three_a = image.take_sector();
  const TrackSector three_b = image.take_sector();
  image.write_list(three_a, three_b, {also});
  image.write_list(three_b, three_a, {});
  image.add_entry("THREE", 0x00, three_a, 3);
  image.set_free(shared.track, shared.sector, true);
  image.set_free(also.track, also.sector, true);
  image.set_free(30, 0, false);
  image.set_free(3, 15, false);

  ASSERT_EQ(shared.track, 18);
  ASSERT_EQ(shared.sector, 15);
  ASSERT_EQ(also.sector, 14);
  expect_check(
      image,
      {
          "catalog: chain does not end\n",
          "\"ONE\": list link to track 36 sector 0 is outside the disk\n",
          "\"ONE\": data pair track 40 sector 1 is outside the disk\n",
          "\"ONE\": data pair track 35 sector 2 is outside the disk\n",
          "\"TWO\": catalog says 9 sectors, the file has 3\n",
          "\"TWO\": length 4096 needs more than its 2 data sectors\n",
          "\"THREE\": track/sector lists do not end\n",
          at({3, 15}) + "marked in use but not used\n",
          at(also) + "in use by \"THREE\" but marked free\n",
          at(shared) + "used by \"ONE\" and by \"TWO\"\n",
          at(shared) + "used by \"ONE\" and by \"TWO\"\n",
          at(shared) + "in use by \"ONE\" but marked free\n",
          at({30, 0}) + "marked in use but not used\n",
      });
}

// A pair outside the disk, the i-th of a file's.
TrackSector outside_pair(int i) {
  return {static_cast<std::uint8_t>(35 + i % 221),
          static_cast<std::uint8_t>(i / 221)};
}
std::string outside_line(std::string_view name, int i) {
  const TrackSector ts = outside_pair(i);
  return "\"" + std::string(name) + "\": data pair track " +
         std::to_string(ts.track) + " sector " + std::to_string(ts.sector) +
         " is outside the disk\n";
}

// A file's first 16 pairs outside the disk have a line each; the rest are
// counted in one line, one finding, wherever in the chain they lie. Each
// file has its own 16 lines, and the file's other findings follow.
TEST_F(CheckTest, PairsOutsideTheDiskAreListedUpTo16AFile) {
  struct CapCase {
    const char* what;
    std::vector<int> pairs_per_list;  // pairs outside the disk in each list
    bool loops;                       // the last list links to the first
  };
  const std::vector<CapCase> cases{
      {"15 pairs", {15}, false},
      {"16 pairs", {16}, false},
      {"17 pairs", {17}, false},
      {"a full list", {122}, false},
      {"two lists", {10, 122}, false},
      {"two lists that loop", {122, 122}, true},
  };
  for (const CapCase& c : cases) {
    SCOPED_TRACE(c.what);
    TestImage image;
    std::vector<TrackSector> lists;
    for (std::size_t l = 0; l < c.pairs_per_list.size(); ++l)
      lists.push_back(image.take_sector());
    int total = 0;
    for (std::size_t l = 0; l < lists.size(); ++l) {
      std::vector<TrackSector> pairs;
      for (int p = 0; p < c.pairs_per_list[l]; ++p)
        pairs.push_back(outside_pair(total++));
      const TrackSector next = l + 1 < lists.size() ? lists[l + 1]
                               : c.loops            ? lists[0]
                                                    : TrackSector{0, 0};
      image.write_list(lists[l], next, pairs);
    }
    image.add_entry("WIDE", 0x00, lists[0],
                    static_cast<std::uint16_t>(lists.size() + total));
    // Another file with 17: its own 16 lines and one more.
    const TrackSector other = image.take_sector();
    std::vector<TrackSector> pairs;
    for (int p = 0; p < 17; ++p)
      pairs.push_back(outside_pair(p));
    image.write_list(other, {0, 0}, pairs);
    image.add_entry("OTHER", 0x00, other, 18);

    std::vector<std::string> lines;
    for (int i = 0; i < total && i < 16; ++i)
      lines.push_back(outside_line("WIDE", i));
    if (total > 16) {
      lines.push_back("\"WIDE\": " + std::to_string(total - 16) +
                      " more data pairs outside the disk\n");
    }
    if (c.loops) lines.push_back("\"WIDE\": track/sector lists do not end\n");
    for (int i = 0; i < 16; ++i)
      lines.push_back(outside_line("OTHER", i));
    lines.push_back("\"OTHER\": 1 more data pairs outside the disk\n");
    expect_check(image, lines);
  }
}

TEST_F(CheckTest, CatalogLinkOfTheVtocIsALinkLikeAnyOther) {
  // Off the disk, or 0/0: no catalog sector is read, and the fifteen
  // catalog sectors of track 17, still marked in use, belong to nothing.
  std::vector<std::string> unused;
  for (std::uint8_t s = 1; s <= 15; ++s)
    unused.push_back(at({17, s}) + "marked in use but not used\n");
  std::vector<std::string> far{
      "catalog: link to track 17 sector 16 is outside the disk\n"};
  far.insert(far.end(), unused.begin(), unused.end());
  TestImage image;
  image.vtoc()[2] = 16;
  expect_check(image, far);
  image.vtoc()[1] = 0;
  image.vtoc()[2] = 0;
  expect_check(image, unused);
}

TEST_F(CheckTest, EveryClaimAfterTheFirstHasItsLine) {
  // One list sector whose 122 pairs all name the same sector, shared by
  // two files: that sector has 2 x 122 claims, 243 lines after the first,
  // and the list sector has one line.
  TestImage image;
  const TrackSector list = image.take_sector();
  const TrackSector a = image.take_sector();
  image.write_list(list, {0, 0}, std::vector<TrackSector>(122, a));
  image.add_entry("MANY", 0x00, list, 123);
  image.add_entry("MORE", 0x00, list, 123);
  std::vector<std::string> lines;
  for (int i = 0; i < 121; ++i)
    lines.push_back(at(a) + "used by \"MANY\" and by \"MANY\"\n");
  for (int i = 0; i < 122; ++i)
    lines.push_back(at(a) + "used by \"MANY\" and by \"MORE\"\n");
  lines.push_back(at(list) + "used by \"MANY\" and by \"MORE\"\n");
  expect_check(image, lines);
}

// A report that cannot be written is a failure, not a verdict: with or
// without findings the run ends with status 28.
TEST_F(CheckTest, ReportThatCannotBeWrittenEndsWithStatus28) {
  RunOptions full_stdout;
  full_stdout.stdout_path = "/dev/full";
  TestImage image;
  save(image, "sound.dsk");
  image.set_free(20, 3, false);  // marked in use but not used
  save(image, "damaged.dsk");
  for (const char* name : {"sound.dsk", "damaged.dsk"}) {
    expect_run(run({"check", name}, full_stdout), 28, "",
               "stdout: No space left on device\n");
  }
  expect_run(run({"check", "damaged.dsk"}), 37,
             "track 20 sector 3: marked in use but not used\n"
             "1 problem found.\n",
             "");
}

}  // namespace
}  // namespace dfy::test
