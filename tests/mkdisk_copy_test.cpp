// dfy-mkdisk --boot and --from: a blank disk with a master's boot tracks
// and greeting name, and a sector-for-sector copy into another format.
// The masters are made here by the test image builder: a boot sector
// count of 1 and bytes of their own on tracks 0-2.
#include <string>
#include <vector>

#include "support/dfy_test.h"

namespace dfy::test {
namespace {

using MkdiskCopyTest = DfyTest;

constexpr std::size_t greeting_at = sector_offset(1, 9) + 0x75;
constexpr std::size_t boot_bytes = 3 * 16 * 256;

// A master disk: every byte of tracks 0-2 its own, the boot sector count
// first, the greeting HELLO, and a file (which is not copied).
TestImage master_disk(std::uint8_t first_byte = 0x01) {
  TestImage master(33);
  for (std::size_t i = 0; i < boot_bytes; ++i)
    master.bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
  master.bytes[0] = first_byte;
  const std::string hello = "HELLO";
  for (std::size_t i = 0; i < 30; ++i) {
    master.bytes[greeting_at + i] =
        i < hello.size() ? static_cast<std::uint8_t>(hello[i] | 0x80) : 0xA0;
  }
  master.add_file("ON MASTER", 0x00, dos_text("NOT COPIED\n"));
  return master;
}

// A blank disk of the volume with the master's tracks 0-2.
Bytes booting_blank(const TestImage& master, std::uint8_t volume) {
  Bytes want = TestImage(volume).bytes;
  std::copy_n(master.bytes.begin(), boot_bytes, want.begin());
  return want;
}

Bytes with_greeting(Bytes disk, const std::string& name) {
  for (std::size_t i = 0; i < 30; ++i) {
    disk[greeting_at + i] =
        i < name.size() ? static_cast<std::uint8_t>(name[i] | 0x80) : 0xA0;
  }
  return disk;
}

TEST_F(MkdiskCopyTest, BootCopiesTheMastersTracksFromAnyFormat) {
  const TestImage master = master_disk();
  for (const FormatRow* format : all_image_formats) {
    SCOPED_TRACE(format_name(format));
    const std::string name =
        std::string("master-") + format_name(format) + format_extension(format);
    save(master, name, format);
    const std::string made = std::string("new-") + format_name(format);
    expect_run(run_mkdisk({"--boot", name, made + ".dsk"}), 0, "", "");
    EXPECT_EQ(file(made + ".dsk"), booting_blank(master, 254));
    // The greeting names the program DOS runs; the volume and format are
    // the new disk's own.
    expect_run(run_mkdisk({"--greeting", "STARTUP", made + ".woz", "--boot",
                           name, "12"}),
               0, "", "");
    EXPECT_EQ(dos_order_of(path(made + ".woz")),
              with_greeting(booting_blank(master, 12), "STARTUP"));
  }
  expect_run(run({"dir", "new-dsk.dsk"}), 0,
             "\nDisk Volume 254, Free Blocks: 496\n\n\n", "");
  expect_run(run({"check", "new-nib.woz"}), 0, "No problems found.\n", "");
  // A name is cut to 30 characters, as in cuts it.
  expect_run(run_mkdisk({"--boot", "master-dsk.dsk", "--greeting",
                         std::string(40, 'G'), "long.dsk"}),
             0, "", "");
  EXPECT_EQ(file("long.dsk"),
            with_greeting(booting_blank(master, 254), std::string(30, 'G')));
}

TEST_F(MkdiskCopyTest, BootRefusalsCreateNothing) {
  save(master_disk(), "master.dsk");
  save(master_disk(0x00), "plain.dsk");
  save(master_disk(0x02), "other.dsk");
  put("junk.dsk", Bytes(143360, 0x01));
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  const std::vector<Case> cases{
      {{"--boot", "plain.dsk", "new.dsk"},
       2,
       "plain.dsk: no DOS boot image on tracks 0-2.\n"},
      {{"--boot", "other.dsk", "new.dsk"},
       2,
       "other.dsk: no DOS boot image on tracks 0-2.\n"},
      {{"--boot", "master.dsk", "--greeting", "1ST", "new.dsk"},
       2,
       "Bad first filename character, must be >= 'A'.\n"},
      {{"--boot", "master.dsk", "--greeting", "", "new.dsk"},
       2,
       "Bad first filename character, must be >= 'A'.\n"},
      {{"--boot", "master.dsk", "--greeting", "A,B", "new.dsk"},
       2,
       "Filename must not contain a comma.\n"},
      {{"--greeting", "HELLO", "new.dsk"},
       2,
       "dfy-mkdisk: --greeting needs --boot\n"},
      {{"--boot", "master.dsk", "--from", "master.dsk", "new.dsk"},
       2,
       "dfy-mkdisk: --from and --boot cannot be used together\n"},
      {{"--from", "master.dsk", "new.dsk", "7"},
       2,
       "dfy-mkdisk: a copy keeps the volume of its source: 7\n"},
      {{"--boot", "master.dsk", "new.dsk", "0"},
       2,
       "dfy-mkdisk: volume must be a number from 1 to 254: 0\n"},
      {{"--boot", "missing.dsk", "new.dsk"},
       26,
       "missing.dsk: No such file or directory\n"},
      {{"--from", "missing.dsk", "new.dsk"},
       26,
       "missing.dsk: No such file or directory\n"},
      {{"--boot", "junk.dsk", "new.dsk"},
       27,
       "Not an Apple DOS 3.3 .dsk image.\n"},
      {{"--from", "junk.dsk", "new.dsk"},
       27,
       "Not an Apple DOS 3.3 .dsk image.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(command_line(c.args));
    expect_run(run_mkdisk(c.args), c.status, "", c.err);
    EXPECT_FALSE(std::filesystem::exists(path("new.dsk")));
  }
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--boot"},
        {"new.dsk", "--boot"},
        {"--from", "a.dsk", "--from", "a.dsk", "new.dsk"},
        {"--boot", "master.dsk", "--boot", "master.dsk", "new.dsk"},
        {"--boot", "master.dsk", "--greeting"}}) {
    EXPECT_EQ(run_mkdisk(args).status, 2) << command_line(args);
    EXPECT_FALSE(std::filesystem::exists(path("new.dsk")));
  }
  // An existing file is never overwritten.
  put("old.dsk", bytes_of("precious"));
  expect_run(run_mkdisk({"--boot", "master.dsk", "old.dsk"}), 1, "",
             "old.dsk: File exists\n");
  EXPECT_EQ(file("old.dsk"), bytes_of("precious"));
}

// A disk with something in every corner: boot tracks, files, a deleted
// entry, bytes in free sectors, and a volume of its own.
TestImage busy_disk() {
  TestImage disk = master_disk();
  disk.bytes[sector_offset(17, 0) + 6] = 77;
  disk.add_file("CODE", 0x84, binary_content(0x300, Bytes(700, 0x60)));
  const PlacedFile gone = disk.add_file("GONE", 0x00, dos_text("GONE\n"));
  disk.bytes[gone.entry_pos] = 0xFF;
  for (int s = 0; s < 16; ++s)
    disk.sector(30, s)[s] = static_cast<std::uint8_t>(0xC0 + s);
  return disk;
}

// Every format dfy-mkdisk writes, by its --format word.
const std::vector<std::pair<std::string, const FormatRow*>> written_formats{
    {"dsk", &dos_order_row},
    {"po", &prodos_order_row},
    {"2mg", &two_img_dos_row},
    {"nib", &nib_row},
    {"woz", &woz2_row}};

TEST_F(MkdiskCopyTest, FromGivesTheSameSectorsBetweenEveryPairOfFormats) {
  const TestImage disk = busy_disk();
  for (const FormatRow* from : all_image_formats) {
    const std::string source =
        std::string("src-") + format_name(from) + format_extension(from);
    disk.save(path(source), from, 77);
    for (const auto& [word, to] : written_formats) {
      SCOPED_TRACE(std::string(format_name(from)) + " to " + word);
      const std::string made = std::string("copy-") + format_name(from) + "-" +
                               format_name(to) + format_extension(to);
      expect_run(run_mkdisk({"--from", source, made}), 0, "", "");
      // The file is the writer's own encoding of the disk, its volume in
      // the address fields and the 2IMG header.
      disk.save(path("expected"), to, 77);
      EXPECT_EQ(file(made), file("expected"));
      EXPECT_EQ(dos_order_of(path(made)), disk.bytes);
      std::filesystem::remove(path("expected"));
    }
  }
  // --format names the format outright, as for a blank disk.
  expect_run(run_mkdisk({"--from", "src-woz2.woz", "--format", "nib", "x.img"}),
             0, "", "");
  EXPECT_EQ(decode_image(file("x.img"), &nib_row), disk.bytes);
  expect_run(run({"dir", "copy-nib-woz2.woz"}), 0,
             run({"dir", "src-dsk.dsk"}).out, "");
}

TEST_F(MkdiskCopyTest, FromAnUnreadableSectorLeavesNoFile) {
  const TestImage disk = busy_disk();
  for (const FormatRow* format : {&nib_row, &woz2_row}) {
    SCOPED_TRACE(format_name(format));
    const std::string source = std::string("bad") + format_extension(format);
    disk.save(path(source), format);
    Bytes bytes = file(source);
    const std::size_t field = data_field_position(bytes, format, 30, 4);
    flip_bit(bytes, format,
             format == &nib_row ? field + 100 : field + 100 * 8 + 3, 3);
    put(source, bytes);
    expect_run(run_mkdisk({"--from", source, "copy.dsk"}), 38, "",
               "Unreadable sector: track 30, sector 4.\n");
    EXPECT_FALSE(std::filesystem::exists(path("copy.dsk")));
  }
}

}  // namespace
}  // namespace dfy::test
