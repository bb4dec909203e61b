// Files dfy recognises and cannot read are refused with status 39 and one
// line naming what the file is and why, before anything is written: a
// 2IMG, WOZ, NIB or .d13 file that is damaged or cut short.
#include <string>
#include <vector>

#include "support/dfy_test.h"
#include "support/packed_files.h"
#include "support/prodos_volume.h"

namespace dfy::test {
namespace {

class ImageRefusalTest : public DfyTest {
 protected:
  // Every command refuses the file with the line, prints nothing and
  // leaves it as it was, the commands that write included.
  void expect_refused(const std::string& name, const std::string& line,
                      int status = 39) {
    const Bytes before = file(name);
    put("src", bytes_of("TEXT\n"));
    const std::vector<std::vector<std::string>> commands{
        {"dir", name},
        {"dir", "-j", name},
        {"check", name},
        {"out", name, "HELLO"},
        {"in", "t", name, "NEW", "src"},
        {"del", name, "HELLO"},
        {"lock", name, "HELLO"},
        {"ren", name, "HELLO", "OTHER"}};
    for (const auto& args : commands) {
      expect_run(run(args), status, "", line);
      EXPECT_EQ(file(name), before);
    }
  }

  // A disk with a file on it, saved in `format`.
  Bytes disk_as(const FormatRow* format) {
    TestImage image;
    image.add_file("HELLO", 0x00, dos_text("HELLO\n"));
    image.save(path("scratch"), format);
    return file("scratch");
  }
};

TEST_F(ImageRefusalTest, D13OfAnotherSize) {
  // A 16-sector disk named .d13, and a 13-sector one cut short or run long.
  TestImage image;
  image.add_file("HELLO", 0x00, dos_text("HELLO\n"));
  save(image, "old.d13");
  expect_refused("old.d13", "Damaged .d13 image: 143360 bytes, not 116480.\n");
  save(image, "OLD.D13");
  expect_refused("OLD.D13", "Damaged .d13 image: 143360 bytes, not 116480.\n");
  TestImage old(254, 13);
  old.add_file("HELLO", 0x00, dos_text("HELLO\n"));
  old.save(path("whole.d13"));
  const Bytes whole = file("whole.d13");
  for (const std::size_t size :
       {std::size_t{0}, std::size_t{116479}, std::size_t{116481}}) {
    SCOPED_TRACE(size);
    Bytes bytes = whole;
    bytes.resize(size, 0);
    put("x.d13", bytes);
    expect_refused("x.d13", "Damaged .d13 image: " + std::to_string(size) +
                                " bytes, not 116480.\n");
  }
}

TEST_F(ImageRefusalTest, TwoImgCutShort) {
  const Bytes whole = disk_as(&two_img_dos_row);
  const std::string header = "Damaged 2IMG image: the header is cut short.\n";
  const std::string data =
      "Damaged 2IMG image: the disk data runs past the end of the file.\n";
  for (const auto& [size, line] :
       std::vector<std::pair<std::size_t, std::string>>{
           {4, header},
           {30, header},
           {63, header},
           {64, data},
           {64 + 256 * 17 * 16, data},
           {whole.size() - 1, data}}) {
    SCOPED_TRACE(size);
    put("x.2mg", Bytes(whole.begin(), whole.begin() + static_cast<long>(size)));
    expect_refused("x.2mg", line);
  }
  Bytes inside = whole;
  inside[24] = 16;  // the data would start inside the header
  put("x.2mg", inside);
  expect_refused(
      "x.2mg", "Damaged 2IMG image: the disk data starts inside the header.\n");
}

TEST_F(ImageRefusalTest, WozCutShortOrDamaged) {
  const std::string past_trks =
      "Damaged WOZ image: the TRKS chunk runs past the end of the file.\n";
  for (const FormatRow* format : {&woz1_row, &woz2_row}) {
    SCOPED_TRACE(format_name(format));
    const Bytes whole = disk_as(format);
    // The file as written: the header, INFO at 12, TMAP at 80, TRKS at 248.
    for (const auto& [size, line] :
         std::vector<std::pair<std::size_t, std::string>>{
             {8, "Damaged WOZ image: the header is cut short.\n"},
             {11, "Damaged WOZ image: the header is cut short.\n"},
             {12, "Damaged WOZ image: no INFO chunk.\n"},
             {16,
              "Damaged WOZ image: a chunk header runs past the end of "
              "the file.\n"},
             {40,
              "Damaged WOZ image: the INFO chunk runs past the end of "
              "the file.\n"},
             {80, "Damaged WOZ image: no TMAP chunk.\n"},
             {100,
              "Damaged WOZ image: the TMAP chunk runs past the end of "
              "the file.\n"},
             {248, "Damaged WOZ image: no TRKS chunk.\n"},
             {300, past_trks},
             {whole.size() / 2, past_trks},
             {whole.size() - 1, past_trks}}) {
      SCOPED_TRACE(size);
      put("x.woz",
          Bytes(whole.begin(), whole.begin() + static_cast<long>(size)));
      expect_refused("x.woz", line);
    }
  }
  // A WOZ 2 track entry whose blocks lie past the end of the file.
  Bytes far = disk_as(&woz2_row);
  far[256 + 8 * 17 + 1] = 0x10;  // track 17 starts at block 4099
  put("x.woz", far);
  expect_refused("x.woz",
                 "Damaged WOZ image: track data runs past the end of the "
                 "file.\n");
  // A track whose bit count needs more bytes than its blocks hold.
  Bytes long_track = disk_as(&woz2_row);
  long_track[256 + 8 * 3 + 6] = 0x01;  // 65,536 more bits
  put("x.woz", long_track);
  expect_refused("x.woz",
                 "Damaged WOZ image: a track's bit count is larger than its "
                 "data.\n");
}

TEST_F(ImageRefusalTest, NibOfAnotherSize) {
  const Bytes whole = disk_as(&nib_row);
  for (const std::size_t size : {100u, 6656u, 100000u, 232959u, 232961u}) {
    SCOPED_TRACE(size);
    Bytes cut(whole.begin(),
              whole.begin() + static_cast<long>(std::min(size, whole.size())));
    cut.resize(size, 0xFF);
    const std::string line =
        "Damaged NIB image: " + std::to_string(size) + " bytes, not 232960.\n";
    put("x.nib", cut);
    expect_refused("x.nib", line);
    // Under another name its first track still reads as nibbles.
    put("x.dsk", cut);
    expect_refused("x.dsk", line);
  }
  // A DOS-order disk misnamed .nib is read as the disk it is.
  TestImage image;
  image.add_file("HELLO", 0x00, dos_text("HELLO\n"));
  save(image, "d.nib");
  save(image, "d.dsk");
  expect_run(run({"dir", "d.nib"}), 0, run({"dir", "d.dsk"}).out, "");
}

// A file no format claims is still read in DOS order, and status 27 keeps
// its meaning: the VTOC's signature bytes differ (and no ProDOS or Pascal
// volume is there either).
TEST_F(ImageRefusalTest, OtherFilesStillFailTheVtocCheck) {
  put("short.dsk", Bytes(1000, 0x00));
  expect_run(run({"dir", "short.dsk"}), 27, "",
             "short.dsk: no DOS 3.3, DOS 3.2, ProDOS or Pascal volume "
             "found.\n");
  put("text.dsk", bytes_of("not a disk at all\n"));
  expect_run(run({"dir", "text.dsk"}), 27, "",
             "text.dsk: no DOS 3.3, DOS 3.2, ProDOS or Pascal volume "
             "found.\n");
}

// A file that holds no volume dfy reads is told so by its name and size: a
// 143,360-byte .dsk or .do (of a gzip file, the file inside) in the words
// of a DOS 3.3 disk, any other with what was looked for, by every command.
TEST_F(ImageRefusalTest, NoVolumeFoundNamesWhatWasLookedFor) {
  TestImage no_vtoc;
  std::fill(no_vtoc.vtoc().begin(), no_vtoc.vtoc().end(), 0);
  const auto saved_as = [&](const FormatRow* format) {
    save(no_vtoc, "scratch", format);
    return file("scratch");
  };
  const Bytes zeros(image_size, 0);
  struct Case {
    const char* name;
    Bytes bytes;
    bool dos_words;
  };
  const std::vector<Case> cases{
      {"disk.dsk", zeros, true},
      {"DISK.DO", zeros, true},
      {"disk.do.gz", gzip(zeros), true},
      {"disk.po", zeros, false},
      {"disk.img", zeros, false},
      {"disk", zeros, false},
      {"disk.dsk.po", zeros, false},
      {"short.dsk", Bytes(image_size - 1, 0), false},
      {"long.do", Bytes(image_size + 1, 0), false},
      {"short.dsk.gz", gzip(Bytes(image_size - 256, 0)), false},
      {"disk.d13", Bytes(116480, 0), false},
      {"disk.hdv", Bytes(1600 * 512, 0), false},
      {"nib.dsk", saved_as(&nib_row), false},
      {"disk.woz", saved_as(&woz2_row), false},
      {"disk.2mg", saved_as(&two_img_dos_row), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    put(c.name, c.bytes);
    expect_refused(c.name,
                   c.dos_words ? std::string("Not an Apple DOS 3.3 .dsk "
                                             "image.\n")
                               : std::string(c.name) +
                                     ": no DOS 3.3, DOS 3.2, ProDOS or "
                                     "Pascal volume found.\n",
                   27);
  }
}

// A DOS-order 2IMG of an 800K volume says how many blocks its header
// gives; a ProDOS-order one of the same blocks is read.
TEST_F(ImageRefusalTest, DosOrderTwoImgOfAVolumeSaysItsBlocks) {
  ProdosVolume volume("BIG", 1600);
  volume.add_file(0, "HELLO", bytes_of("HELLO\n"));
  Bytes two_img = image_of_blocks(volume.blocks, &two_img_blocks_row);
  put("prodos.2mg", two_img);
  EXPECT_EQ(run({"dir", "prodos.2mg"}).status, 0);
  two_img[12] = 0;  // DOS order
  put("big.2mg", two_img);
  expect_refused(
      "big.2mg",
      "a DOS-order 2IMG holds 140K disks only; this one says 1600 blocks.\n");
}

}  // namespace
}  // namespace dfy::test
