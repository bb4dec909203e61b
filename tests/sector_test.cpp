// sector: reading one logical sector as a hex dump or raw, and replacing
// it, on every image format; the refusals, damaged nibble sectors and a
// write that fails.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "convert/hex_dump.h"
#include "support/dfy_test.h"
#include "support/traced_run.h"

namespace dfy::test {
namespace {

// A disk whose every sector tells itself apart: byte i of sector (t, s)
// is t * 16 + s + i * 7, so a sector read from the wrong place, or in the
// wrong order, shows.
TestImage patterned_disk() {
  TestImage image;
  for (int t = 0; t < 35; ++t) {
    for (int s = 0; s < 16; ++s) {
      if (t == 17) continue;  // the VTOC and catalog stay as they are
      auto bytes = image.sector(t, s);
      // The cast keeps the low eight bits of the sum: track 20, sector 3 starts at 20 * 16 + 3 =
      // 323, stored as 67, and goes on with 74 and 81.
      for (int i = 0; i < 256; ++i)
        bytes[i] = static_cast<std::uint8_t>(t * 16 + s + i * 7);
    }
  }
  return image;
}

// Gives the dump a test expects for these bytes. The text comes from write_hex_dump and is not
// spelled out here, so the comparisons settle which bytes are shown, not by themselves how the
// dump is laid out.
std::string sector_dump(const Bytes& bytes) {
  char* text = nullptr;
  std::size_t size = 0;
  std::FILE* out = open_memstream(&text, &size);
  write_hex_dump(bytes, 0, 2, out);
  // Closing the stream flushes it and brings text and size up to date; before that neither can be
  // relied on, so the string is built only afterwards.
  std::fclose(out);
  std::string result(text, size);
  // The buffer of open_memstream is allocated with malloc and belongs to the caller, so it is
  // freed here once the string has its own copy.
  std::free(text);
  return result;
}

// Makes one full sector of data. Seed 1 gives 31, 44, 57 and so on, and byte 8 is 31 + 104 + 1 =
// 136. The next seed moves every byte by 31, so two sectors made from nearby seeds differ at every
// position and a write that did nothing cannot pass for one that worked.
Bytes new_contents(int seed) {
  Bytes bytes(256);
  for (int i = 0; i < 256; ++i)
    bytes[i] = static_cast<std::uint8_t>(seed * 31 + i * 13 + (i >> 3));
  return bytes;
}

// Runs its tests once for each row of all_image_formats. The disk is made as a TestImage, saved in
// the row's format, and then reached through the dfy commands; what is expected is worked out from
// the TestImage's own bytes, so the same expectations serve every format.
class SectorTest : public DfyTest,
                   public ::testing::WithParamInterface<const FormatRow*> {
 protected:
  std::string image_name() const {
    return std::string("disk") + format_extension(GetParam());
  }
};

// Corners of the disk, the VTOC and a sector in the middle.
const TrackSector sample_sectors[] = {{0, 0},  {0, 15}, {17, 0}, {17, 15},
                                      {20, 3}, {34, 0}, {34, 15}};

// Reads each sample sector three ways, as a dump, raw into a file and raw into a pipe, and holds
// all three against the same 256 bytes taken from the image in memory.
TEST_P(SectorTest, ReadsTheDosOrderBytes) {
  const TestImage image = patterned_disk();
  image.save(path(image_name()), GetParam());
  for (const TrackSector ts : sample_sectors) {
    const std::string t = std::to_string(ts.track);
    const std::string s = std::to_string(ts.sector);
    const Bytes expected = sector_of(image.bytes, ts.track, ts.sector);
    expect_run(run({"sector", image_name(), t, s}), 0, sector_dump(expected),
               "");
    expect_run(run({"sector", "-r", image_name(), t, s, "raw.bin"}), 0, "", "");
    EXPECT_EQ(file("raw.bin"), expected);
    // Standard output, named, when it is no terminal.
    const RunResult piped = run({"sector", "-r", image_name(), t, s, "-"});
    EXPECT_EQ(piped.status, 0);
    // Building the string from a range keeps zero bytes. Sector 0 of track 0 begins with one, so
    // going through a C string would cut the expected output to nothing.
    EXPECT_EQ(piped.out, std::string(expected.begin(), expected.end()));
  }
  // Hex numbers are the same sectors.
  EXPECT_EQ(run({"sector", image_name(), "0x11", "0XF"}).out,
            run({"sector", image_name(), "17", "15"}).out);
}

// Keeps a model of the disk in DOS order and makes each change in it as well. After every write
// the whole image is compared with the model, so a byte changed in some other sector fails the
// test as surely as a wrong byte in the sector written.
TEST_P(SectorTest, WriteChangesThatSectorAlone) {
  const TestImage image = patterned_disk();
  image.save(path(image_name()), GetParam());
  Bytes disk = image.bytes;
  int seed = 0;
  for (const TrackSector ts : sample_sectors) {
    if (ts.track == 17) continue;  // check needs the catalog; below
    SCOPED_TRACE("track " + std::to_string(ts.track) + ", sector " +
                 std::to_string(ts.sector));
    const Bytes contents = new_contents(++seed);
    put("new.bin", contents);
    const std::string t = std::to_string(ts.track);
    const std::string s = std::to_string(ts.sector);
    // From a file, then the same from standard input.
    expect_run(run({"sector", "-w", image_name(), t, s, "new.bin"}), 0, "", "");
    std::copy(contents.begin(), contents.end(),
              disk.begin() + static_cast<std::ptrdiff_t>(
                                 sector_offset(ts.track, ts.sector)));
    EXPECT_EQ(dos_order_of(path(image_name())), disk);
    expect_run(run({"sector", image_name(), t, s}), 0, sector_dump(contents),
               "");
    // The second contents must differ from the first, or a write from standard input that changed
    // nothing would go unseen. The seeds are 100 apart, which moves every byte by 3100, or 28
    // after the cut to eight bits.
    const Bytes again = new_contents(100 + seed);
    expect_run(run({"sector", "-w", image_name(), t, s, "-"},
                   with_stdin(std::string(again.begin(), again.end()))),
               0, "", "");
    std::copy(again.begin(), again.end(),
              disk.begin() + static_cast<std::ptrdiff_t>(
                                 sector_offset(ts.track, ts.sector)));
    EXPECT_EQ(dos_order_of(path(image_name())), disk);
  }
  // The image is still a sound disk: the sectors written are free ones
  // and the boot tracks.
  expect_run(run({"check", image_name()}), 0, "No problems found.\n", "");
  // The writes must not make the file look like another format: it is still recognised as the one
  // it was saved in.
  EXPECT_EQ(image_format_of(file(image_name()), path(image_name())),
            GetParam());
  // The VTOC itself: its volume byte, written through sector -w.
  Bytes vtoc = sector_of(disk, 17, 0);
  // The rest of the sector comes from the model, whose track 17 the loop above skipped, so the
  // volume number is the only thing that changes and vol must then print 7.
  vtoc[6] = 7;
  put("vtoc.bin", vtoc);
  expect_run(run({"sector", "-w", image_name(), "17", "0", "vtoc.bin"}), 0, "",
             "");
  expect_run(run({"vol", image_name()}), 0, "7\n", "");
}

// Runs commands that must fail against one shared image. Each has to give its exact status and
// message with nothing on standard output, and leave the image file byte for byte as it was.
TEST_P(SectorTest, RefusalsLeaveTheImageAlone) {
  const TestImage image = patterned_disk();
  image.save(path(image_name()), GetParam());
  const Bytes before = file(image_name());
  // One byte under and one byte over the 256 of a sector, to hold the length check to the exact
  // size.
  put("short.bin", Bytes(255, 1));
  put("long.bin", Bytes(257, 1));
  put("empty.bin", {});
  // Binding the returned string to a const reference keeps it alive to the end of the test, so the
  // cases and the loop below can go on using it.
  const std::string& name = image_name();
  struct RefusalCase {
    std::vector<std::string> args;
    std::string in;
    int status;
    std::string err;
  };
  // The message repeats the number as it was typed: 0x23 is 35, one past the last track, but is
  // reported as 0x23, and an empty argument leaves nothing before the full stop. Some cases also
  // fix the order of the checks: with track 99999999999 and the overlong long.bin both wrong, the
  // sector number is refused first, with status 46 and not 48.
  const std::vector<RefusalCase> cases{
      {{"sector", name, "35", "0"},
       "",
       46,
       "No such sector: track 35, sector 0.\n"},
      {{"sector", name, "0", "16"},
       "",
       46,
       "No such sector: track 0, sector 16.\n"},
      {{"sector", name, "0x23", "0"},
       "",
       46,
       "No such sector: track 0x23, sector 0.\n"},
      {{"sector", name, "-1", "0"},
       "",
       46,
       "No such sector: track -1, sector 0.\n"},
      {{"sector", name, "1", ""},
       "",
       46,
       "No such sector: track 1, sector .\n"},
      {{"sector", name, "1.0", "2"},
       "",
       46,
       "No such sector: track 1.0, sector 2.\n"},
      {{"sector", name, "0x", "2"},
       "",
       46,
       "No such sector: track 0x, sector 2.\n"},
      {{"sector", "-r", name, "1", "x1", "out.bin"},
       "",
       46,
       "No such sector: track 1, sector x1.\n"},
      {{"sector", "-w", name, "99999999999", "1", "long.bin"},
       "",
       46,
       "No such sector: track 99999999999, sector 1.\n"},
      // Before the image is opened: an image that is not there is not
      // reported.
      {{"sector", "missing.dsk", "35", "0"},
       "",
       46,
       "No such sector: track 35, sector 0.\n"},
      {{"sector", "-w", name, "1", "2", "short.bin"},
       "",
       48,
       "A sector is 256 bytes: short.bin has 255.\n"},
      {{"sector", "-w", name, "1", "2", "long.bin"},
       "",
       48,
       "A sector is 256 bytes: long.bin has 257.\n"},
      {{"sector", "-w", name, "1", "2", "empty.bin"},
       "",
       48,
       "A sector is 256 bytes: empty.bin has 0.\n"},
      {{"sector", "-w", name, "1", "2", "-"},
       std::string(300, 'x'),
       48,
       "A sector is 256 bytes: stdin has 300.\n"},
      {{"sector", "-w", name, "1", "2", "none.bin"},
       "",
       13,
       "none.bin: No such file or directory\n"},
      {{"sector", "-r", name, "1", "2", name},
       "",
       31,
       "Destination is the disk image.\n"},
      {{"sector", name, "1"}, "", 35, sector_usage},
      {{"sector", name, "1", "2", "3"}, "", 35, sector_usage},
      // Standard output and input only when named as "-".
      {{"sector", "-r", name, "1", "2"},
       "",
       8,
       "stdout not allowed for binary output.\n"},
      {{"sector", "-w", name, "1", "2"},
       std::string(256, 'x'),
       12,
       "stdin not allowed for binary input.\n"},
      {{"sector", "-r", name}, "", 35, sector_usage},
      {{"sector", "-w", name, "1", "2", "x", "y"}, "", 35, sector_usage},
      {{"sector", "-r", "-w", name, "1", "2", "x"}, "", 35, sector_usage},
  };
  for (const RefusalCase& c : cases) {
    expect_run(run(c.args, with_stdin(c.in)), c.status, "", c.err);
    // Compared after every case, since they all share this image and a change made by one would
    // otherwise carry over into the next.
    EXPECT_EQ(file(name), before);
  }
}

INSTANTIATE_TEST_SUITE_P(AllFormats, SectorTest,
                         ::testing::ValuesIn(all_image_formats),
                         [](const auto& info) {
                           std::string name = format_name(info.param);
                           for (char& c : name) {
                             // GoogleTest accepts only letters, digits and underscores in the
                             // names of parameterised tests, so a hyphen in a format name has to
                             // be replaced.
                             if (c == '-') c = '_';
                           }
                           return name;
                         });

using SectorImageTest = DfyTest;

TEST_F(SectorImageTest, NeedsNoVtocButAWholeDisk) {
  // A disk whose VTOC is all zeros is still read and written.
  TestImage image = patterned_disk();
  // Without a VTOC dir refuses the disk with status 27, yet sector still reads the zeros. Writing
  // the VTOC of a fresh TestImage back through sector -w is then enough for vol to work again.
  std::fill(image.vtoc().begin(), image.vtoc().end(), 0);
  save(image);
  expect_run(run({"dir", "disk.dsk"}), 27, "",
             "Not an Apple DOS 3.3 .dsk image.\n");
  expect_run(run({"sector", "disk.dsk", "17", "0"}), 0,
             sector_dump(Bytes(256, 0)), "");
  Bytes vtoc = sector_of(TestImage().bytes, 17, 0);
  put("vtoc.bin", vtoc);
  expect_run(run({"sector", "-w", "disk.dsk", "17", "0", "vtoc.bin"}), 0, "",
             "");
  expect_run(run({"vol", "disk.dsk"}), 0, "254\n", "");

  // A file of a size no disk has is no image; a short one neither.
  for (std::size_t size : {std::size_t{0}, std::size_t{1000},
                           std::size_t{143359}, std::size_t{143361}}) {
    SCOPED_TRACE(size);
    // The sizes include one byte either side of 35 * 16 * 256 = 143360. The vtoc.bin used for the
    // write is a full sector, so only the image can be the reason for the refusal.
    put("other.dsk", Bytes(size, 0));
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"sector", "other.dsk", "0", "0"},
          {"sector", "-r", "other.dsk", "0", "0", "out.bin"},
          {"sector", "-w", "other.dsk", "0", "0", "vtoc.bin"}}) {
      expect_run(run(args), 27, "", "Not an Apple DOS 3.3 .dsk image.\n");
    }
    EXPECT_EQ(file("other.dsk"), Bytes(size, 0));
    // A refused raw read must not leave an output file behind, not even an empty one.
    EXPECT_FALSE(std::filesystem::exists(path("out.bin")));
  }
}

