// Every command on every image format: the same run on a DOS-order disk
// and on the same disk saved as ProDOS order, 2IMG, NIB, WOZ 1 and WOZ 2
// gives the same output and host files, and leaves a file that is exactly
// the disk the DOS-order run left, saved in the format again (data fields
// rewritten in place, a WOZ file's CRC updated). Then damaged nibble
// sectors, what check reports of them, and the images that are refused.
#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/dfy_test.h"
#include "support/packed_files.h"

namespace dfy::test {
namespace {

std::string text_of(const Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// The test disk: a text file over three sectors, a binary file, a raw
// shape table and a locked text file.
struct TestDisk {
  TestImage image;
  PlacedFile readme;
  PlacedFile code;
  PlacedFile shapes;
  PlacedFile kept;
};

TestDisk test_disk() {
  TestDisk d;
  std::string readme;
  for (int i = 0; i < 40; ++i)
    readme += "LINE " + std::to_string(i) + " OF THE README FILE\n";
  d.readme = d.image.add_file("README", 0x00, dos_text(readme));
  Bytes code;
  for (int i = 0; i < 300; ++i)
    code.push_back(static_cast<std::uint8_t>(i * 7));
  d.code = d.image.add_file("CODE", 0x04, binary_content(0x0803, code));
  d.shapes = d.image.add_file("SHAPES", 0x08, Bytes(700, 0x5A));
  d.kept = d.image.add_file("KEPT", 0x80, dos_text("LOCKED\n"));
  return d;
}

// The disk as the program's own writer saves it in `format`.
Bytes saved_as(const Bytes& dos_order, const FormatRow* format,
               const std::filesystem::path& scratch) {
  TestImage image;
  image.bytes = dos_order;
  image.save(scratch, format);
  return read_file(scratch);
}

struct Step {
  std::vector<std::string> args;  // "IMG" is the image, "@x" a host file
  std::string stdin_data;
  int status;  // of both runs
};

const std::vector<Step>& script() {
  static const std::vector<Step> steps{
      {{"dir", "IMG"}, "", 0},
      {{"out", "IMG", "README"}, "", 0},
      {{"out", "IMG", "CODE", "@code.bin"}, "", 0},
      {{"out", "-r", "IMG", "SHAPES", "@shapes.raw"}, "", 0},
      {{"out", "IMG", "MISSING"}, "", 6},
      {{"in", "t", "IMG", "NOTES"}, "FIRST LINE\nSECOND LINE\n", 0},
      {{"in", "b.300", "IMG", "BLOB", "@blob.src"}, "", 0},
      {{"in", "-r", "t", "IMG", "SPARSE", "@sparse.src"}, "", 0},
      {{"in", "t", "IMG", "LONG", "@long.src"}, "", 0},
      {{"in", "t", "IMG", "NOTES"}, "AGAIN\n", 14},
      {{"del", "IMG", "README"}, "", 0},
      {{"del", "IMG", "README"}, "", 4},
      {{"dir", "IMG"}, "", 0},
      {{"out", "IMG", "NOTES"}, "", 0},
      {{"out", "IMG", "BLOB", "@blob.out"}, "", 0},
      {{"out", "-r", "IMG", "SPARSE", "@sparse.out"}, "", 0},
      {{"out", "IMG", "LONG", "@long.out"}, "", 0},
      {{"lock", "IMG", "NOTES"}, "", 0},
      {{"ren", "IMG", "NOTES", "LOCKED NOTES"}, "", 36},
      {{"in", "-f", "t", "IMG", "NOTES"}, "LOCKED\n", 36},
      {{"lock", "IMG", "MISSING"}, "", 34},
      {{"dir", "IMG"}, "", 0},
      {{"unlock", "IMG", "NOTES"}, "", 0},
      {{"in", "-f", "t", "IMG", "NOTES"}, "REPLACED\nAND LONGER\n", 0},
      {{"in", "-f", "-r", "b", "IMG", "BLOB", "@long.src"}, "", 0},
      {{"out", "IMG", "NOTES"}, "", 0},
      {{"vol", "IMG", "7"}, "", 0},
      {{"vol", "IMG"}, "", 0},
      {{"vol", "IMG", "255"}, "", 42},
      {{"unlock", "IMG", "KEPT"}, "", 0},
      {{"unlock", "IMG", "MISSING"}, "", 34},
      {{"ren", "IMG", "NOTES", "OPEN NOTES"}, "", 0},
      {{"ren", "IMG", "BLOB", "CODE"}, "", 14},
      {{"ren", "IMG", "MISSING", "ANY"}, "", 34},
      {{"dir", "-j", "IMG"}, "", 0},
      {{"in", "a", "IMG", "PROG"}, "20 GOTO 10\n10 PRINT \"HELLO\";\n", 0},
      {{"in", "a", "IMG", "BAD"}, "10 PRINT\nPRINT\n", 33},
      {{"in", "i", "IMG", "IPROG"}, "10 PRINT \"HELLO\"\n20 GOTO 10\n", 0},
      {{"in", "i", "IMG", "IBAD"}, "40000 END\n", 33},
      {{"out", "IMG", "PROG"}, "", 0},
      {{"out", "IMG", "IPROG"}, "", 0},
      {{"del", "IMG", "LONG"}, "", 0},
      {{"check", "IMG"}, "", 0},
      {{"dir", "-j", "IMG"}, "", 0},
      {{"dir", "IMG"}, "", 0},
  };
  return steps;
}

class ImageFormatTest : public DfyTest,
                        public ::testing::WithParamInterface<const FormatRow*> {
 protected:
  // Runs a step on `image`, host files named with `prefix`.
  RunResult run_step(const Step& step, const std::string& image,
                     const std::string& prefix) {
    std::vector<std::string> args;
    for (const std::string& a : step.args) {
      if (a == "IMG") {
        args.push_back(image);
      } else if (a[0] == '@') {
        args.push_back(prefix + a.substr(1));
      } else {
        args.push_back(a);
      }
    }
    return run(args, with_stdin(step.stdin_data));
  }

  std::string image_name() const {
    return std::string("f") + format_extension(GetParam());
  }
};

TEST_P(ImageFormatTest, EveryCommandRunsAsOnTheDosOrderDisk) {
  const FormatRow* format = GetParam();
  const TestDisk disk = test_disk();
  disk.image.save(path("d.dsk"));
  disk.image.save(path(image_name()), format);
  ASSERT_EQ(image_format_of(file(image_name()), image_name()), format);
  Bytes blob;
  for (int i = 0; i < 600; ++i)
    blob.push_back(static_cast<std::uint8_t>(i ^ 0x3C));
  Bytes sparse(256, 0);  // a hole, then a block with data
  sparse.insert(sparse.end(), 100, 0x41);
  for (const std::string prefix : {"d-", "f-"}) {
    put(prefix + "blob.src", blob);
    put(prefix + "sparse.src", sparse);
    put(prefix + "long.src", Bytes(130 * 256, 'L'));  // two lists
  }

  // dir -j names the image it lists and the format it read.
  const std::string listed = "\"image\":\"" + image_name() + "\"";
  const std::string read_as =
      std::string("\"format\":\"") + (format_extension(format) + 1) + "\"";
  const auto as_dos_order_run = [&](std::string out) {
    const std::size_t at = out.find(listed);
    if (at != std::string::npos) {
      out.replace(at, listed.size(), "\"image\":\"d.dsk\"");
      const std::size_t format_at = out.find(read_as);
      EXPECT_NE(format_at, std::string::npos) << out;
      if (format_at != std::string::npos) {
        out.replace(format_at, read_as.size(), "\"format\":\"dsk\"");
      }
    }
    return out;
  };
  for (const Step& step : script()) {
    SCOPED_TRACE(command_line(step.args));
    const RunResult want = run_step(step, "d.dsk", "d-");
    const RunResult got = run_step(step, image_name(), "f-");
    EXPECT_EQ(want.status, step.status);
    EXPECT_EQ(got.status, want.status);
    EXPECT_EQ(as_dos_order_run(got.out), want.out);
    EXPECT_EQ(got.err, want.err);
    for (const std::string& a : step.args) {
      if (a[0] == '@') {
        EXPECT_EQ(file("f-" + a.substr(1)), file("d-" + a.substr(1)));
      }
    }
    const Bytes now = file(image_name());
    EXPECT_EQ(decode_image(now, format), file("d.dsk"));
    EXPECT_EQ(now, saved_as(file("d.dsk"), format, path("expected")));
  }
  // The script wrote to the disk and read back what it wrote.
  EXPECT_NE(file("d.dsk"), disk.image.bytes);
  EXPECT_EQ(text_of(file("f-blob.out")), text_of(blob));
}

// The same script on the file of the format and on its gzip stream: the
// same output, and after every step the gzip file holds exactly the file
// the step left; a step that leaves the file as it was writes nothing.
TEST_P(ImageFormatTest, EveryCommandRunsOnTheGzipFileAsOnTheFile) {
  const FormatRow* format = GetParam();
  const std::string plain = image_name();
  const std::string packed = "g" + plain + ".gz";
  test_disk().image.save(path(plain), format);
  put(packed, gzip(file(plain)));
  Bytes blob(600, 0x3C);
  for (const std::string prefix : {"d-", "f-"}) {
    put(prefix + "blob.src", blob);
    put(prefix + "sparse.src", Bytes(356, 0x41));
    put(prefix + "long.src", Bytes(130 * 256, 'L'));
  }
  const auto as_plain_run = [&](std::string out) {
    const std::string listed = "\"image\":\"" + packed + "\"";
    const std::size_t at = out.find(listed);
    if (at != std::string::npos) {
      out.replace(at, listed.size(), "\"image\":\"" + plain + "\"");
      const std::string gz = "\"compression\":\"gzip\"";
      const std::size_t gz_at = out.find(gz);
      EXPECT_NE(gz_at, std::string::npos) << out;
      if (gz_at != std::string::npos) {
        out.replace(gz_at, gz.size(), "\"compression\":\"none\"");
      }
    }
    return out;
  };
  for (const Step& step : script()) {
    SCOPED_TRACE(command_line(step.args));
    const Bytes plain_before = file(plain);
    const Bytes packed_before = file(packed);
    const RunResult want = run_step(step, plain, "d-");
    const RunResult got = run_step(step, packed, "f-");
    EXPECT_EQ(got.status, want.status);
    EXPECT_EQ(as_plain_run(got.out), want.out);
    EXPECT_EQ(got.err, want.err);
    for (const std::string& a : step.args) {
      if (a[0] == '@') {
        EXPECT_EQ(file("f-" + a.substr(1)), file("d-" + a.substr(1)));
      }
    }
    EXPECT_EQ(gunzip(file(packed)), file(plain));
    if (file(plain) == plain_before) {
      EXPECT_EQ(file(packed), packed_before);
    }
  }
  // Only the two images and the host files are left: no new file of a
  // replacement stays behind.
  int images = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.find(".src") == std::string::npos &&
        name.find(".out") == std::string::npos &&
        name.find(".bin") == std::string::npos &&
        name.find(".raw") == std::string::npos) {
      ++images;
    }
  }
  EXPECT_EQ(images, 2);
}

TEST_P(ImageFormatTest, FailedWriteEndsTheRunAndChangesNothing) {
  // Every write of the catalog lies past the first 4,096 bytes, in every
  // format, and fails.
  test_disk().image.save(path(image_name()), GetParam());
  const Bytes before = file(image_name());
  RunOptions limited;
  limited.file_size_limit = 4096;
  expect_run(run({"del", image_name(), "CODE"}, limited), 30, "",
             image_name() + ": File too large\n");
  EXPECT_EQ(file(image_name()), before);
}

INSTANTIATE_TEST_SUITE_P(AllFormats, ImageFormatTest,
                         ::testing::ValuesIn(all_image_formats),
                         [](const auto& info) {
                           std::string name = format_name(info.param);
                           for (char& c : name) {
                             if (c == '-') c = '_';
                           }
                           return name;
                         });

class DamagedSectorTest : public ImageFormatTest {
 protected:
  // Saves the disk in the format with one bit flipped in the middle of
  // the data field of (track, sector); returns the file.
  Bytes save_damaged(const TestImage& image, TrackSector ts) {
    image.save(path(image_name()), GetParam());
    Bytes bytes = file(image_name());
    flip(bytes, ts);
    put(image_name(), bytes);
    return bytes;
  }
  void flip(Bytes& bytes, TrackSector ts) {
    const FormatRow* format = GetParam();
    const std::size_t field =
        data_field_position(bytes, format, ts.track, ts.sector);
    // 100 nibbles into the field: a byte for NIB, bits for WOZ.
    flip_bit(bytes, format,
             format == &nib_row ? field + 100 : field + 100 * 8 + 3, 3);
  }
  static std::string unreadable(TrackSector ts) {
    return "Unreadable sector: track " + std::to_string(ts.track) +
           ", sector " + std::to_string(ts.sector) + ".\n";
  }
};

TEST_P(DamagedSectorTest, OnlyTheCommandThatNeedsTheSectorFails) {
  TestDisk disk = test_disk();
  const TrackSector data = disk.readme.data[1];
  const Bytes damaged = save_damaged(disk.image, data);
  disk.image.save(path("d.dsk"));
  expect_run(run({"dir", image_name()}), 0, run({"dir", "d.dsk"}).out, "");
  expect_run(run({"out", image_name(), "CODE", "f-code.bin"}), 0, "", "");
  expect_run(run({"out", "d.dsk", "CODE", "d-code.bin"}), 0, "", "");
  EXPECT_EQ(file("f-code.bin"), file("d-code.bin"));
  // The first sector of README goes out before the second one fails.
  const RunResult out = run({"out", image_name(), "README"});
  EXPECT_EQ(out.status, 38);
  EXPECT_EQ(out.err, unreadable(data));
  EXPECT_EQ(out.out, run({"out", "d.dsk", "README"}).out.substr(0, 256));
  EXPECT_EQ(file(image_name()), damaged);
}

TEST_P(DamagedSectorTest, DamagedCatalogSectorStopsDir) {
  const TestImage image = test_disk().image;
  save_damaged(image, {17, 15});
  image.save(path("d.dsk"));
  const std::string listing = run({"dir", "d.dsk"}).out;
  const std::string header = listing.substr(0, listing.find("\n\n", 1) + 2);
  ASSERT_EQ(header, "\nDisk Volume 254, Free Blocks: 481\n\n");
  expect_run(run({"dir", image_name()}), 38, header,
             "Unreadable sector: track 17, sector 15.\n");
}

TEST_P(DamagedSectorTest, NothingIsWrittenAfterTheFailure) {
  // del marks the entry deleted, then cannot read the file's list: the
  // VTOC is not written. The file is the damaged disk with the entry's
  // first byte changed and its list track kept in byte 32, and nothing
  // else.
  TestDisk disk = test_disk();
  const TrackSector list = disk.readme.lists[0];
  save_damaged(disk.image, list);
  expect_run(run({"del", image_name(), "README"}), 38, "", unreadable(list));
  TestImage expected = disk.image;
  expected.bytes[disk.readme.entry_pos + 32] = list.track;
  expected.bytes[disk.readme.entry_pos] = 0xFF;
  Bytes want = saved_as(expected.bytes, GetParam(), path("expected"));
  flip(want, list);
  EXPECT_EQ(file(image_name()), want);

  // in claims the damaged sector for its first data sector: nothing at
  // all is written.
  TestImage blank;
  TestImage probe = blank;
  probe.take_sector();  // the list sector comes first
  const TrackSector first_data = probe.take_sector();
  const Bytes before = save_damaged(blank, first_data);
  expect_run(run({"in", "t", image_name(), "NEW"}, with_stdin("DATA\n")), 38,
             "", unreadable(first_data));
  EXPECT_EQ(file(image_name()), before);
}

// check reads on past a sector it cannot read: the sector gets its line
// first among its lines, stays owned by what pointed at it, and its bytes
// are not used, so no link or pair in it is followed and the counts of a
// file whose list it is are not compared.
TEST_P(DamagedSectorTest, CheckListsEverySectorItCannotRead) {
  using Line = std::pair<TrackSector, std::string>;
  struct Case {
    const char* what;
    // Changes the disk if it needs to, and gives the sectors to damage
    // and the finding lines the damaged disk reports, in any order.
    std::function<std::pair<std::vector<TrackSector>, std::vector<Line>>(
        TestDisk&)>
        prepare;
    // A line of the undamaged disk's report: no problem, or a finding the
    // damaged disk cannot show.
    const char* undamaged;
  };
  const auto cannot = [](TrackSector ts) { return Line{ts, "cannot be read"}; };
  const auto not_used = [](TrackSector ts) {
    return Line{ts, "marked in use but not used"};
  };
  // The catalog sectors after track 17 `sector` on the chain, down to 1.
  const auto catalog_after = [](int sector) {
    std::vector<TrackSector> rest;
    for (int s = sector - 1; s >= 1; --s)
      rest.push_back({17, static_cast<std::uint8_t>(s)});
    return rest;
  };
  const std::vector<Case> cases{
      {"a text file's data sector, never read but needed by out",
       [&](TestDisk& d) {
         return std::pair{std::vector{d.readme.data[1]},
                          std::vector{cannot(d.readme.data[1])}};
       },
       "No problems found.\n"},
      {"a sector with another finding: its own line comes first",
       [&](TestDisk& d) {
         const TrackSector ts = d.readme.data[2];
         d.image.set_free(ts.track, ts.sector, true);
         return std::pair{
             std::vector{ts},
             std::vector{cannot(ts),
                         Line{ts, "in use by \"README\" but marked free"}}};
       },
       "in use by \"README\" but marked free\n"},
      {"the first data sector, which holds a length too long",
       [&](TestDisk& d) {
         d.image.poke(d.code.data[0].track, d.code.data[0].sector, 2,
                      {0xFF, 0x7F});
         return std::pair{std::vector{d.code.data[0]},
                          std::vector{cannot(d.code.data[0])}};
       },
       "\"CODE\": length 32767 needs more than its 2 data sectors\n"},
      {"a list sector, of a file whose entry counts wrong",
       [&](TestDisk& d) {
         d.image.bytes[d.readme.entry_pos + 33] ^= 0x40;
         std::vector<Line> lines{cannot(d.readme.lists[0])};
         for (const TrackSector ts : d.readme.data)
           lines.push_back(not_used(ts));
         return std::pair{std::vector{d.readme.lists[0]}, lines};
       },
       "\"README\": catalog says 70 sectors, the file has 6\n"},
      {"a catalog sector",
       [&](TestDisk&) {
         std::vector<Line> lines{cannot({17, 14})};
         for (const TrackSector ts : catalog_after(14))
           lines.push_back(not_used(ts));
         return std::pair{std::vector<TrackSector>{{17, 14}}, lines};
       },
       "No problems found.\n"},
      {"the catalog sector that holds every entry: no file is examined",
       [&](TestDisk& d) {
         std::vector<Line> lines{cannot({17, 15})};
         for (const TrackSector ts : catalog_after(15))
           lines.push_back(not_used(ts));
         for (const PlacedFile* f : {&d.readme, &d.code, &d.shapes, &d.kept}) {
           for (const TrackSector ts : f->lists)
             lines.push_back(not_used(ts));
           for (const TrackSector ts : f->data)
             lines.push_back(not_used(ts));
         }
         return std::pair{std::vector<TrackSector>{{17, 15}}, lines};
       },
       "No problems found.\n"},
      {"three at once, in sector order",
       [&](TestDisk& d) {
         std::vector<Line> lines{cannot({17, 3}), cannot(d.readme.data[4]),
                                 cannot(d.code.lists[0])};
         for (const TrackSector ts : catalog_after(3))
           lines.push_back(not_used(ts));
         for (const TrackSector ts : d.code.data)
           lines.push_back(not_used(ts));
         return std::pair{std::vector<TrackSector>{
                              d.code.lists[0], {17, 3}, d.readme.data[4]},
                          lines};
       },
       "No problems found.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestDisk disk = test_disk();
    auto [damaged, lines] = c.prepare(disk);
    disk.image.save(path("d.dsk"));
    EXPECT_NE(run({"check", "d.dsk"}).out.find(c.undamaged), std::string::npos);
    disk.image.save(path(image_name()), GetParam());
    Bytes bytes = file(image_name());
    for (const TrackSector ts : damaged)
      flip(bytes, ts);
    put(image_name(), bytes);
    // Sector order; within a sector, the order the case gives.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const Line& a, const Line& b) {
                       return a.first.track * 16 + a.first.sector <
                              b.first.track * 16 + b.first.sector;
                     });
    std::string want;
    for (const auto& [ts, text] : lines) {
      want += "track " + std::to_string(ts.track) + " sector " +
              std::to_string(ts.sector) + ": " + text + "\n";
    }
    want += lines.size() == 1
                ? std::string("1 problem found.\n")
                : std::to_string(lines.size()) + " problems found.\n";
    expect_run(run({"check", image_name()}), 37, want, "");
    EXPECT_EQ(file(image_name()), bytes);
  }
}

