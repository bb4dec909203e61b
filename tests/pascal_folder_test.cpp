// unpack and pack of Apple Pascal volumes: the same image back from the
// folder in every image kind a volume is held in, the manifest's keys,
// what pack refuses, and what unpack does with a damaged directory.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/dfy_test.h"
#include "support/packed_files.h"
#include "support/pascal_volume.h"

namespace dfy::test {
namespace {

namespace fs = std::filesystem;

using PascalFolderTest = DfyTest;

Bytes pattern(std::size_t size, int seed) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<std::uint8_t>(
        (i * 13 + static_cast<std::size_t>(seed) * 7 + 1) & 0xFF);
  return bytes;
}

constexpr std::size_t directory_start = 2 * 512;

// A date word that is no date: month 13.
constexpr std::uint16_t no_date_word = (80 << 9) | (1 << 4) | 13;

// Every kind, a kind word with its high bit set and one of kind 12, dates,
// no date and a word that is no date, gaps between files, a name with a
// byte above 127, and bytes in every place the directory's fields do not
// name: the tail of a last block, a name field's padding, the header's
// reserved bytes, a stale entry after the last, the boot blocks.
PascalVolume rich_volume(int blocks = 280) {
  PascalVolume v("RICH", blocks);
  v.add_file("SYSTEM.PASCAL", pattern(3000, 1), {2, pascal_date(1979, 5, 4)});
  v.add_file("NOTES.TEXT",
             pascal_text("program hello;\n  begin\n    writeln('hi')\n"
                         "  end.\n"),
             {3, pascal_date(1986, 3, 14), 2});
  v.add_file("SYSTEM.MISCINFO", pattern(192, 2), {4});
  v.add_file("DATA.FILE", pattern(1500, 3), {0x8005, 0, 1});
  v.add_file("PIC.GRAF", pattern(1024, 4), {6});
  v.add_file("PIC.FOTO", pattern(8192, 5), {7, pascal_date(2027, 12, 31), 3});
  v.add_file("BAD.00072", pattern(512, 6), {1});
  v.add_file("SECURE", pattern(700, 7), {8, no_date_word});
  v.add_file("UNTYPED", pattern(10, 8), {0});
  v.add_file("ODD.KIND", pattern(600, 9), {12, pascal_date(1900, 1, 1)});
  v.add_file("N\xC9", pattern(1, 10), {5});
  // The tail of SYSTEM.PASCAL's last block (block 11; it uses 440 bytes).
  v.block(11)[500] = 0xEE;
  // Padding after "UNTYPED" in its name field, and after "RICH".
  v.blocks[PascalVolume::record_offset(9, 7 + 7)] = 'Q';
  v.blocks[directory_start + 7 + 5] = 'Z';
  v.put_u16(18, 0x0102);                   // last access
  v.put_u16(20, pascal_date(1986, 1, 1));  // date set
  v.blocks[directory_start + 23] = 0x5A;   // reserved
  // A stale entry after the last, as a removal leaves one.
  const std::size_t stale = PascalVolume::record_offset(12);
  for (std::size_t i = 0; i < 26; ++i)
    v.blocks[stale + i] = static_cast<std::uint8_t>(0x30 + i);
  for (int i = 0; i < 1024; i += 3)
    v.blocks[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
  return v;
}

// The image kinds a 140K volume is held in, by their names.
struct Kind {
  const char* extension;
  const FormatRow* format;
  bool gzipped;
};
const Kind kinds[] = {
    {".po", &prodos_order_row, false},   {".dsk", &dos_order_row, false},
    {".do", &dos_order_row, false},      {".2mg", &two_img_dos_row, false},
    {".nib", &nib_row, false},           {".woz", &woz2_row, false},
    {".po.gz", &prodos_order_row, true}, {".dsk.gz", &dos_order_row, true},
};

Bytes image_file(const PascalVolume& volume, const Kind& kind) {
  const Bytes image = volume.image(kind.format);
  return kind.gzipped ? gzip(image) : image;
}

Bytes unzipped(const Bytes& bytes, const Kind& kind) {
  return kind.gzipped ? gunzip(bytes) : bytes;
}

std::string text_of(const Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

TEST_F(PascalFolderTest, PackGivesTheSameImageBackInEveryKind) {
  const PascalVolume volume = rich_volume();
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.extension);
    const std::string source = std::string("v") + kind.extension;
    const std::string packed = std::string("w") + kind.extension;
    put(source, image_file(volume, kind));
    expect_run(run({"unpack", source, "folder"}), 0, "", "");
    expect_run(run({"pack", "folder", packed}), 0, "", "");
    EXPECT_EQ(unzipped(file(packed), kind), volume.image(kind.format));
    fs::remove_all(path("folder"));
  }
}

// A folder unpacked from one kind packs into any other: the same blocks.
TEST_F(PascalFolderTest, TheFolderPacksIntoAnyKind) {
  const PascalVolume volume = rich_volume();
  volume.save(path("v.nib"), &nib_row);
  expect_run(run({"unpack", "v.nib", "folder"}), 0, "", "");
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.extension);
    const std::string packed = std::string("w") + kind.extension;
    expect_run(run({"pack", "folder", packed}), 0, "", "");
    EXPECT_EQ(unzipped(file(packed), kind), volume.image(kind.format));
  }
  expect_run(run({"pack", "--format", "po", "folder", "x.po"}), 0, "", "");
  EXPECT_EQ(file("x.po"), volume.blocks);
}