TEST_F(SectorImageTest, ThirteenSectorImagesHaveSectorsZeroToTwelve) {
  TestImage image(254, 13);
  for (int t = 0; t < 35; ++t) {
    if (t == 17) continue;
    // Every byte of a sector gets the same value: track 20, sector 12 gives 20 * 13 + 12 = 272,
    // stored as 16.
    for (int s = 0; s < 13; ++s)
      std::fill(image.sector(t, s).begin(), image.sector(t, s).end(),
                static_cast<std::uint8_t>(t * 13 + s));
  }
  // A .d13 file holds 13 sectors a track; the sectors an image holds are
  // the ones there are.
  put("new.bin", new_contents(4));
  {
    const std::string name = "disk.d13";
    image.save(path(name), &d13_row);
    expect_run(run({"sector", name, "20", "12"}), 0,
               sector_dump(sector_of(image.bytes, 20, 12)), "");
    const Bytes before = file(name);
    // 13 is the first number past the end of a track here, and 15 would be good on a disk of 16
    // sectors. Reading and writing must both refuse them, and the image is compared before the
    // valid write to sector 12 below changes it.
    for (const char* sector : {"13", "15"}) {
      expect_run(
          run({"sector", name, "20", sector}), 46, "",
          std::string("No such sector: track 20, sector ") + sector + ".\n");
      expect_run(
          run({"sector", "-w", name, "20", sector, "new.bin"}), 46, "",
          std::string("No such sector: track 20, sector ") + sector + ".\n");
    }
    EXPECT_EQ(file(name), before);
    expect_run(run({"sector", "-w", name, "20", "12", "new.bin"}), 0, "", "");
    expect_run(run({"sector", name, "20", "12"}), 0,
               sector_dump(new_contents(4)), "");
  }
}