TEST_P(DamagedSectorTest, CheckNeedsTheVtoc) {
  save_damaged(test_disk().image, {17, 0});
  expect_run(run({"check", image_name()}), 38, "",
             "Unreadable sector: track 17, sector 0.\n");
}

INSTANTIATE_TEST_SUITE_P(NibbleFormats, DamagedSectorTest,
                         ::testing::Values(&nib_row, &woz1_row, &woz2_row),
                         [](const auto& info) {
                           return std::string(format_name(info.param));
                         });

using ImageFileTest = DfyTest;

// A 2IMG that holds no 143,360-byte disk of sectors is refused with one
// line saying why, before anything is written: a DOS-order one whose data
// is whole blocks says how many.
TEST_F(ImageFileTest, TwoImgOfNibblesOrAnotherSizeIsRefused) {
  struct Case {
    std::size_t field;
    std::uint32_t value;
    std::string line;
  };
  const std::string other_size =
      " data bytes: dfy reads disks of 143360 bytes.\n";
  // Order 2 (nibbles), 3 (unknown), and data lengths one byte off.
  for (const Case& c :
       {Case{12, 2,
             "2IMG image of nibbles: dfy reads 2IMG images of sectors.\n"},
        Case{12, 3, "Damaged 2IMG image: unknown data format 3.\n"},
        Case{28, 143359, "2IMG image of 143359" + other_size},
        Case{28, 143361, "2IMG image of 143361" + other_size},
        Case{28, 0,
             "a DOS-order 2IMG holds 140K disks only; this one says 0 "
             "blocks.\n"},
        Case{28, 819200,
             "a DOS-order 2IMG holds 140K disks only; this one says 1600 "
             "blocks.\n"}}) {
    SCOPED_TRACE(std::to_string(c.field) + " " + std::to_string(c.value));
    test_disk().image.save(path("x.2mg"), &two_img_dos_row);
    Bytes bytes = file("x.2mg");
    for (int i = 0; i < 4; ++i)
      bytes[c.field + i] = static_cast<std::uint8_t>(c.value >> (8 * i));
    put("x.2mg", bytes);
    expect_run(run({"dir", "x.2mg"}), 39, "", c.line);
    expect_run(run({"del", "x.2mg", "CODE"}), 39, "", c.line);
    EXPECT_EQ(file("x.2mg"), bytes);
  }
}