// A volume larger than a 140K disk comes back as a file of its blocks.
TEST_F(PascalFolderTest, An800KVolumeComesBackAsItsBlocks) {
  PascalVolume volume = rich_volume(1600);
  volume.add_file("LAST.DATA", pattern(5000, 11), {5, 0, 1500});
  for (const char* name : {"big.po", "big.hdv"}) {
    SCOPED_TRACE(name);
    volume.save(path(name), &block_image_row);
    expect_run(run({"unpack", name, "folder"}), 0, "", "");
    expect_run(run({"pack", "folder", std::string("w-") + name}), 0, "", "");
    EXPECT_EQ(file(std::string("w-") + name), volume.blocks);
    fs::remove_all(path("folder"));
  }
  volume.save(path("big.po"), &block_image_row);
  expect_run(run({"unpack", "big.po", "folder"}), 0, "", "");
  expect_run(run({"pack", "folder", "w.po.gz"}), 0, "", "");
  EXPECT_EQ(gunzip(file("w.po.gz")), volume.blocks);
  // Anything but a file of blocks is refused, and nothing is left.
  for (const char* name : {"w.dsk", "w.woz", "w.2mg", "w.nib"}) {
    SCOPED_TRACE(name);
    expect_run(run({"pack", "folder", name}), 35, "",
               std::string(name) +
                   ": a volume of more than 280 blocks is written as .po or "
                   ".hdv.\n");
    EXPECT_FALSE(fs::exists(path(name)));
  }
}

TEST_F(PascalFolderTest, A13SectorDiskIsRefused) {
  rich_volume().save(path("v.po"), &prodos_order_row);
  expect_run(run({"unpack", "v.po", "folder"}), 0, "", "");
  expect_run(run({"pack", "folder", "w.d13"}), 35, "",
             "w.d13: a Pascal volume needs a 16-sector disk.\n");
  EXPECT_FALSE(fs::exists(path("w.d13")));
}

