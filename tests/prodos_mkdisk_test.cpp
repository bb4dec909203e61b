// dfy-mkdisk --fs prodos with --boot and --from, and volumes of more than
// 280 blocks as 2IMG files: the new image's bytes against a volume made
// by dfy's own commands or by the test builder, in every image kind, and
// every refusal leaving no file.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/dfy_test.h"
#include "support/packed_files.h"
#include "support/prodos_volume.h"

namespace dfy::test {
namespace {

class ProdosMkdiskTest : public DfyTest {
 protected:
  // The volumes' creation date: 2023-11-14 22:13.
  void SetUp() override {
    DfyTest::SetUp();
    setenv("SOURCE_DATE_EPOCH", "1700000000", 1);
  }
  void TearDown() override {
    unsetenv("SOURCE_DATE_EPOCH");
    DfyTest::TearDown();
  }
  void expect_sound(const std::string& image) {
    expect_run(run({"check", image}), 0, "No problems found.\n", "");
  }

  // The new volume as dfy's own commands make it: a blank volume, the
  // master's blocks 0-1 written into it, and its PRODOS and BASIC.system
  // stored as AppleSingle files carry them out of the master and back in.
  Bytes booted_blocks(const std::string& master,
                      const std::vector<std::string>& blank_args) {
    std::vector<std::string> args{"--fs", "prodos"};
    args.insert(args.end(), blank_args.begin(), blank_args.end());
    args.push_back("expected.po");
    EXPECT_EQ(run_mkdisk(args).status, 0);
    const Bytes master_bytes = read_file(path(master));
    for (int b = 0; b < 2; ++b) {
      write_file(path("boot.bin"), Bytes(master_bytes.begin() + b * 512,
                                         master_bytes.begin() + (b + 1) * 512));
      EXPECT_EQ(
          run({"block", "-w", "expected.po", std::to_string(b), "boot.bin"})
              .status,
          0);
    }
    for (const char* name : {"PRODOS", "BASIC.system"}) {
      EXPECT_EQ(run({"out", "--as", master, name, "file.as"}).status, 0);
      EXPECT_EQ(run({"in", "as", "expected.po", name, "file.as"}).status, 0);
    }
    const Bytes expected = read_file(path("expected.po"));
    std::filesystem::remove(path("expected.po"));
    return expected;
  }
};

Bytes pattern(std::size_t size, std::uint8_t seed) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<std::uint8_t>((i * 7 + seed) & 0xFF);
  return bytes;
}

ProdosFile system_file(std::uint16_t aux, std::uint8_t access,
                       std::uint32_t created, std::uint32_t modified) {
  ProdosFile options;
  options.type = 0xFF;
  options.aux_type = aux;
  options.access = access;
  options.created = created;
  options.modified = modified;
  return options;
}

// A master: its own boot blocks; before PRODOS a text file, a directory
// whose name ends in .SYSTEM and one with a .SYSTEM file in it; PRODOS a
// locked sapling of the last century; then BASIC.system (shown with lower
// case, a date of this century) and a later .SYSTEM file, neither of which
// the copy of the first .SYSTEM file may mistake for it.
ProdosVolume master_volume(int total_blocks = 280) {
  ProdosVolume master("MASTER", total_blocks);
  for (std::size_t i = 0; i < 1024; ++i)
    master.blocks[i] = static_cast<std::uint8_t>(i * 3 + 1);
  master.add_file(0, "README", pattern(40, 9), ProdosFile{.type = 0x04});
  const int sub = master.add_directory(0, "DIR.SYSTEM");
  master.add_file(sub, "IN.SYSTEM", pattern(30, 8),
                  system_file(0x2000, 0xE3, 0, 0));
  master.add_file(0, "PRODOS", pattern(17128, 1),
                  system_file(0x0000, 0x21, prodos_stamp(88, 9, 15, 0, 0),
                              prodos_stamp(99, 12, 31, 23, 59)));
  ProdosFile basic = system_file(0x2000, 0xC3, prodos_stamp(1, 2, 3, 4, 5),
                                 prodos_stamp(39, 12, 31, 23, 59));
  basic.lower_case = 0x0FC0;  // "system"
  master.add_file(0, "BASIC.SYSTEM", pattern(10240, 2), basic);
  master.add_file(0, "LATER.SYSTEM", pattern(600, 3),
                  system_file(0x2000, 0xE3, 0, 0));
  return master;
}

// The 140K kinds a new volume is written in.
const std::vector<std::pair<std::string, const FormatRow*>> disk_kinds{
    {".po", &prodos_order_row}, {".dsk", &dos_order_row},
    {".do", &dos_order_row},    {".2mg", &two_img_dos_row},
    {".nib", &nib_row},         {".woz", &woz2_row}};

// Every kind of master gives the same volume, in every kind of 140K disk
// and as larger volumes of blocks.
TEST_F(ProdosMkdiskTest, BootCopiesTheBootBlocksAndTheBootFiles) {
  const ProdosVolume master = master_volume();
  master.save(path("master.po"), &prodos_order_row);
  const Bytes want = booted_blocks("master.po", {"--name", "Game"});
  // The boot blocks are the master's; the two files follow the bit map.
  EXPECT_EQ(Bytes(want.begin(), want.begin() + 1024),
            Bytes(master.blocks.begin(), master.blocks.begin() + 1024));
  for (const FormatRow* format : {&prodos_order_row, &dos_order_row,
                                  &two_img_dos_row, &nib_row, &woz2_row}) {
    const std::string name =
        std::string("master-") + format_name(format) + format_extension(format);
    master.save(path(name), format);
    for (const auto& [extension, kind] : disk_kinds) {
      SCOPED_TRACE(name + " to " + extension);
      const std::string made = "new" + extension;
      expect_run(run_mkdisk({"--fs", "prodos", "--boot", name, "--name", "Game",
                             made}),
                 0, "", "");
      EXPECT_EQ(file(made), image_of_blocks(want, kind));
      std::filesystem::remove(path(made));
    }
  }
  put("master.po.gz", gzip(file("master.po")));
  expect_run(run_mkdisk({"--fs", "prodos", "--boot", "master.po.gz", "--name",
                         "Game", "new.dsk.gz"}),
             0, "", "");
  expect_run(run_mkdisk({"--fs", "prodos", "--from", "new.dsk.gz", "new.po"}),
             0, "", "");
  EXPECT_EQ(file("new.po"), want);
  // PRODOS locked, BASIC.system shown as typed, each with its dates.
  expect_run(run({"dir", "-l", "new.po"}), 0,
             "/Game\n\n"
             " NAME            TYPE  BLOCKS  MODIFIED         CREATED         "
             " ENDFILE SUBTYPE\n\n"
             "*PRODOS          SYS      35  31-DEC-99 23:59  15-SEP-88  0:00  "
             "  17128\n"
             " BASIC.system    SYS      21  31-DEC-39 23:59   3-FEB-01  4:05  "
             "  10240\n\n"
             "BLOCKS FREE:  217     BLOCKS USED:   63     TOTAL BLOCKS:  280\n",
             "");
  expect_sound("new.po");

  // A master of 1,600 blocks boots a volume of 65,535 blocks.
  const ProdosVolume big = master_volume(1600);
  big.save(path("big.2mg"), &two_img_blocks_row);
  big.save(path("big.po"), &prodos_order_row);
  const Bytes big_want = booted_blocks("big.po", {"--blocks", "65535"});
  expect_run(run_mkdisk({"--fs", "prodos", "--boot", "big.2mg", "--blocks",
                         "65535", "huge.hdv"}),
             0, "", "");
  EXPECT_EQ(file("huge.hdv"), big_want);
  expect_sound("huge.hdv");
}

// The master of --boot must be a ProDOS volume with a boot loader and a
// PRODOS file in its volume directory; the files must fit. No file is
// left by a refusal.
TEST_F(ProdosMkdiskTest, BootRefusalsCreateNothing) {
  master_volume().save(path("master.po"), &prodos_order_row);
  ProdosVolume no_loader = master_volume();
  std::fill_n(no_loader.blocks.begin(), 1024, 0);
  no_loader.save(path("unbootable.po"), &prodos_order_row);
  ProdosVolume no_prodos("NOPRODOS");
  no_prodos.blocks[0] = 1;
  const int sub = no_prodos.add_directory(0, "SUB");
  no_prodos.add_file(sub, "PRODOS", pattern(100, 1));
  no_prodos.add_directory(0, "PRODOS.DIR");
  no_prodos.save(path("noprodos.po"), &prodos_order_row);
  ProdosVolume first_huge("HUGE", 1600);
  first_huge.blocks[0] = 1;
  first_huge.add_file(0, "PRODOS", pattern(100, 1));
  first_huge.add_file(0, "HUGE.SYSTEM", pattern(300000, 4));
  first_huge.save(path("huge.po"), &prodos_order_row);
  TestImage dos_disk;
  save(dos_disk, "dos.dsk");

  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  const std::vector<Case> cases{
      {{"--boot", "dos.dsk"}, 27, "dos.dsk: not a ProDOS volume.\n"},
      {{"--boot", "missing.po"}, 26, "missing.po: No such file or directory\n"},
      {{"--boot", "unbootable.po"},
       2,
       "unbootable.po: no boot loader in blocks 0-1.\n"},
      {{"--boot", "noprodos.po"},
       2,
       "noprodos.po: no PRODOS file in the volume directory.\n"},
      {{"--boot", "huge.po"}, 3, "Disk Full.\n"},
      {{"--boot", "master.po", "--from", "master.po"},
       2,
       "dfy-mkdisk: --from and --boot cannot be used together\n"},
      {{"--boot", "master.po", "--greeting", "HELLO"},
       2,
       "dfy-mkdisk: --fs prodos makes a ProDOS volume: no --greeting, "
       "--sectors or volume number\n"},
      {{"--boot", "master.po", "--name", "9"},
       2,
       "Bad ProDOS name \"9\": it must begin with a letter.\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"--fs", "prodos"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back("new.po");
    SCOPED_TRACE(command_line(args));
    expect_run(run_mkdisk(args), c.status, "", c.err);
    EXPECT_FALSE(std::filesystem::exists(path("new.po")));
  }
  // The volume of 1,600 blocks takes the file the 280-block one cannot.
  expect_run(run_mkdisk({"--fs", "prodos", "--boot", "huge.po", "--blocks",
                         "1600", "new.po"}),
             0, "", "");
  expect_sound("new.po");
}

// --from copies a 140K volume between every pair of kinds, and a larger
// one between .po, .hdv and 2IMG, block for block: what lies outside the
// files (the boot blocks, a deleted entry, free blocks) comes too.
TEST_F(ProdosMkdiskTest, FromCopiesAVolumeBlockForBlock) {
  ProdosVolume volume = master_volume();
  for (std::size_t i = 0; i < 512; ++i)
    volume.blocks[200 * 512 + i] = static_cast<std::uint8_t>(i);  // free
  for (const FormatRow* from : {&prodos_order_row, &dos_order_row,
                                &two_img_dos_row, &nib_row, &woz2_row}) {
    const std::string source =
        std::string("src-") + format_name(from) + format_extension(from);
    volume.save(path(source), from);
    for (const auto& [extension, kind] : disk_kinds) {
      SCOPED_TRACE(source + " to " + extension);
      const std::string made = "copy" + extension;
      expect_run(run_mkdisk({"--fs", "prodos", "--from", source, made}), 0, "",
                 "");
      EXPECT_EQ(file(made), volume.image(kind));
      std::filesystem::remove(path(made));
    }
  }
  // gzip either way, a 280-block .hdv, and --format.
  expect_run(
      run_mkdisk({"--fs", "prodos", "--from", "src-woz2.woz", "copy.po.gz"}), 0,
      "", "");
  expect_run(run_mkdisk({"--fs", "prodos", "--from", "copy.po.gz", "copy.hdv"}),
             0, "", "");
  EXPECT_EQ(file("copy.hdv"), volume.blocks);
  expect_run(run_mkdisk({"--fs", "prodos", "--from", "copy.hdv", "--format",
                         "nib", "copy.img"}),
             0, "", "");
  EXPECT_EQ(file("copy.img"), volume.image(&nib_row));

  ProdosVolume big = master_volume(1600);
  for (std::size_t i = 0; i < 512; ++i)
    big.blocks[1599 * 512 + i] = static_cast<std::uint8_t>(i);
  big.save(path("big.po"), &prodos_order_row);
  const Bytes two_img = big.image(&two_img_blocks_row);
  for (const std::string source : {"big.po", "big-copy.2mg"}) {
    SCOPED_TRACE(source);
    expect_run(run_mkdisk({"--fs", "prodos", "--from", source, "big-copy.hdv"}),
               0, "", "");
    EXPECT_EQ(file("big-copy.hdv"), big.blocks);
    std::filesystem::remove(path("big-copy.hdv"));
    if (source == "big.po") {
      expect_run(
          run_mkdisk({"--fs", "prodos", "--from", source, "big-copy.2mg"}), 0,
          "", "");
      // The builder's header but for the creator.
      Bytes made = file("big-copy.2mg");
      EXPECT_EQ(Bytes(made.begin() + 4, made.begin() + 8), bytes_of("DFRY"));
      std::copy_n(two_img.begin() + 4, 4, made.begin() + 4);
      EXPECT_EQ(made, two_img);
    }
  }

  const Bytes source_before = file("big.po");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  TestImage dos_disk;
  save(dos_disk, "dos.dsk");
  const std::vector<Case> cases{
      {{"--from", "big.po", "new.dsk"},
       2,
       "dfy-mkdisk: a volume of more than 280 blocks is written as .po, .hdv "
       "or .2mg: new.dsk\n"},
      {{"--from", "big.po", "new.po.gz"},
       2,
       "dfy-mkdisk: a volume as a file of blocks is not written as gzip: "
       "new.po.gz\n"},
      {{"--from", "big.po", "--name", "OTHER", "new.po"},
       2,
       "dfy-mkdisk: a copy keeps the name and the size of its source\n"},
      {{"--from", "big.po", "--blocks", "1600", "new.po"},
       2,
       "dfy-mkdisk: a copy keeps the name and the size of its source\n"},
      {{"--from", "dos.dsk", "new.po"}, 27, "dos.dsk: not a ProDOS volume.\n"},
      {{"--from", "big.po", "new.po", "7"},
       2,
       "dfy-mkdisk: --fs prodos makes a ProDOS volume: no --greeting, "
       "--sectors or volume number\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"--fs", "prodos"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(command_line(args));
    expect_run(run_mkdisk(args), c.status, "", c.err);
    for (const char* name : {"new.dsk", "new.po.gz", "new.po"})
      EXPECT_FALSE(std::filesystem::exists(path(name))) << name;
  }
  EXPECT_EQ(file("big.po"), source_before);
}

// A block of a nibble source that cannot be read ends the copy before the
// new file is made.
TEST_F(ProdosMkdiskTest, FromAnUnreadableBlockLeavesNoFile) {
  master_volume().save(path("src.nib"), &nib_row);
  Bytes bytes = file("src.nib");
  // Block 100 is track 12; its halves are sectors of that track. Spoil
  // every data field of the track.
  const std::size_t track = 12 * 6656;
  for (std::size_t i = 0; i < 6656; i += 40)
    bytes[track + i] ^= 0x01;
  put("src.nib", bytes);
  expect_run(run_mkdisk({"--fs", "prodos", "--from", "src.nib", "copy.po"}), 38,
             "", "Unreadable block 96.\n");
  EXPECT_FALSE(std::filesystem::exists(path("copy.po")));
}

// Blank volumes of more than 280 blocks as 2IMG files: a header in ProDOS
// order with the block count, then the blocks as a .po of that size holds
// them.
TEST_F(ProdosMkdiskTest, LargerVolumesAsTwoImgFiles) {
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{
           {"--blocks", "1600", "big.2mg"},
           {"--blocks", "1600", "--format", "2mg", "big.img"},
           {"--blocks", "1600", "BIG.2MG"},
       }) {
    std::vector<std::string> line{"--fs", "prodos"};
    line.insert(line.end(), args.begin(), args.end());
    SCOPED_TRACE(command_line(line));
    const std::string made = args.back();
    expect_run(run_mkdisk(line), 0, "", "");
    expect_run(run_mkdisk({"--fs", "prodos", "--blocks", "1600", "big.po"}), 0,
               "", "");
    Bytes want = image_of_blocks(file("big.po"), &two_img_blocks_row);
    std::copy_n("DFRY", 4, want.begin() + 4);
    EXPECT_EQ(file(made), want);
    const RunResult listing = run({"dir", made});
    EXPECT_TRUE(listing.out.ends_with(
        "BLOCKS FREE: 1593     BLOCKS USED:    7     TOTAL BLOCKS: 1600\n"))
        << listing.out;
    put("t.txt", bytes_of("HI\n"));
    expect_run(run({"in", "t", made, "NOTES", "t.txt"}), 0, "", "");
    expect_run(run({"out", made, "NOTES"}), 0, "HI\n", "");
    expect_sound(made);
    std::filesystem::remove(path(made));
    std::filesystem::remove(path("big.po"));
  }
  expect_run(
      run_mkdisk(
          {"--fs", "prodos", "--blocks", "1600", "--format", "nib", "big.nib"}),
      2, "",
      "dfy-mkdisk: a volume of more than 280 blocks is written as .po, .hdv "
      "or .2mg: big.nib\n");
  expect_run(run_mkdisk({"--fs", "prodos", "--blocks", "1600", "big.2mg.gz"}),
             2, "",
             "dfy-mkdisk: a volume as a file of blocks is not written as "
             "gzip: big.2mg.gz\n");
  EXPECT_FALSE(std::filesystem::exists(path("big.nib")));
  EXPECT_FALSE(std::filesystem::exists(path("big.2mg.gz")));
}

}  // namespace
}  // namespace dfy::test