TEST_F(ImageFileTest, TwoImgDataLiesWhereTheHeaderSays) {
  // The writer's 2IMG with 16 more bytes between header and data.
  const auto spaced = [](Bytes bytes) {
    bytes.insert(bytes.begin() + 64, 16, 0xEE);
    bytes[24] = 80;
    return bytes;
  };
  const TestDisk disk = test_disk();
  for (const FormatRow* format : {&two_img_dos_row, &two_img_prodos_row}) {
    disk.image.save(path("x.2mg"), format);
    put("x.2mg", spaced(file("x.2mg")));
    disk.image.save(path("d.dsk"));
    expect_run(run({"dir", "x.2mg"}), 0, run({"dir", "d.dsk"}).out, "");
    expect_run(run({"del", "x.2mg", "CODE"}), 0, "", "");
    expect_run(run({"del", "d.dsk", "CODE"}), 0, "", "");
    EXPECT_EQ(file("x.2mg"),
              spaced(saved_as(file("d.dsk"), format, path("expected"))));
  }
}

TEST_F(ImageFileTest, WozOfAnotherDiskTypeOrCutShortIsRefused) {
  for (const FormatRow* format : {&woz1_row, &woz2_row}) {
    test_disk().image.save(path("x.woz"), format);
    Bytes bytes = file("x.woz");
    Bytes three_and_a_half = bytes;
    three_and_a_half[12 + 8 + 1] = 2;  // INFO: a 3.5-inch disk
    Bytes header_only(bytes.begin(), bytes.begin() + 12);
    const std::pair<Bytes, std::string> cases[] = {
        {three_and_a_half,
         "WOZ image of a 3.5-inch disk: dfy reads 5.25-inch disks.\n"},
        {header_only, "Damaged WOZ image: no INFO chunk.\n"}};
    for (const auto& [b, line] : cases) {
      put("x.woz", b);
      expect_run(run({"dir", "x.woz"}), 39, "", line);
    }
    // A track the track map does not hold cannot be read.
    Bytes no_track_17 = bytes;
    no_track_17[88 + 17 * 4] = 0xFF;
    put("x.woz", no_track_17);
    expect_run(run({"dir", "x.woz"}), 38, "",
               "Unreadable sector: track 17, sector 0.\n");
  }
}

