// dfy-mkdisk: the blank disk's bytes, its arguments, and that it never
// overwrites or leaves a partial image.
#include <string>
#include <vector>

#include "support/dfy_test.h"

namespace dfy::test {
namespace {

using MkdiskTest = DfyTest;

const std::string mkdisk_usage =
    "usage: dfy-mkdisk [--format dsk|po|2mg|nib|woz|d13] [--sectors 13|16]\n"
    "                  <image> [<volume>]\n"
    "       dfy-mkdisk [--format ...] [--sectors ...] --boot <master_image>\n"
    "                  [--greeting <name>] <image> [<volume>]\n"
    "       dfy-mkdisk [--format ...] [--sectors ...] --from <source_image> "
    "<image>\n"
    "       dfy-mkdisk --fs prodos [--name <name>] [--blocks <n>] "
    "[--format ...]\n"
    "                  [--boot <master_image>] <image>\n"
    "       dfy-mkdisk --fs prodos [--format ...] --from <source_image> "
    "<image>\n"
    "\n"
    "Writes a new, empty DOS 3.3 disk image.\n"
    "The format follows the name: .po ProDOS order, .2mg 2IMG, .nib NIB,\n"
    ".woz WOZ 2, .d13 13 sectors, anything else DOS order (143,360 bytes);\n"
    "--format names it outright.\n"
    "--sectors 13 makes a DOS 3.2 disk of 13 sectors a track (.d13 unless\n"
    "the name or --format asks for nib or woz).\n"
    "<volume> is a decimal number from 1 to 254 (default 254).\n"
    "--boot copies tracks 0-2 from a master disk that boots; --greeting\n"
    "names the program DOS runs at boot.\n"
    "--from copies all 560 sectors (455 of a 13-sector disk) of an image\n"
    "of any format.\n"
    "--fs prodos writes a blank ProDOS volume instead, named <name>\n"
    "(BLANK), of 280 blocks in any 140K format, or of <n> blocks (280 to\n"
    "65535) as .po, .hdv or .2mg; --boot copies blocks 0-1, PRODOS and\n"
    "the first .SYSTEM file of a ProDOS master; --from copies a ProDOS\n"
    "volume block for block.\n"
    "An existing file is never overwritten.\n";

// The blank disk, byte by byte: zeros but for the VTOC and the catalog.
Bytes expected_blank(std::uint8_t volume) {
  Bytes image(143360, 0);
  const std::size_t vtoc = 17 * 16 * 256;
  image[vtoc + 1] = 17;  // catalog at 17/15
  image[vtoc + 2] = 15;
  image[vtoc + 3] = 3;
  image[vtoc + 6] = volume;
  image[vtoc + 39] = 122;
  image[vtoc + 48] = 17;
  image[vtoc + 49] = 1;
  image[vtoc + 52] = 35;
  image[vtoc + 53] = 16;
  image[vtoc + 54] = 0;
  image[vtoc + 55] = 1;
  for (int t = 0; t < 35; ++t) {
    const bool in_use = t <= 2 || t == 17;
    image[vtoc + 56 + 4 * static_cast<std::size_t>(t)] = in_use ? 0 : 0xFF;
    image[vtoc + 57 + 4 * static_cast<std::size_t>(t)] = in_use ? 0 : 0xFF;
  }
  for (int s = 15; s >= 2; --s) {
    image[sector_offset(17, s) + 1] = 17;
    image[sector_offset(17, s) + 2] = static_cast<std::uint8_t>(s - 1);
  }
  return image;
}

TEST_F(MkdiskTest, WritesABlankDisk) {
  expect_run(run_mkdisk({"new.dsk"}), 0, "", "");
  EXPECT_EQ(file("new.dsk"), expected_blank(254));
  // The test image builder starts from the same disk.
  EXPECT_EQ(TestImage().bytes, expected_blank(254));
  for (const auto& [arg, volume] : std::vector<std::pair<std::string, int>>{
           {"1", 1}, {"7", 7}, {"007", 7}, {"254", 254}}) {
    expect_run(run_mkdisk({"v" + arg + ".dsk", arg}), 0, "", "");
    EXPECT_EQ(file("v" + arg + ".dsk"),
              expected_blank(static_cast<std::uint8_t>(volume)));
  }
  expect_run(run({"dir", "new.dsk"}), 0,
             "\nDisk Volume 254, Free Blocks: 496\n\n\n", "");
}

TEST_F(MkdiskTest, BadArgumentsCreateNothing) {
  expect_run(run_mkdisk({}), 2, "", mkdisk_usage);
  expect_run(run_mkdisk({"a.dsk", "1", "2"}), 2, "", mkdisk_usage);
  for (const char* volume :
       {"0", "255", "1000", "", "abc", "-1", "+5", " 5", "12x", "0x10"}) {
    expect_run(run_mkdisk({"a.dsk", volume}), 2, "",
               std::string("dfy-mkdisk: volume must be a number from 1 to "
                           "254: ") +
                   volume + "\n");
  }
  EXPECT_FALSE(std::filesystem::exists(path("a.dsk")));
}

TEST_F(MkdiskTest, NeverOverwritesAndLeavesNoPartialImage) {
  put("old.dsk", bytes_of("precious"));
  expect_run(run_mkdisk({"old.dsk"}), 1, "", "old.dsk: File exists\n");
  EXPECT_EQ(file("old.dsk"), bytes_of("precious"));
  expect_run(run_mkdisk({"no/such/dir.dsk"}), 1, "",
             "no/such/dir.dsk: No such file or directory\n");
  RunOptions limited;
  limited.file_size_limit = 4096;
  expect_run(run_mkdisk({"big.dsk"}, limited), 1, "",
             "big.dsk: File too large\n");
  EXPECT_FALSE(std::filesystem::exists(path("big.dsk")));
}

TEST_F(MkdiskTest, FormatFollowsTheNameOrTheOption) {
  struct Case {
    std::vector<std::string> args;
    std::string name;
    const FormatRow* format;
    std::uint8_t volume;
  };
  const std::vector<Case> cases{
      {{"a.dsk"}, "a.dsk", &dos_order_row, 254},
      {{"a"}, "a", &dos_order_row, 254},
      {{"a.do"}, "a.do", &dos_order_row, 254},
      {{"a.po"}, "a.po", &prodos_order_row, 254},
      {{"b.PO", "9"}, "b.PO", &prodos_order_row, 9},
      {{"a.2mg"}, "a.2mg", &two_img_dos_row, 254},
      {{"a.nib"}, "a.nib", &nib_row, 254},
      {{"a.woz", "3"}, "a.woz", &woz2_row, 3},
      {{"c.WOZ"}, "c.WOZ", &woz2_row, 254},
      {{"--format", "woz", "w.dsk"}, "w.dsk", &woz2_row, 254},
      {{"n.img", "--format", "nib", "5"}, "n.img", &nib_row, 5},
      {{"t.po", "7", "--format", "2mg"}, "t.po", &two_img_dos_row, 7},
      {{"--format", "dsk", "d.nib"}, "d.nib", &dos_order_row, 254},
      {{"--format", "po", "p.Po"}, "p.Po", &prodos_order_row, 254},
  };
  for (const Case& c : cases) {
    expect_run(run_mkdisk(c.args), 0, "", "");
    const Bytes image = file(c.name);
    EXPECT_EQ(image_format_of(image, c.name), c.format);
    EXPECT_EQ(decode_image(image, c.format), expected_blank(c.volume));
    // The file is the image writer's encoding of the blank disk.
    TestImage(c.volume).save(path("expected"), c.format, c.volume);
    EXPECT_EQ(image, file("expected"));
    std::filesystem::remove(path("expected"));
  }
  expect_run(run({"dir", "a.dsk"}), 0,
             "\nDisk Volume 254, Free Blocks: 496\n\n\n", "");
}

TEST_F(MkdiskTest, BadFormatsCreateNothing) {
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"--format"},
           {"a.po", "--format"},
           {"--format", "po"},
           {"--format", "po", "--format", "po", "a.po"},
           {"--format", "nib", "a.nib", "1", "2"}}) {
    expect_run(run_mkdisk(args), 2, "", mkdisk_usage);
  }
  for (const char* word : {"woz1", "DSK", "", "2img", "do"}) {
    expect_run(
        run_mkdisk({"--format", word, "a.dsk"}), 2, "",
        std::string("dfy-mkdisk: format must be dsk, po, 2mg, nib, woz or "
                    "d13: ") +
            word + "\n");
  }
  // dfy reads a sector image in ProDOS order exactly when its name ends in
  // .po, so the two orders cannot be asked for against the name.
  for (const char* name : {"a.dsk", "a", "a.po.dsk", "apo", "a.pO.nib"}) {
    expect_run(run_mkdisk({"--format", "po", name}), 2, "",
               std::string("dfy-mkdisk: a ProDOS-order image needs a name "
                           "ending in .po: ") +
                   name + "\n");
  }
  for (const char* name : {"a.po", "a.PO", "x.dsk.pO"}) {
    expect_run(run_mkdisk({"--format", "dsk", name}), 2, "",
               std::string("dfy-mkdisk: a DOS-order image cannot have a name "
                           "ending in .po: ") +
                   name + "\n");
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir));
}