// The manifest: every key unpack writes, each optional one where the
// directory needs it; every file raw, as out -r gives it.
TEST_F(PascalFolderTest, TheManifestKeepsTheDirectory) {
  const PascalVolume volume = rich_volume();
  volume.save(path("v.po"), &prodos_order_row);
  expect_run(run({"unpack", "v.po", "folder"}), 0, "", "");
  EXPECT_EQ(
      text_of(file("folder/disk.json")),
      "{\n"
      "  \"fs\": \"pascal\",\n"
      "  \"volume_name\": \"RICH\",\n"
      "  \"volume_name_hex\": \"0452494348005a00\",\n"
      "  \"blocks\": 280,\n"
      "  \"last_access\": 258,\n"
      "  \"date_set\": \"1986-01-01\",\n"
      "  \"reserved\": \"005a0000\",\n"
      "  \"boot\": \"boot.bin\",\n"
      "  \"directory_rest\": "
      "\"303132333435363738393a3b3c3d3e3f40414243444546474849\",\n"
      "  \"files\": [\n"
      "    {\"name\": \"SYSTEM.PASCAL\", \"kind\": \"code\", \"file\": "
      "\"SYSTEM.PASCAL.raw\", \"first_block\": 6, \"modified\": "
      "\"1979-05-04\", \"tail\": \"" +
          std::string(120, '0') +
          "ee\"},\n"

          "    {\"name\": \"NOTES.TEXT\", \"kind\": \"text\", \"file\": "
          "\"NOTES.TEXT.raw\", \"first_block\": 14, \"modified\": "
          "\"1986-03-14\"},\n"
          "    {\"name\": \"SYSTEM.MISCINFO\", \"kind\": \"info\", \"file\": "
          "\"SYSTEM.MISCINFO.raw\", \"first_block\": 18, \"modified\": null},\n"
          "    {\"name\": \"DATA.FILE\", \"kind\": \"data\", \"kind_word\": "
          "32773, \"file\": \"DATA.FILE.raw\", \"first_block\": 20, "
          "\"modified\": null},\n"
          "    {\"name\": \"PIC.GRAF\", \"kind\": \"graf\", \"file\": "
          "\"PIC.GRAF.raw\", \"first_block\": 23, \"modified\": null},\n"
          "    {\"name\": \"PIC.FOTO\", \"kind\": \"foto\", \"file\": "
          "\"PIC.FOTO.raw\", \"first_block\": 28, \"modified\": "
          "\"2027-12-31\"},\n"
          "    {\"name\": \"BAD.00072\", \"kind\": \"bad\", \"file\": "
          "\"BAD.00072.raw\", \"first_block\": 44, \"modified\": null},\n"
          "    {\"name\": \"SECURE\", \"kind\": \"securedir\", \"file\": "
          "\"SECURE.raw\", \"first_block\": 45, \"modified\": 40989},\n"
          "    {\"name\": \"UNTYPED\", \"name_hex\": "
          "\"07554e54595045445100000000000000\", \"kind\": \"untyped\", "
          "\"file\": \"UNTYPED.raw\", \"first_block\": 47, \"modified\": "
          "null},\n"
          "    {\"name\": \"ODD.KIND\", \"kind_word\": 12, \"file\": "
          "\"ODD.KIND.raw\", \"first_block\": 48, \"modified\": "
          "\"1900-01-01\"},\n"
          "    {\"name\": \"N\\u00c9\", \"kind\": \"data\", \"file\": "
          "\"N_.raw\", "
          "\"first_block\": 50, \"modified\": null}\n"
          "  ]\n"
          "}\n");
  Bytes boot(volume.blocks.begin(), volume.blocks.begin() + 1024);
  EXPECT_EQ(file("folder/boot.bin"), boot);
  expect_run(run({"out", "-r", "v.po", "NOTES.TEXT", "notes.raw"}), 0, "", "");
  EXPECT_EQ(file("folder/NOTES.TEXT.raw"), file("notes.raw"));
}

// Blocks no file covers come back as zeros; nothing else changes.
TEST_F(PascalFolderTest, FreeBlocksComeBackAsZeros) {
  PascalVolume volume = rich_volume();
  volume.block(13)[7] = 0x99;   // in the gap before NOTES.TEXT
  volume.block(279)[0] = 0x98;  // after the last file
  volume.save(path("v.po"), &prodos_order_row);
  expect_run(run({"unpack", "v.po", "folder"}), 0, "", "");
  expect_run(run({"pack", "folder", "w.po"}), 0, "", "");
  volume.block(13)[7] = 0;
  volume.block(279)[0] = 0;
  EXPECT_EQ(file("w.po"), volume.blocks);
}