TEST_F(ImageFileTest, WozCrcFollowsEveryWrite) {
  for (const FormatRow* format : {&woz1_row, &woz2_row}) {
    test_disk().image.save(path("x.woz"), format);
    expect_run(run({"del", "x.woz", "CODE"}), 0, "", "");
    const Bytes woz = file("x.woz");
    const auto stored = static_cast<std::uint32_t>(
        woz[8] | woz[9] << 8 | woz[10] << 16 | woz[11] << 24);
    EXPECT_EQ(stored, crc32(std::span<const std::uint8_t>(woz).subspan(12)));
  }
}

TEST_F(ImageFileTest, ProdosOrderFollowsTheNameInEitherCase) {
  const TestImage image = test_disk().image;
  image.save(path("d.dsk"));
  const RunResult want = run({"dir", "d.dsk"});
  image.save(path("UPPER.PO"), &prodos_order_row);
  expect_run(run({"dir", "UPPER.PO"}), 0, want.out, "");
  expect_run(run({"out", "UPPER.PO", "README"}), 0,
             run({"out", "d.dsk", "README"}).out, "");
  // The same bytes under another name are no longer read in DOS order:
  // the VTOC and the first catalog sector lie at the same place in both
  // orders, the second catalog sector does not, and read in DOS order the
  // catalog chain is two sectors long instead of fifteen, and a list lies
  // in another file's data. The disk's structure gives the order.
  TestImage full = image;
  for (int i = 0; i < 7; ++i)
    full.add_entry("F" + std::to_string(i), 0x00, {0, 0}, 0);
  full.save(path("d.dsk"));
  full.save(path("UPPER.PO"), &prodos_order_row);
  put("p.dsk", file("UPPER.PO"));
  EXPECT_EQ(run({"dir", "UPPER.PO"}).out, run({"dir", "d.dsk"}).out);
  EXPECT_EQ(run({"dir", "p.dsk"}).out, run({"dir", "d.dsk"}).out);
}

}  // namespace
}  // namespace dfy::test
