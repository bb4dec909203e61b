// out -l: the records of a random-access text file as CSV lines, and its
// refusals.
#include <string>
#include <vector>

#include "support/dfy_test.h"

namespace dfy::test {
namespace {

using OutRecordsTest = DfyTest;

const std::string refused =
    "Record length must be from 1 to 32767, for a type T file.\n";

// A text file of `lists` chained lists, whose data sectors are given by
// their place in the file (pair index over all lists) and content.
struct SparseSector {
  std::size_t place;
  Bytes content;
};

TrackSector add_sparse_text(TestImage& image, std::string_view name,
                            std::size_t lists,
                            const std::vector<SparseSector>& sectors) {
  std::vector<TrackSector> list_at;
  for (std::size_t l = 0; l < lists; ++l)
    list_at.push_back(image.take_sector());
  std::vector<std::vector<TrackSector>> pairs(lists);
  for (const SparseSector& s : sectors) {
    const TrackSector at = image.take_sector();
    image.poke(at.track, at.sector, 0, s.content);
    std::vector<TrackSector>& list = pairs[s.place / 122];
    list.resize(std::max(list.size(), s.place % 122 + 1), {0, 0});
    list[s.place % 122] = at;
  }
  for (std::size_t l = 0; l < lists; ++l) {
    image.write_list(list_at[l], l + 1 < lists ? list_at[l + 1] : TrackSector{},
                     pairs[l], static_cast<std::uint16_t>(122 * l));
  }
  image.add_entry(name, 0x00, list_at[0],
                  static_cast<std::uint16_t>(lists + sectors.size()));
  return list_at[0];
}

// OPEN TREE,L128 then WRITE TREE,R2000 and PRINT "HELLO FROM TREE 1":
// record 2000 starts at byte 256,000, the first byte of the file's 1000th
// sector, pair 24 of its ninth list; every sector before it is a hole.
TEST_F(OutRecordsTest, OneRecordFarIntoTheFile) {
  TestImage image;
  add_sparse_text(image, "TREE", 9, {{1000, dos_text("HELLO FROM TREE 1\n")}});
  save(image);
  expect_run(run({"out", "-l", "128", "disk.dsk", "TREE"}), 0,
             "2000,HELLO FROM TREE 1\n", "");
  expect_run(run({"out", "-l", "128", "disk.dsk", "TREE", "tree.csv"}), 0, "",
             "");
  EXPECT_EQ(file("tree.csv"), bytes_of("2000,HELLO FROM TREE 1\n"));
}

// Records of 100 bytes over data sectors and holes: a record that spans
// two sectors, one that runs into a hole, records of zeros, and the last
// record of the file, which the file's end cuts short.
TEST_F(OutRecordsTest, RecordsAcrossSectorsAndHoles) {
  TestImage image;
  auto put_at = [](Bytes& sector, std::size_t offset, const Bytes& bytes) {
    std::copy(bytes.begin(), bytes.end(), sector.begin() + offset);
  };
  // Record 2 (bytes 200-299) is 60 S's and a return: 56 bytes in the
  // first sector, 5 in the second.
  const Bytes spans = dos_text(std::string(60, 'S') + "\n");
  Bytes place0(256, 0);
  put_at(place0, 0, dos_text("ZERO\n"));
  put_at(place0, 200, Bytes(spans.begin(), spans.begin() + 56));
  Bytes place1(256, 0);
  put_at(place1, 0, Bytes(spans.begin() + 56, spans.end()));
  put_at(place1, 144, dos_text("FOUR\n"));  // record 4, bytes 400-499
  put_at(place1, 244, dos_text("FIVE"));    // record 5, then a hole
  // Record 312 (bytes 31,200-31,299) in the last place of the list
  // (bytes 30,976-31,231): the file ends 32 bytes into it.
  Bytes place121(256, 0);
  put_at(place121, 224, dos_text("END\n"));
  add_sparse_text(image, "SPARSE", 1,
                  {{0, place0}, {1, place1}, {121, place121}});
  save(image);
  expect_run(
      run({"out", "-l", "100", "disk.dsk", "SPARSE"}), 0,
      "0,ZERO\n2," + std::string(60, 'S') + "\n4,FOUR\n5,FIVE\n312,END\n", "");
  // Records of 31,000 bytes: the second is the file's last 232 bytes; its
  // text is empty (it starts with 0x00), but it holds "END".
  expect_run(run({"out", "-l", "31000", "disk.dsk", "SPARSE"}), 0,
             "0,ZERO\n1,\n", "");
}

// Fields split at carriage returns, an empty last field dropped, quotes
// where a field holds a comma, a quote or a line end.
TEST_F(OutRecordsTest, FieldsAreWrittenAsCsv) {
  struct FieldCase {
    Bytes record;
    std::string line;
  };
  const std::vector<FieldCase> cases{
      {dos_text("NAME\nSMITH, JO\nSAY \"HI\"\n42\n"),
       "0,NAME,\"SMITH, JO\",\"SAY \"\"HI\"\"\",42\n"},
      // No carriage return: the whole text is one field.
      {dos_text("NO RETURN"), "0,NO RETURN\n"},
      // Empty fields between returns stay; only the last one goes.
      {dos_text("\n\nX\n"), "0,,,X\n"},
      {dos_text("\n"), "0,\n"},
      // A line feed inside a field is quoted; bit 7 is cleared.
      {{0xC1, 0x8A, 0x42, 0x8D}, "0,\"A\nB\"\n"},
      // Bytes after the first 0x00 make the record count, not its fields.
      {{0x00, 0xC1}, "0,\n"},
      {{0xC1, 0x00, 0xC2, 0x8D}, "0,A\n"},
  };
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(c.line);
    TestImage image;
    add_sparse_text(image, "FIELDS", 1, {{0, c.record}});
    save(image);
    expect_run(run({"out", "-l", "64", "disk.dsk", "FIELDS"}), 0, c.line, "");
  }
}

// The shortest and longest record lengths.
TEST_F(OutRecordsTest, RecordLengthsOfOneAndOfTheMost) {
  TestImage image;
  add_sparse_text(image, "BYTES", 1, {{0, {0xC1, 0x00, 0x8D, 0xC2}}});
  save(image);
  expect_run(run({"out", "-l", "1", "disk.dsk", "BYTES"}), 0, "0,A\n2,\n3,B\n",
             "");
  expect_run(run({"out", "-l", "32767", "disk.dsk", "BYTES"}), 0, "0,A\n", "");
  expect_run(run({"out", "-l", "00016", "disk.dsk", "BYTES"}), 0, "0,A\n", "");
}

// A file without a record that holds data gives no line at all.
TEST_F(OutRecordsTest, NoRecordsGiveAnEmptyOutput) {
  TestImage image;
  add_sparse_text(image, "ZEROS", 2, {{5, Bytes(256, 0)}});
  image.add_entry("NOLIST", 0x00, {0, 0}, 0);
  add_sparse_text(image, "HOLES", 3, {});
  save(image);
  for (const char* name : {"ZEROS", "NOLIST", "HOLES"}) {
    expect_run(run({"out", "-l", "128", "disk.dsk", name, "out.csv"}), 0, "",
               "");
    EXPECT_EQ(file("out.csv"), Bytes{}) << name;
  }
}

TEST_F(OutRecordsTest, Refusals) {
  TestImage image;
  add_sparse_text(image, "TEXT", 1, {{0, dos_text("A\n")}});
  image.add_file("PROG", 0x02, {0x05, 0x00});
  image.add_file("CODE", 0x84, binary_content(0x300, {1}));
  save(image);
  const std::string usage = run({"out"}).err;
  struct RefusalCase {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  const std::vector<RefusalCase> cases{
      // The record length is checked before the image is opened.
      {{"out", "-l", "0", "missing.dsk", "TEXT"}, 43, refused},
      {{"out", "-l", "32768", "missing.dsk", "TEXT"}, 43, refused},
      {{"out", "-l", "99999999999", "missing.dsk", "TEXT"}, 43, refused},
      {{"out", "-l", "-5", "missing.dsk", "TEXT"}, 43, refused},
      {{"out", "-l", "+5", "missing.dsk", "TEXT"}, 43, refused},
      {{"out", "-l", " 5", "missing.dsk", "TEXT"}, 43, refused},
      {{"out", "-l", "5x", "missing.dsk", "TEXT"}, 43, refused},
      {{"out", "-l", "0x10", "missing.dsk", "TEXT"}, 43, refused},
      {{"out", "-l", "", "missing.dsk", "TEXT"}, 43, refused},
      // A file of another type, found first.
      {{"out", "-l", "10", "disk.dsk", "PROG", "out.csv"}, 43, refused},
      {{"out", "-l", "10", "disk.dsk", "CODE"}, 43, refused},
      {{"out", "-l", "10", "disk.dsk", "MISSING", "out.csv"},
       6,
       "File not found.\n"},
      // Two of -r, -l and -p, in any order, or too few arguments.
      {{"out", "-l", "10", "-r", "disk.dsk", "TEXT"}, 19, usage},
      {{"out", "-r", "-l", "10", "disk.dsk", "TEXT"}, 19, usage},
      {{"out", "-p", "-l", "10", "disk.dsk", "TEXT"}, 19, usage},
      {{"out", "-l", "-p", "disk.dsk", "TEXT"}, 19, usage},
      {{"out", "-l", "10", "disk.dsk"}, 19, usage},
      {{"out", "-l", "10", "disk.dsk", "TEXT", "a", "b"}, 19, usage},
  };
  for (const RefusalCase& c : cases) {
    expect_run(run(c.args), c.status, "", c.err);
  }
  EXPECT_FALSE(std::filesystem::exists(path("out.csv")));
  EXPECT_EQ(file("disk.dsk"), image.bytes);
}

TEST_F(OutRecordsTest, WriteFailureIsNotReportedAsSuccess) {
  TestImage image;
  add_sparse_text(image, "TEXT", 1, {{0, dos_text("A\n")}});
  save(image);
  expect_run(run({"out", "-l", "8", "disk.dsk", "TEXT", "/dev/full"}), 28, "",
             "/dev/full: No space left on device\n");
  RunOptions full_stdout;
  full_stdout.stdout_path = "/dev/full";
  expect_run(run({"out", "-l", "8", "disk.dsk", "TEXT"}, full_stdout), 28, "",
             "stdout: No space left on device\n");
}

}  // namespace
}  // namespace dfy::test