// A volume with no files and nothing in its boot blocks.
TEST_F(PascalFolderTest, AnEmptyVolume) {
  PascalVolume volume("EMPTY");
  volume.save(path("v.dsk"), &dos_order_row);
  expect_run(run({"unpack", "v.dsk", "folder"}), 0, "", "");
  EXPECT_EQ(text_of(file("folder/disk.json")),
            "{\n  \"fs\": \"pascal\",\n  \"volume_name\": \"EMPTY\",\n"
            "  \"blocks\": 280,\n  \"last_access\": 0,\n"
            "  \"date_set\": null,\n  \"boot\": null,\n  \"files\": []\n}\n");
  expect_run(run({"pack", "folder", "w.dsk"}), 0, "", "");
  EXPECT_EQ(file("w.dsk"), file("v.dsk"));
}

// A person's own folder: next_block and last_bytes left out come from the
// host file's size; a file edited longer moves nothing.
TEST_F(PascalFolderTest, AnEditedFileTakesTheBlocksItsSizeNeeds) {
  PascalVolume volume("EDIT");
  volume.add_file("A.DATA", pattern(600, 1), {5});
  volume.add_file("B.DATA", pattern(100, 2), {5, 0, 3});
  volume.save(path("v.po"), &prodos_order_row);
  expect_run(run({"unpack", "v.po", "folder"}), 0, "", "");
  put("folder/A.DATA.raw", pattern(1500, 3));  // 3 blocks: 6-8, the gap
  expect_run(run({"pack", "folder", "w.po"}), 0, "", "");
  PascalVolume edited("EDIT");
  edited.add_file("A.DATA", pattern(1500, 3), {5});
  edited.add_file("B.DATA", pattern(100, 2), {5, 0, 2});
  EXPECT_EQ(file("w.po"), edited.blocks);
  put("folder/A.DATA.raw", pattern(2600, 3));  // 6 blocks: into B.DATA's
  expect_run(run({"pack", "folder", "x.po"}), 41, "",
             "folder/disk.json: file 2 (\"B.DATA\"): blocks 11 to 11 overlap "
             "those of file 1 (6 to 11)\n");
  EXPECT_FALSE(fs::exists(path("x.po")));
}