// Runs for the NIB and the two WOZ rows listed below, where a sector is stored as encoded fields
// that can be damaged one at a time.
class DamagedNibbleSectorTest
    : public DfyTest,
      public ::testing::WithParamInterface<const FormatRow*> {
 protected:
  std::string image_name() const {
    return std::string("disk") + format_extension(GetParam());
  }
};

TEST_P(DamagedNibbleSectorTest, ReadFailsAndWriteMakesTheFieldAnew) {
  const FormatRow* format = GetParam();
  const TestImage image = patterned_disk();
  image.save(path(image_name()), format);
  Bytes bytes = file(image_name());
  // One bit in the middle of the data field of track 20, sector 3.
  const std::size_t field = data_field_position(bytes, format, 20, 3);
  // The position counts bytes in a NIB, so 100 is added as it is; for the other formats the same
  // distance is scaled by eight. Either way the flipped bit lies well inside the data field and
  // the address field stays whole.
  flip_bit(bytes, format,
           format == &nib_row ? field + 100 : field + 100 * 8 + 3, 3);
  put(image_name(), bytes);
  expect_run(run({"sector", image_name(), "20", "3"}), 38, "",
             "Unreadable sector: track 20, sector 3.\n");
  expect_run(run({"sector", "-r", image_name(), "20", "3", "out.bin"}), 38, "",
             "Unreadable sector: track 20, sector 3.\n");
  EXPECT_FALSE(std::filesystem::exists(path("out.bin")));
  EXPECT_EQ(file(image_name()), bytes);

  const Bytes contents = new_contents(5);
  put("new.bin", contents);
  expect_run(run({"sector", "-w", image_name(), "20", "3", "new.bin"}), 0, "",
             "");
  Bytes disk = image.bytes;
  std::copy(contents.begin(), contents.end(),
            disk.begin() + static_cast<std::ptrdiff_t>(sector_offset(20, 3)));
  // The whole disk is compared, so the write must have mended this sector without touching its
  // neighbours.
  EXPECT_EQ(dos_order_of(path(image_name())), disk);
  // The new data field starts exactly where the damaged one did: it is replaced in place, not
  // moved along the track.
  EXPECT_EQ(data_field_position(file(image_name()), format, 20, 3), field);
  expect_run(run({"check", image_name()}), 0, "No problems found.\n", "");
}

