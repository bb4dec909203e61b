// unpack of a disk with damaged files: each file that cannot be read whole
// is written raw up to the damage, named on standard error and marked in
// the manifest; every other file comes out as before, the run ends with
// status 37 and the folder stays. pack then builds a disk from the folder.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/dfy_test.h"

namespace dfy::test {
namespace {

namespace fs = std::filesystem;

using UnpackDamagedTest = DfyTest;

std::string text_of(const Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// Flips a bit in the middle of the data field of (track, sector) of a
// nibble image, so that the sector fails its checksum.
void damage_sector(Bytes& file, const FormatRow* format, int track,
                   int sector) {
  const std::size_t field = data_field_position(file, format, track, sector);
  flip_bit(file, format, format == &nib_row ? field + 100 : field + 100 * 8 + 3,
           3);
}

struct DamageCase {
  const char* what;
  const char* image_name;
  // Places the damaged file BAD between FIRST and LAST and returns the
  // data `out -r` reads of it before the damage.
  std::function<Bytes(TestImage&)> place;
  // Damages the saved image file, for damage that lies in the encoding.
  std::function<void(Bytes&)> spoil;
  std::string finding;
};

// A data sector whose 256 bytes all hold `fill`.
TrackSector filled_sector(TestImage& image, std::uint8_t fill) {
  const TrackSector ts = image.take_sector();
  const Bytes bytes(256, fill);
  image.poke(ts.track, ts.sector, 0, bytes);
  return ts;
}

TEST_F(UnpackDamagedTest, DamagedFilesComeOutRawUpToTheDamage) {
  // Where the BAD file of the unreadable case has its second data sector.
  static TrackSector unreadable{};
  const std::vector<DamageCase> cases{
      {"a list link outside the disk", "disk.dsk",
       [](TestImage& image) {
         // A text file's raw form keeps holes, so the walk reaches the
         // link after the list's last pair.
         const TrackSector list = image.take_sector();
         const TrackSector a = filled_sector(image, 0xC1);
         const TrackSector b = filled_sector(image, 0xC2);
         image.write_list(list, {40, 1}, {a, b});
         image.add_entry("BAD", 0x00, list, 3);
         Bytes raw(122 * 256, 0);
         std::fill(raw.begin(), raw.begin() + 256, 0xC1);
         std::fill(raw.begin() + 256, raw.begin() + 512, 0xC2);
         return raw;
       },
       nullptr, "list link to track 40 sector 1 is outside the disk"},
      {"a list that names itself as the next", "disk.dsk",
       [](TestImage& image) {
         const TrackSector list = image.take_sector();
         const TrackSector data = filled_sector(image, 0x77);
         image.write_list(list, list, std::vector<TrackSector>(122, data));
         image.add_entry("BAD", 0x04, list, 2);
         return Bytes(122 * 256, 0x77);
       },
       nullptr, "track/sector lists do not end"},
      {"a data pair outside the disk", "disk.dsk",
       [](TestImage& image) {
         const TrackSector list = image.take_sector();
         const TrackSector data = filled_sector(image, 0x11);
         image.write_list(list, {0, 0}, {data, {3, 16}, data});
         image.add_entry("BAD", 0x06, list, 3);
         return Bytes(256, 0x11);
       },
       nullptr, "data pair track 3 sector 16 is outside the disk"},
      {"an unreadable sector of a NIB image", "disk.nib",
       [](TestImage& image) {
         const TrackSector list = image.take_sector();
         const TrackSector a = filled_sector(image, 0x42);
         unreadable = filled_sector(image, 0x43);
         image.write_list(list, {0, 0}, {a, unreadable});
         image.add_entry("BAD", 0x08, list, 3);
         return Bytes(256, 0x42);
       },
       [](Bytes& file) {
         damage_sector(file, &nib_row, unreadable.track, unreadable.sector);
       },
       ""},
  };
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(path("out"));
    fs::remove_all(path("again"));
    fs::remove(path("packed.dsk"));
    TestImage image;
    image.add_file("FIRST", 0x00, dos_text("FIRST\n"));
    const Bytes raw = c.place(image);
    image.add_file("LAST", 0x04, binary_content(0x300, {0x60}));
    const std::string finding =
        c.spoil ? "track " + std::to_string(unreadable.track) + " sector " +
                      std::to_string(unreadable.sector) + ": cannot be read"
                : c.finding;
    if (c.spoil) {
      save(image, c.image_name, &nib_row);
      Bytes file_bytes = file(c.image_name);
      c.spoil(file_bytes);
      put(c.image_name, file_bytes);
    } else {
      save(image, c.image_name);
    }
    const Bytes before = file(c.image_name);
    expect_run(run({"unpack", c.image_name, "out"}), 37, "",
               "\"BAD\": " + finding + "\n");
    EXPECT_EQ(file(c.image_name), before);
    EXPECT_EQ(text_of(file("out/FIRST.txt")), "FIRST\n");
    EXPECT_EQ(file("out/BAD.raw"), raw);
    EXPECT_EQ(file("out/LAST.bin"), Bytes{0x60});
    const std::string manifest = text_of(file("out/disk.json"));
    EXPECT_NE(manifest.find("\"form\": \"raw\", \"file\": \"BAD.raw\", "
                            "\"damaged\": \"" +
                            finding + "\"}"),
              std::string::npos)
        << manifest;

    // pack stores the damaged file's data raw; the new disk reads whole.
    expect_run(run({"pack", "out", "packed.dsk"}), 0, "", "");
    expect_run(run({"check", "packed.dsk"}), 0, "No problems found.\n", "");
    expect_run(run({"out", "-r", "packed.dsk", "BAD", "bad.raw"}), 0, "", "");
    const Bytes packed_raw = file("bad.raw");
    ASSERT_GE(packed_raw.size(), raw.size());
    EXPECT_TRUE(std::equal(raw.begin(), raw.end(), packed_raw.begin()));
    expect_run(run({"unpack", "packed.dsk", "again"}), 0, "", "");
    EXPECT_EQ(file("again/FIRST.txt"), file("out/FIRST.txt"));
    EXPECT_EQ(file("again/LAST.bin"), file("out/LAST.bin"));
  }
}

// Every damaged file gets its line, in catalog order, and the run still
// ends with 37; a damaged catalog ends the run before anything is made.
TEST_F(UnpackDamagedTest, EachDamagedFileIsNamedAndADamagedCatalogEndsTheRun) {
  TestImage image;
  const TrackSector one = image.take_sector();
  image.write_list(one, {35, 0}, {});
  image.add_entry("ONE", 0x00, one, 1);
  image.add_file("GOOD", 0x00, dos_text("GOOD\n"));
  image.add_entry("TWO", 0x04, {0, 16}, 1);
  save(image);
  expect_run(run({"unpack", "disk.dsk", "out"}), 37, "",
             "\"ONE\": list link to track 35 sector 0 is outside the disk\n"
             "\"TWO\": list link to track 0 sector 16 is outside the disk\n");
  EXPECT_EQ(text_of(file("out/GOOD.txt")), "GOOD\n");
  // TWO's list lies outside the disk: nothing to write, the entry is kept
  // as it is.
  EXPECT_FALSE(fs::exists(path("out/TWO.raw")));
  std::string blanks;
  for (int i = 0; i < 27; ++i)
    blanks += "a0";
  EXPECT_NE(text_of(file("out/disk.json"))
                .find("{\"name\": \"TWO\", \"entry\": \"001004d4d7cf" + blanks +
                      "0100\", \"damaged\": \"list link to track 0 sector "
                      "16 is outside the disk\"}"),
            std::string::npos);

  image.poke(17, 15, 1, {17, 15});  // the catalog links to itself
  save(image, "loop.dsk");
  expect_run(run({"unpack", "loop.dsk", "gone"}), 2, "",
             "\n***Corrupted directory\n\n");
  EXPECT_FALSE(fs::exists(path("gone")));
}

// A manifest's "damaged" is only for the reader: pack ignores it, but
// it must be a string.
TEST_F(UnpackDamagedTest, PackIgnoresTheDamagedKey) {
  fs::create_directory(path("src"));
  put("src/a.raw", {1, 2, 3});
  put("src/disk.json",
      bytes_of("{\"files\": [{\"name\": \"A\", \"type\": \"B\", \"form\": "
               "\"raw\", \"file\": \"a.raw\", \"damaged\": \"anything\"}]}"));
  expect_run(run({"pack", "src", "new.dsk"}), 0, "", "");
  expect_run(run({"out", "-r", "new.dsk", "A", "a.got"}), 0, "", "");
  Bytes expected{1, 2, 3};
  expected.resize(256, 0);
  EXPECT_EQ(file("a.got"), expected);
  put("src/disk.json",
      bytes_of("{\"files\": [{\"name\": \"A\", \"type\": \"B\", \"form\": "
               "\"raw\", \"file\": \"a.raw\", \"damaged\": true}]}"));
  expect_run(run({"pack", "src", "bad.dsk"}), 41, "",
             "src/disk.json: file 1 (\"A\"): \"damaged\" must be a string\n");
}

}  // namespace
}  // namespace dfy::test