// What pack refuses, each with status 41 and nothing made.
TEST_F(PascalFolderTest, PackRefusesAManifestItCannotLayOut) {
  PascalVolume volume("V");
  volume.add_file("A.TEXT", pattern(1000, 1), {3});
  volume.add_file("B.CODE", pattern(512, 2), {2, 0, 2});
  volume.save(path("v.po"), &prodos_order_row);
  expect_run(run({"unpack", "v.po", "good"}), 0, "", "");
  const std::string good = text_of(file("good/disk.json"));
  ASSERT_EQ(good,
            "{\n  \"fs\": \"pascal\",\n  \"volume_name\": \"V\",\n"
            "  \"blocks\": 280,\n  \"last_access\": 0,\n"
            "  \"date_set\": null,\n  \"boot\": null,\n  \"files\": [\n"
            "    {\"name\": \"A.TEXT\", \"kind\": \"text\", \"file\": "
            "\"A.TEXT.raw\", \"first_block\": 6, \"modified\": null},\n"
            "    {\"name\": \"B.CODE\", \"kind\": \"code\", \"file\": "
            "\"B.CODE.raw\", \"first_block\": 10, \"modified\": null}\n"
            "  ]\n}\n");
  std::string many_files;
  for (int i = 0; i < 78; ++i) {
    many_files += std::string(i == 0 ? "" : ", ") + "{\"name\": \"F" +
                  std::to_string(i) +
                  "\", \"kind\": \"data\", \"file\": \"A.TEXT.raw\", "
                  "\"first_block\": " +
                  std::to_string(6 + 2 * i) + "}";
  }
  struct Case {
    const char* what;
    std::string from;  // replaced in the good manifest by `to`
    std::string to;
    std::string err;  // after "f/disk.json: "
  };
  const std::string a = "file 1 (\"A.TEXT\"): ";
  const std::string b = "file 2 (\"B.CODE\"): ";
  const std::vector<Case> cases = {
      {"overlapping files", "\"first_block\": 10", "\"first_block\": 7",
       b + "blocks 7 to 7 overlap those of file 1 (6 to 7)"},
      {"a file past the volume's end", "\"first_block\": 10",
       "\"first_block\": 280",
       b + "file \"B.CODE.raw\" holds 512 bytes, which from block 280 run "
           "past the volume's 280 blocks"},
      {"blocks given past the end", "\"first_block\": 10",
       "\"first_block\": 270, \"next_block\": 290, \"last_bytes\": 512",
       b + "blocks 270 to 289 lie past the volume's 280 blocks"},
      {"an empty file past the volume's end", "\"first_block\": 10",
       "\"first_block\": 300, \"next_block\": 300, \"last_bytes\": 512",
       b + "first block 300 lies past the volume's 280 blocks"},
      {"a file in the directory", "\"first_block\": 6", "\"first_block\": 3",
       a + "first block 3 lies in the boot blocks and directory (blocks "
           "0-5)"},
      {"next before first", "\"first_block\": 10",
       "\"first_block\": 10, \"next_block\": 9, \"last_bytes\": 512",
       b + "next block 9 comes before its first block 10"},
      {"a last block of no bytes", "\"first_block\": 10",
       "\"first_block\": 10, \"next_block\": 11, \"last_bytes\": 0",
       b + "\"last_bytes\" must be a number from 1 to 512"},
      {"blocks the host file does not fill", "\"first_block\": 10",
       "\"first_block\": 10, \"next_block\": 12, \"last_bytes\": 512",
       b + "file \"B.CODE.raw\" holds 512 bytes; \"next_block\" and "
           "\"last_bytes\" say 1024"},
      {"next block alone", "\"first_block\": 10",
       "\"first_block\": 10, \"next_block\": 11",
       b + "give \"next_block\" and \"last_bytes\" together"},
      {"a bad kind", "\"kind\": \"code\"", "\"kind\": \"poem\"",
       b + "\"kind\" must be untyped, bad, code, text, info, data, graf, "
           "foto or securedir"},
      {"a kind word of another kind", "\"kind\": \"code\"",
       "\"kind\": \"code\", \"kind_word\": 3",
       b + "\"kind_word\" 3 is not of kind \"code\""},
      {"no kind", "\"kind\": \"code\", ", "", b + "\"kind\" is missing"},
      {"a name too long", "\"B.CODE\"", "\"SIXTEEN.LETTERSX\"",
       "file 2 (\"SIXTEEN.LETTERSX\"): \"name\" is longer than 15 characters"},
      {"a character above U+00FF", "\"B.CODE\"", "\"B\\u0100\"",
       "file 2 (\"B\xC4\x80\"): \"name\" has a character above U+00FF"},
      {"an empty name", "\"B.CODE\"", "\"\"", "file 2: \"name\" is empty"},
      {"a name field that does not hold the name", "\"name\": \"B.CODE\"",
       "\"name\": \"B.CODE\", \"name_hex\": "
       "\"06422e434f4446000000000000000000\"",
       b + "\"name_hex\" does not hold \"name\""},
      {"a volume name field that does not hold it", "\"V\"",
       "\"V\", \"volume_name_hex\": \"0157000000000000\"",
       "\"volume_name_hex\" does not hold \"volume_name\""},
      {"a volume name of eight", "\"V\"", "\"EIGHT.VO\"",
       "\"volume_name\" must be 1-7 characters"},
      {"too few blocks", "\"blocks\": 280", "\"blocks\": 279",
       "\"blocks\" must be a number from 280 to 65535"},
      {"a bad date", "\"modified\": null}\n  ]",
       "\"modified\": \"1986-13-01\"}\n  ]",
       b + "\"modified\" must be \"YYYY-MM-DD\" (1900-2027), null, or a "
           "date word from 0 to 65535"},
      {"a year past 2027", "\"date_set\": null", "\"date_set\": \"2028-01-01\"",
       "\"date_set\" must be \"YYYY-MM-DD\" (1900-2027), null, or a date "
       "word from 0 to 65535"},
      {"a tail longer than the last block holds", "\"first_block\": 6",
       "\"first_block\": 6, \"tail\": \"" + std::string(2 * 25, 'a') + "\"",
       a + "\"tail\" holds 25 bytes; the last block has 24 after those used"},
      {"a missing host file", "\"B.CODE.raw\"", "\"GONE\"",
       b + "file \"GONE\" is missing"},
      {"an unknown key", "\"first_block\": 10",
       "\"first_block\": 10, \"colour\": 1", b + "unknown key \"colour\""},
      {"an unknown top-level key", "\"blocks\"", "\"colour\": 1, \"blocks\"",
       "unknown key \"colour\""},
      {"no files", "\"files\"", "\"other_files\"",
       "unknown key \"other_files\""},
      {"too many files", good.substr(good.find("\"files\": [")),
       "\"files\": [" + many_files + "]}",
       "file 78 (\"F77\"): more files than a directory holds (77)"},
      {"a boot file of the wrong size", "\"boot\": null",
       "\"boot\": \"A.TEXT.raw\"",
       "boot file \"A.TEXT.raw\" must hold 1024 bytes"},
      {"a directory rest longer than the directory has", "\"boot\": null",
       "\"boot\": null, \"directory_rest\": \"" + std::string(2 * 1971, '1') +
           "\"",
       "\"directory_rest\" holds 1971 bytes; the directory has 1970 after "
       "its 2 entries"},
      {"JSON that does not parse", "\"blocks\": 280", "\"blocks\": 280,,",
       ":4:17: Missing a name for object member."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = good;
    const std::size_t at = text.find(c.from);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, c.from.size(), c.to);
    fs::remove_all(path("f"));
    fs::remove(path("w.po"));
    fs::copy(path("good"), path("f"));
    put("f/disk.json", bytes_of(text));
    const RunResult result = run({"pack", "f", "w.po"});
    EXPECT_EQ(result.status, 41);
    EXPECT_EQ(result.out, "");
    if (!c.err.empty()) {
      EXPECT_EQ(result.err, "f/disk.json" +
                                std::string(c.err[0] == ':' ? "" : ": ") +
                                c.err + "\n");
    }
    EXPECT_FALSE(fs::exists(path("w.po")));
  }
}