TEST_F(SectorImageTest, NibbleSectorWithoutItsAddressFieldIsNotWritten) {
  // A NIB whose track 20 sector 3 has lost its address field: the first
  // nibble of its prologue (23 nibbles before the data field: prologue,
  // field and epilogue of the address, the gap, the data prologue) is a
  // sync nibble now.
  patterned_disk().save(path("disk.nib"), &nib_row);
  Bytes bytes = file("disk.nib");
  const std::size_t field = data_field_position(bytes, &nib_row, 20, 3);
  // Makes sure the distance of 23 really lands on the start of the address prologue; otherwise the
  // next line would damage something else and the test would prove nothing.
  ASSERT_EQ(bytes[field - 23], 0xD5);
  bytes[field - 23] = 0xFF;
  put("disk.nib", bytes);
  put("new.bin", new_contents(9));
  // Unlike a damaged data field, which a write makes anew, a lost address field leaves nothing to
  // find the sector by, so the write fails with the same status and message as a read and the file
  // stays as it is.
  expect_run(run({"sector", "-w", "disk.nib", "20", "3", "new.bin"}), 38, "",
             "Unreadable sector: track 20, sector 3.\n");
  EXPECT_EQ(file("disk.nib"), bytes);
}

INSTANTIATE_TEST_SUITE_P(NibbleFormats, DamagedNibbleSectorTest,
                         ::testing::Values(&nib_row, &woz1_row, &woz2_row),
                         [](const auto& info) {
                           // These names are used as they stand, without replacing hyphens; a row
                           // added here whose name has one would need the replacement done for
                           // AllFormats.
                           return std::string(format_name(info.param));
                         });