TEST_F(MkdiskTest, NeverOverwritesAnImageOfAnyFormat) {
  for (const char* name : {"old.po", "old.2mg", "old.nib", "old.woz"}) {
    put(name, bytes_of("precious"));
    expect_run(run_mkdisk({name}), 1, "",
               std::string(name) + ": File exists\n");
    EXPECT_EQ(file(name), bytes_of("precious"));
  }
  RunOptions limited;
  limited.file_size_limit = 200000;
  expect_run(run_mkdisk({"big.woz"}, limited), 1, "",
             "big.woz: File too large\n");
  EXPECT_FALSE(std::filesystem::exists(path("big.woz")));
}

TEST_F(MkdiskTest, NewDiskTakesFilesToItsLastSector) {
  expect_run(run_mkdisk({"new.dsk"}), 0, "", "");
  put("fill", Bytes(491 * 256, 'f'));
  expect_run(run({"in", "t", "new.dsk", "FILL", "fill"}), 0, "", "");
  expect_run(run({"dir", "new.dsk"}), 0,
             "\nDisk Volume 254, Free Blocks: 0\n\n"
             "  T 496 FILL                          \n\n",
             "");
}

// Option words are answered or refused, never taken for an image name.
TEST_F(MkdiskTest, OptionWordsAreNeverImageNames) {
  for (const char* word : {"--help", "-h"}) {
    expect_run(run_mkdisk({word}), 0, mkdisk_usage, "");
  }
  expect_run(run_mkdisk({"--version"}), 0,
             std::string("dfy-mkdisk ") + DFY_VERSION + "\n", "");
  for (const std::vector<std::string>& args : {std::vector<std::string>{"-"},
                                               {"-x"},
                                               {"--force"},
                                               {"--help2"},
                                               {"-new.dsk"},
                                               {"-new.dsk", "7"}}) {
    expect_run(run_mkdisk(args), 2, "", mkdisk_usage);
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir));
  // A name that begins with '-' is given with a path before it.
  expect_run(run_mkdisk({"./-new.dsk", "7"}), 0, "", "");
  EXPECT_EQ(file("-new.dsk"), expected_blank(7));
}

}  // namespace
}  // namespace dfy::test