// A damaged directory: unpack writes what it can read of every entry,
// says what is wrong with each damaged one, and ends with status 37, the
// folder kept; pack then refuses what cannot be laid out.
TEST_F(PascalFolderTest, ADamagedDirectoryIsUnpackedAsFarAsItReads) {
  PascalVolume volume("HURT");
  volume.add_file("A.DATA", pattern(1500, 1), {5});
  volume.add_file("B.DATA", pattern(700, 2), {5});
  volume.add_file("C.DATA", pattern(512, 3), {5});
  volume.set_entry(2, "B.DATA", 5, 7, 9, 188);      // into A.DATA's blocks
  volume.set_entry(3, "C.DATA", 5, 278, 290, 512);  // past the end
  volume.save(path("v.po"), &prodos_order_row);
  expect_run(run({"unpack", "v.po", "folder"}), 37, "",
             "\"B.DATA\": its blocks overlap those of file 1\n"
             "\"C.DATA\": runs past the volume's 280 blocks\n");
  const std::string manifest = text_of(file("folder/disk.json"));
  // B.DATA keeps the bytes of its last block after those it uses.
  EXPECT_NE(manifest.find("{\"name\": \"B.DATA\", \"kind\": \"data\", "
                          "\"file\": \"B.DATA.raw\", \"first_block\": 7, "
                          "\"modified\": null, \"tail\": \""),
            std::string::npos)
      << manifest;
  EXPECT_NE(manifest.find("\", \"damaged\": \"its blocks overlap those of "
                          "file 1\"},\n"),
            std::string::npos)
      << manifest;
  EXPECT_NE(manifest.find("{\"name\": \"C.DATA\", \"kind\": \"data\", "
                          "\"file\": \"C.DATA.raw\", \"first_block\": 278, "
                          "\"next_block\": 290, \"last_bytes\": 512, "
                          "\"modified\": null, \"damaged\": \"runs past the "
                          "volume's 280 blocks\"}"),
            std::string::npos)
      << manifest;
  EXPECT_EQ(file("folder/A.DATA.raw"), pattern(1500, 1));
  Bytes b_data(volume.blocks.begin() + 7 * 512,
               volume.blocks.begin() + 8 * 512 + 188);
  EXPECT_EQ(file("folder/B.DATA.raw"), b_data);
  // Blocks 278-279: what lies inside the volume.
  EXPECT_EQ(file("folder/C.DATA.raw"),
            Bytes(volume.blocks.begin() + 278 * 512, volume.blocks.end()));
  expect_run(run({"pack", "folder", "w.po"}), 41, "",
             "folder/disk.json: file 2 (\"B.DATA\"): blocks 7 to 8 overlap "
             "those of file 1 (6 to 8)\n");
  EXPECT_FALSE(fs::exists(path("w.po")));
}

