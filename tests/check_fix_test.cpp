// check --fix: a disk whose only findings are the free-sector map's gets
// its map rewritten from the sectors' owners, in one write of the VTOC; any
// other finding leaves the disk as it is.
#include <functional>
#include <string>
#include <vector>

#include "support/dfy_test.h"

namespace dfy::test {
namespace {

using CheckFixTest = DfyTest;

const std::string mended = "Mended the free-sector map.\n";
const std::string not_mended =
    "Not mended: only free-sector map findings can be mended.\n";

// A clean disk of three files, the third on two lists.
TestImage clean_disk() {
  TestImage image;
  image.add_file("HELLO", 0x00, dos_text("HELLO\n"));
  image.add_file("CODE", 0x04, binary_content(0x300, Bytes(600, 0x60)));
  image.add_file("BIG", 0x00, dos_text(std::string(123 * 256, 'B')));
  return image;
}

struct MapDamage {
  const char* what;
  std::function<void(TestImage&)> spoil;
  std::string report;
};

// Each map finding, alone and together: the mend gives back the clean
// disk byte for byte, and check then finds nothing.
TEST_F(CheckFixTest, MapFindingsAreMendedToTheCleanDisk) {
  const std::vector<MapDamage> damages{
      {"a file's sector marked free",
       [](TestImage& image) { image.set_free(18, 15, true); },
       "track 18 sector 15: in use by \"HELLO\" but marked free\n"
       "1 problem found.\n"},
      {"a sector nothing owns marked in use",
       [](TestImage& image) { image.set_free(30, 2, false); },
       "track 30 sector 2: marked in use but not used\n1 problem found.\n"},
      {"a catalog sector and the VTOC marked free",
       [](TestImage& image) {
         image.set_free(17, 0, true);
         image.set_free(17, 9, true);
       },
       "track 17 sector 0: in use by the VTOC but marked free\n"
       "track 17 sector 9: in use by the catalog but marked free\n"
       "2 problems found.\n"},
      {"both kinds on several tracks",
       [](TestImage& image) {
         image.set_free(18, 13, true);
         image.set_free(3, 0, false);
         image.set_free(34, 15, false);
       },
       "track 3 sector 0: marked in use but not used\n"
       "track 18 sector 13: in use by \"CODE\" but marked free\n"
       "track 34 sector 15: marked in use but not used\n"
       "3 problems found.\n"},
  };
  const TestImage clean = clean_disk();
  for (const MapDamage& damage : damages) {
    SCOPED_TRACE(damage.what);
    TestImage image = clean;
    damage.spoil(image);
    save(image);
    expect_run(run({"check", "disk.dsk"}), 37, damage.report, "");
    expect_run(run({"check", "--fix", "disk.dsk"}), 0, damage.report + mended,
               "");
    EXPECT_EQ(file("disk.dsk"), clean.bytes);
    expect_run(run({"check", "disk.dsk"}), 0, "No problems found.\n", "");
  }
}

// Tracks 0-2 (DOS) keep the bits of sectors that nothing owns, in use or
// free; every other track is set by owner, the catalog track too (a
// catalog of fewer sectors than the track holds).
TEST_F(CheckFixTest, BootTracksKeepTheirBits) {
  TestImage image = clean_disk();
  image.poke(17, 3, 1, {0, 0});  // the catalog ends at 17/3
  image.set_free(1, 3, true);
  image.set_free(2, 5, true);
  image.set_free(33, 7, false);
  // A file on track 1 marked free: a file's sector is in use anywhere.
  image.poke(1, 8, 0, {0xC1, 0x8D});
  image.write_list({1, 9}, {0, 0}, {{1, 8}});
  image.add_entry("LOW", 0x00, {1, 9}, 2);
  image.set_free(1, 8, true);
  image.set_free(1, 9, true);
  save(image);
  TestImage expected = image;
  expected.set_free(33, 7, true);
  expected.set_free(1, 8, false);
  expected.set_free(1, 9, false);
  expected.set_free(17, 1, true);
  expected.set_free(17, 2, true);
  const std::string report =
      "track 1 sector 8: in use by \"LOW\" but marked free\n"
      "track 1 sector 9: in use by \"LOW\" but marked free\n"
      "track 17 sector 1: marked in use but not used\n"
      "track 17 sector 2: marked in use but not used\n"
      "track 33 sector 7: marked in use but not used\n"
      "5 problems found.\n";
  expect_run(run({"check", "--fix", "disk.dsk"}), 0, report + mended, "");
  EXPECT_EQ(file("disk.dsk"), expected.bytes);
  expect_run(run({"check", "disk.dsk"}), 0, "No problems found.\n", "");
}

// Any other finding, alone or beside map findings: the report, the line
// that says why, status 37, and the disk as it was. No finding: the
// report alone, status 0, nothing written.
TEST_F(CheckFixTest, OtherFindingsLeaveTheDiskAlone) {
  const std::vector<MapDamage> damages{
      {"a list link outside the disk",
       [](TestImage& image) {
         image.poke(18, 15, 1, {40, 0});
       },
       "\"HELLO\": list link to track 40 sector 0 is outside the disk\n"
       "1 problem found.\n"},
      {"a wrong sector count",
       [](TestImage& image) { image.poke(17, 15, 11 + 33, {9}); },
       "\"HELLO\": catalog says 9 sectors, the file has 2\n"
       "1 problem found.\n"},
      {"a sector used twice, and a map finding",
       [](TestImage& image) {
         // HELLO names CODE's first data sector as its second, and its
         // count says so.
         image.poke(18, 15, 14, {18, 12});
         image.poke(17, 15, 11 + 33, {3});
         image.set_free(30, 2, false);
       },
       "track 18 sector 12: used by \"HELLO\" and by \"CODE\"\n"
       "track 30 sector 2: marked in use but not used\n"
       "2 problems found.\n"},
  };
  const TestImage clean = clean_disk();
  for (const MapDamage& damage : damages) {
    SCOPED_TRACE(damage.what);
    TestImage image = clean;
    damage.spoil(image);
    save(image);
    expect_run(run({"check", "disk.dsk"}), 37, damage.report, "");
    expect_run(run({"check", "--fix", "disk.dsk"}), 37,
               damage.report + not_mended, "");
    EXPECT_EQ(file("disk.dsk"), image.bytes);
  }
  // An image of the wrong length is a finding of its own.
  Bytes longer = clean.bytes;
  longer.push_back(0);
  put("long.dsk", longer);
  expect_run(run({"check", "--fix", "long.dsk"}), 37,
             "image: 143361 bytes, not 143360\n1 problem found.\n" + not_mended,
             "");
  EXPECT_EQ(file("long.dsk"), longer);

  save(clean);
  expect_run(run({"check", "--fix", "disk.dsk"}), 0, "No problems found.\n",
             "");
  EXPECT_EQ(file("disk.dsk"), clean.bytes);
  // --fix takes one image; with more, or none, it is no option but an
  // image name, as -j of dir is.
  expect_run(run({"check", "--fix", "disk.dsk", "disk.dsk"}), 35, "",
             "usage: dfy check <dsk_image>\n");
  expect_run(run({"check", "--fix"}), 26, "",
             "--fix: No such file or directory\n");
}

// A nibble image is mended in place, in its own format.
TEST_F(CheckFixTest, NibbleImagesAreMendedInTheirFormat) {
  TestImage image = clean_disk();
  image.set_free(18, 15, true);
  for (const FormatRow* format : {&nib_row, &woz2_row}) {
    SCOPED_TRACE(format_name(format));
    const std::string name = std::string("disk") + format_extension(format);
    save(image, name, format);
    ASSERT_EQ(run({"check", "--fix", name}).status, 0);
    EXPECT_EQ(dos_order_of(path(name)), clean_disk().bytes);
    EXPECT_EQ(image_format_of(file(name), path(name)), format);
  }
}

}  // namespace
}  // namespace dfy::test