TEST_F(SectorImageTest, FailedWriteLeavesTheImageAsItWas) {
  const std::string strace = find_strace();
  if (strace.empty()) GTEST_SKIP() << "strace is not installed";
  // strace can be installed and still not be allowed to trace, as in some containers, so it is
  // first tried on a harmless command and the test is skipped if that fails.
  const RunResult probe =
      run_program(strace.c_str(), dir, {"-o", "/dev/null", "true"});
  if (probe.status != 0) {
    GTEST_SKIP() << "strace cannot trace here: " << probe.err;
  }
  put("new.bin", new_contents(3));
  struct Failure {
    const char* error;
    const char* text;
  };
  const Failure failures[] = {{"ENOSPC", "No space left on device"},
                              {"EIO", "Input/output error"}};
  for (const FormatRow* format : all_image_formats) {
    const std::string name = std::string("disk") + format_extension(format);
    patterned_disk().save(path(name), format);
    const Bytes before = file(name);
    for (const Failure& f : failures) {
      // strace makes the first write call fail with the chosen error and lets later ones through.
      // Leak detection is switched off for the traced program because LeakSanitizer does not work
      // under ptrace and would spoil the exit status.
      SCOPED_TRACE(name + ", " + f.error);
      // The first write to the image fails: the data of the sector.
      const RunResult r =
          run_program(strace.c_str(), dir,
                      {"-f", "-o", "/dev/null", "-e", "trace=write", "-e",
                       std::string("inject=write:error=") + f.error + ":when=1",
                       "-E", "ASAN_OPTIONS=detect_leaks=0", dfy_binary,
                       "sector", "-w", name, "20", "3", "new.bin"});
      expect_run(r, 30, "", name + ": " + f.text + "\n");
      // The image is saved once for each format, not for each error, so the second failure relies
      // on the first having left it whole.
      EXPECT_EQ(file(name), before);
    }
  }
}

}  // namespace
}  // namespace dfy::test