// Files out of order are damage to check, but pack lays them out as they
// were: the same image.
TEST_F(PascalFolderTest, FilesOutOfOrderComeBackAsTheyWere) {
  PascalVolume volume("ORDER");
  volume.add_file("B.DATA", pattern(700, 2), {5});          // 6-7
  volume.add_file("A.DATA", pattern(1500, 1), {5, 0, 12});  // 20-22
  volume.set_entry(1, "A.DATA", 5, 20, 23, 476);
  volume.set_entry(2, "B.DATA", 5, 6, 8, 188);
  volume.save(path("v.po"), &prodos_order_row);
  expect_run(run({"unpack", "v.po", "folder"}), 37, "",
             "\"B.DATA\": starts at block 6, before the entry before it\n");
  expect_run(run({"pack", "folder", "w.po"}), 0, "", "");
  EXPECT_EQ(file("w.po"), volume.blocks);
}

// Blocks a nibble image cannot read: a file's, whose blocks before it are
// written; a directory block, whose entries and those after are left out.
// Both end with status 37, the folder kept.
TEST_F(PascalFolderTest, UnreadableBlocksAreReported) {
  PascalVolume volume("NIB");
  volume.add_file("A", pattern(4096, 1), {5});  // 6-13
  volume.add_file("B", pattern(10, 2), {5});
  Bytes nib = volume.image(&nib_row);
  // Block 12: track 1, DOS logical sector 7.
  flip_bit(nib, &nib_row, data_field_position(nib, &nib_row, 1, 7) + 100, 3);
  put("v.nib", nib);
  expect_run(run({"unpack", "v.nib", "folder"}), 37, "",
             "\"A\": block 12 cannot be read\n");
  EXPECT_EQ(file("folder/A.raw"), pattern(3072, 1));
  EXPECT_EQ(file("folder/B.raw"), pattern(10, 2));
  const std::string manifest = text_of(file("folder/disk.json"));
  EXPECT_NE(manifest.find("{\"name\": \"A\", \"kind\": \"data\", "
                          "\"file\": \"A.raw\", \"first_block\": 6, "
                          "\"next_block\": 14, \"last_bytes\": 512, "
                          "\"modified\": null, \"damaged\": \"block 12 "
                          "cannot be read\"}"),
            std::string::npos)
      << manifest;

  PascalVolume many("NIB");
  for (int i = 0; i < 30; ++i)
    many.add_file("F" + std::to_string(i), pattern(100, i), {5});
  nib = many.image(&nib_row);
  // Block 3, the directory's second: track 0, DOS logical sector 9.
  flip_bit(nib, &nib_row, data_field_position(nib, &nib_row, 0, 9) + 100, 3);
  put("w.nib", nib);
  expect_run(run({"unpack", "w.nib", "second"}), 37, "",
             "block 3: cannot be read; the entries after file 18 are not "
             "unpacked\n");
  const std::string listed = text_of(file("second/disk.json"));
  EXPECT_NE(listed.find("\"F17\""), std::string::npos);
  EXPECT_EQ(listed.find("\"F18\""), std::string::npos);
}

}  // namespace
}  // namespace dfy::test
