// dir, dir -l, dir -j and check of Apple Pascal volumes, on every image
// kind that holds one; the changes a Pascal volume refuses, and a disk
// whose VTOC is valid staying a DOS disk.
#include <string>
#include <vector>

#include "support/dfy_test.h"
#include "support/packed_files.h"
#include "support/pascal_volume.h"

namespace dfy::test {
namespace {

using PascalDirTest = DfyTest;

// Fills byte i with (i * 11 + seed) & 0xFF, so seed 1 gives 1, 12, 23 and so on. Because 11 is
// odd, the values repeat only after 256 bytes, and files made with different seeds differ from the
// first byte.
Bytes pattern(std::size_t size, int seed) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<std::uint8_t>(
        (i * 11 + static_cast<std::size_t>(seed)) & 0xFF);
  return bytes;
}

// A file of every kind, dates and none, a name of the longest length and
// gaps between files: blocks 39-40 and 51-55 are free, and 75-279.
PascalVolume sample_volume() {
  // Files are laid one after another from block 6, the first block after the directory, so the
  // order of these calls fixes the block numbers that the expected texts below spell out. The
  // braces hold the kind, the date and the gap of free blocks left before the file.
  PascalVolume volume("APPLE1");
  // 33 * 512 - 100 is 16796 bytes: 32 full blocks and 412 bytes in the last one, so the length
  // shown has to come from the last block's byte count and not from the number of blocks alone.
  // The file takes blocks 6-38.
  volume.add_file("SYSTEM.PASCAL", pattern(33 * 512 - 100, 1),
                  {2, pascal_date(1979, 5, 4)});
  // The gap of 2 leaves blocks 39-40 free and puts the text at 41. Its few characters still take 4
  // blocks, 2048 bytes, as the long listing shows.
  volume.add_file("NOTES.TEXT",
                  pascal_text("program hello;\n  begin\n    writeln('hi')\n"
                              "  end.\n"),
                  {3, pascal_date(1986, 3, 14), 2});
  volume.add_file("SYSTEM.MISCINFO", pattern(192, 2),
                  {4, pascal_date(1999, 12, 31)});
  volume.add_file("DATA.FILE", pattern(1500, 3), {5});
  volume.add_file("PIC.GRAF", pattern(1024, 4), {6});
  // PIC.GRAF ends at block 50, so the gap of 5 starts this file at 56, and its 8192 bytes fill
  // blocks 56-71.
  volume.add_file("PIC.FOTO", pattern(8192, 5),
                  {7, pascal_date(1982, 6, 15), 5});
  volume.add_file("BAD.00072", pattern(512, 6), {1});
  // The year 2027 prints as 27 in the listing and in full in the JSON, which tests that a low
  // two-digit year lands in the right century.
  volume.add_file("SUB.SVOL", pattern(600, 7), {8, pascal_date(2027, 1, 4)});
  return volume;
}

// This and the next string must stay above the listings that join them: globals in one source file
// are initialised in the order they are defined.
const std::string sample_head = "APPLE1:\n\n";
// The 8 files take 62 blocks, and blocks 0-5 bring the total used to 68 of 280. The 212 unused are
// the gaps of 2 and 5 plus the 205 blocks from 75 to 279, which are also the largest run.
const std::string sample_foot =
    "\n8/8 files<listed/in-dir>, 68 blocks used, 212 unused, 205 in "
    "largest\n";

const std::string sample_listing = sample_head +
                                   "SYSTEM.PASCAL    33  4-May-79 Codefile\n"
                                   "NOTES.TEXT        4 14-Mar-86 Textfile\n"
                                   "SYSTEM.MISCINFO   1 31-Dec-99 Infofile\n"
                                   "DATA.FILE         3           Datafile\n"
                                   "PIC.GRAF          2           Graffile\n"
                                   "PIC.FOTO         16 15-Jun-82 Fotofile\n"
                                   "BAD.00072         1           Badfile\n"
                                   "SUB.SVOL          2  4-Jan-27 Securedir\n" +
                                   sample_foot;

// The two extra columns are the first block and the length in bytes. DATA.FILE, for example, has 3
// blocks from 46 and a length of 2 * 512 + 476 = 1500.
const std::string sample_long_listing =
    sample_head +
    "SYSTEM.PASCAL    33  4-May-79 Codefile      6    16796\n"
    "NOTES.TEXT        4 14-Mar-86 Textfile     41     2048\n"
    "SYSTEM.MISCINFO   1 31-Dec-99 Infofile     45      192\n"
    "DATA.FILE         3           Datafile     46     1500\n"
    "PIC.GRAF          2           Graffile     49     1024\n"
    "PIC.FOTO         16 15-Jun-82 Fotofile     56     8192\n"
    "BAD.00072         1           Badfile      72      512\n"
    "SUB.SVOL          2  4-Jan-27 Securedir    73      600\n" +
    sample_foot;

// The array only, with no line breaks, so that sample_json can set it between the volume's totals
// and the format. A file without a date has null for modified, where the plain listing leaves the
// column blank.
const std::string sample_files =
    R"([{"name":"SYSTEM.PASCAL","kind":"code","kind_code":2,"first_block":6,)"
    R"("blocks":33,"length":16796,"modified":"1979-05-04"},)"
    R"({"name":"NOTES.TEXT","kind":"text","kind_code":3,"first_block":41,)"
    R"("blocks":4,"length":2048,"modified":"1986-03-14"},)"
    R"({"name":"SYSTEM.MISCINFO","kind":"info","kind_code":4,)"
    R"("first_block":45,"blocks":1,"length":192,"modified":"1999-12-31"},)"
    R"({"name":"DATA.FILE","kind":"data","kind_code":5,"first_block":46,)"
    R"("blocks":3,"length":1500,"modified":null},)"
    R"({"name":"PIC.GRAF","kind":"graf","kind_code":6,"first_block":49,)"
    R"("blocks":2,"length":1024,"modified":null},)"
    R"({"name":"PIC.FOTO","kind":"foto","kind_code":7,"first_block":56,)"
    R"("blocks":16,"length":8192,"modified":"1982-06-15"},)"
    R"({"name":"BAD.00072","kind":"bad","kind_code":1,"first_block":72,)"
    R"("blocks":1,"length":512,"modified":null},)"
    R"({"name":"SUB.SVOL","kind":"securedir","kind_code":8,"first_block":73,)"
    R"("blocks":2,"length":600,"modified":"2027-01-04"}])";

// The image name goes in without escaping, so callers must pass names free of quotes and
// backslashes. The format is the one dfy reads the image as, which need not match the file's
// extension.
std::string sample_json(const std::string& image, const std::string& format,
                        const std::string& compression = "none") {
  return R"({"image":")" + image +
         R"(","os":"pascal","volume_name":"APPLE1","total_blocks":280,)"
         R"("free_blocks":212,"largest_free":205,"files":)" +
         sample_files + R"(,"format":")" + format + R"(","compression":")" +
         compression + R"("})" + "\n";
}

TEST_F(PascalDirTest, ListsTheFilesInTheOrderTheyLie) {
  sample_volume().save(path("v.po"), &prodos_order_row);
  expect_run(run({"dir", "v.po"}), 0, sample_listing, "");
  expect_run(run({"dir", "-l", "v.po"}), 0, sample_long_listing, "");
  expect_run(run({"dir", "-j", "v.po"}), 0, sample_json("v.po", "po"), "");
  expect_run(run({"check", "v.po"}), 0, "No problems found.\n", "");
}

// The volume in every image kind of a 140K disk, in either sector order
// whatever the name says, gzip streams of them, and 800K volumes: the
// same listing.
TEST_F(PascalDirTest, EveryImageKindListsTheSame) {
  // One volume serves all the cases, so any difference in the output comes from the container and
  // not from the contents.
  const PascalVolume volume = sample_volume();
  struct Case {
    // The name is only a label for the file on disk, format is how the bytes are really laid out,
    // and read_as is the format the JSON must report. In blocks.dsk and dos-order.po the extension
    // contradicts the layout, and the layout must win.
    const char* name;
    const FormatRow* format;
    const char* read_as;
  };
  const Case cases[] = {
      {"v.dsk", &dos_order_row, "dsk"},
      {"v.do", &dos_order_row, "dsk"},
      {"v.po", &prodos_order_row, "po"},
      {"blocks.dsk", &prodos_order_row, "po"},
      {"dos-order.po", &dos_order_row, "dsk"},
      {"d.2mg", &two_img_dos_row, "2mg"},
      {"p.2mg", &two_img_prodos_row, "2mg"},
      {"v.nib", &nib_row, "nib"},
      {"v1.woz", &woz1_row, "woz"},
      {"v2.woz", &woz2_row, "woz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    volume.save(path(c.name), c.format);
    expect_run(run({"dir", c.name}), 0, sample_listing, "");
    expect_run(run({"dir", "-l", c.name}), 0, sample_long_listing, "");
    expect_run(run({"dir", "-j", c.name}), 0, sample_json(c.name, c.read_as),
               "");
    // The suffix is added to the full name, as in v.dsk.gz. The JSON must then name the .gz file
    // and say gzip, while still giving the format of the image inside.
    const std::string gz = std::string(c.name) + ".gz";
    put(gz, gzip(volume.image(c.format)));
    expect_run(run({"dir", gz}), 0, sample_listing, "");
    expect_run(run({"dir", "-j", gz}), 0, sample_json(gz, c.read_as, "gzip"),
               "");
  }

  // An 800K volume: its free space runs to its own end.
  PascalVolume large("BIG", 1600);
  large.add_file("SYSTEM.PASCAL", pattern(33 * 512 - 100, 1),
                 {2, pascal_date(1979, 5, 4)});
  // Date 0 means no date, and the gap of 1000 covers blocks 39-1038, so the file lies at 1039.
  // Blocks 1040-1599 add 560 free ones, which makes 1560 unused with the gap, not the tail, as the
  // largest run.
  large.add_file("LAST.DATA", pattern(300, 2), {5, 0, 1000});
  const std::string large_listing =
      "BIG:\n\n"
      "SYSTEM.PASCAL    33  4-May-79 Codefile\n"
      "LAST.DATA         1           Datafile\n"
      "\n2/2 files<listed/in-dir>, 40 blocks used, 1560 unused, 1000 in "
      "largest\n";
  for (const auto& [name, format] :
       std::vector<std::pair<std::string, const FormatRow*>>{
           {"big.po", &block_image_row}, {"big.2mg", &two_img_blocks_row}}) {
    SCOPED_TRACE(name);
    large.save(path(name), format);
    expect_run(run({"dir", name}), 0, large_listing, "");
    const RunResult json = run({"dir", "-j", name});
    EXPECT_EQ(json.status, 0);
    // Only pieces of the document are compared here. The second piece stops at the format key,
    // since its value depends on the image kind.
    EXPECT_NE(json.out.find(R"("os":"pascal","volume_name":"BIG",)"
                            R"("total_blocks":1600,"free_blocks":1560,)"
                            R"("largest_free":1000,"files":[)"),
              std::string::npos);
    EXPECT_NE(json.out.find(R"({"name":"LAST.DATA","kind":"data",)"
                            R"("kind_code":5,"first_block":1039,"blocks":1,)"
                            R"("length":300,"modified":null}],"format":)"),
              std::string::npos);
  }
}

// dir -j read back by a JSON parser: every key with its value, a name of
// a byte that is no character escaped into valid UTF-8.
TEST_F(PascalDirTest, JsonParsesAsADocument) {
#ifndef DFY_PYTHON
  GTEST_SKIP() << "no Python interpreter was found at configure time";
#else
  // The quote in the volume name must come out escaped, or the JSON string would end early.
  PascalVolume volume("Q\"1");
  // Holds a control character and the byte C9, which is not valid UTF-8 by itself. The parser must
  // get back the characters U+0001 and U+00C9.
  volume.add_file("A\x01\xC9.TEXT", pascal_text("x\n"), {3});
  // The kind word has a bit set above the kind number. The expected kind_code of 7 shows that
  // 0x1007 must be read as its low part alone.
  volume.add_file("B", pattern(10, 1), {0x1007, pascal_date(1900, 1, 1)});
  volume.save(path("v.dsk"), &dos_order_row);
  const RunResult listed = run({"dir", "-j", "v.dsk"});
  ASSERT_EQ(listed.status, 0);
  // The script insists on one line ended by one newline and on strict UTF-8. It prints the keys in
  // document order, so their order is tested too, and %a keeps its own output in ASCII whatever
  // the locale.
  const std::string script = R"(
import json, sys
raw = sys.stdin.buffer.read()
assert raw.endswith(b"\n") and raw.count(b"\n") == 1
doc = json.loads(raw.decode("utf-8", "strict"))
for key, value in doc.items():
    if key == "files":
        for f in value:
            print(" ".join("%s=%a" % item for item in f.items()))
    else:
        print("%s=%a" % (key, value))
)";
  expect_run(
      run_program(DFY_PYTHON, dir, {"-c", script}, with_stdin(listed.out)), 0,
      "image='v.dsk'\n"
      "os='pascal'\n"
      "volume_name='Q\"1'\n"
      "total_blocks=280\n"
      "free_blocks=269\n"
      "largest_free=269\n"
      "name='A\\x01\\xc9.TEXT' kind='text' kind_code=3 first_block=6 "
      "blocks=4 length=2048 modified=None\n"
      "name='B' kind='foto' kind_code=7 first_block=10 blocks=1 length=10 "
      "modified='1900-01-01'\n"
      "format='dsk'\n"
      "compression='none'\n",
      "");
#endif
}

// A disk whose VTOC is valid is a DOS disk, whatever block 2 holds; with
// the VTOC spoilt the Pascal volume is what the disk holds.
TEST_F(PascalDirTest, ADiskWithAValidVtocStaysADosDisk) {
  PascalVolume volume("HYBRID");
  volume.add_file("PASCAL.SIDE", pattern(10, 1));
  // Blocks 136-143 are track 17, where the DOS disk keeps its VTOC and
  // catalog; the Pascal volume keeps its directory on track 0.
  TestImage dos;
  // Starts from the Pascal disk in DOS sector order and overlays track 17 of an empty DOS disk.
  // That one track is 4096 bytes, and blocks 0-6 used by the Pascal volume are not touched.
  Bytes disk = volume.image(&dos_order_row);
  std::copy(dos.bytes.begin() + sector_offset(17, 0),
            dos.bytes.begin() + sector_offset(18, 0),
            disk.begin() + sector_offset(17, 0));
  // The merged bytes must be in place before add_file, so that the DOS file is entered in the
  // catalog of the hybrid disk.
  dos.bytes = disk;
  dos.add_file("DOS.SIDE", 0x00, dos_text("HI\n"));
  dos.save(path("hybrid.dsk"));
  const RunResult listed = run({"dir", "hybrid.dsk"});
  EXPECT_EQ(listed.status, 0);
  EXPECT_NE(listed.out.find("DOS.SIDE"), std::string::npos);
  EXPECT_EQ(listed.out.find("PASCAL.SIDE"), std::string::npos);
  EXPECT_NE(run({"dir", "-j", "hybrid.dsk"}).out.find(R"("os":"dos3.3")"),
            std::string::npos);
  expect_run(run({"out", "hybrid.dsk", "DOS.SIDE"}), 0, "HI\n", "");
  Bytes no_vtoc = dos.bytes;
  // Changing this one byte of the VTOC sector is enough to make it invalid. Everything else, the
  // DOS catalog included, stays as it was, so the different answer can come only from the VTOC
  // check.
  no_vtoc[sector_offset(17, 0) + 0x27] = 0;
  write_file(path("pascal-side.dsk"), no_vtoc);
  expect_run(run({"dir", "pascal-side.dsk"}), 0,
             "HYBRID:\n\nPASCAL.SIDE       1           Datafile\n\n"
             "1/1 files<listed/in-dir>, 7 blocks used, 273 unused, 273 in "
             "largest\n",
             "");
}

// A block 2 that is not quite a volume header is no Pascal volume: the
// image is refused as before.
TEST_F(PascalDirTest, NoVolumeHeaderIsStatus27) {
  struct Case {
    const char* what;
    // Offset counts bytes from the start of the volume header, and value replaces the 16-bit word
    // there.
    std::size_t offset;
    std::uint16_t value;
  };
  const Case cases[] = {
      {"next block 7", 2, 7},
      {"kind 1", 4, 1},
      {"block count 1600 on a floppy", 14, 1600},
      {"78 files", 16, 78},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh volume for each case keeps the other header fields valid, so the refusal is due to
    // the one word changed.
    PascalVolume volume;
    volume.put_u16(c.offset, c.value);
    volume.save(path("v.po"), &prodos_order_row);
    expect_run(run({"dir", "v.po"}), 27, "",
               "v.po: no DOS 3.3, DOS 3.2, ProDOS or Pascal volume found.\n");
  }
}

// Every command that would change the volume is refused before anything
// is written, on every kind of image.
TEST_F(PascalDirTest, ChangesAreRefusedWithStatus50) {
  // IMAGE is a placeholder for the image name. NOTES.TEXT is on each volume and src.txt exists, so
  // a missing file cannot be what stops a command.
  const std::vector<std::vector<std::string>> commands = {
      {"in", "t", "IMAGE", "NEW", "src.txt"},
      {"in", "-f", "t", "IMAGE", "NOTES.TEXT", "src.txt"},
      {"in", "-r", "b", "IMAGE", "NEW", "src.txt"},
      {"del", "IMAGE", "NOTES.TEXT"},
      {"del", "IMAGE", "*"},
      {"lock", "IMAGE", "NOTES.TEXT"},
      {"unlock", "IMAGE", "NOTES.TEXT"},
      {"ren", "IMAGE", "NOTES.TEXT", "OTHER"},
      {"vol", "IMAGE"},
      {"vol", "IMAGE", "7"},
      {"undel", "IMAGE", "NOTES.TEXT"},
      {"check", "--fix", "IMAGE"},
      {"dir", "-d", "IMAGE"},
  };
  put("src.txt", bytes_of("TEXT\n"));
  struct Image {
    const char* name;
    const FormatRow* format;
    int blocks;
  };
  for (const Image& image :
       {Image{"v.po", &prodos_order_row, 280},
        Image{"v.dsk", &dos_order_row, 280}, Image{"v.nib", &nib_row, 280},
        Image{"v.woz", &woz2_row, 280},
        Image{"big.po", &block_image_row, 1600}}) {
    PascalVolume volume("V", image.blocks);
    volume.add_file("NOTES.TEXT", pascal_text("HI\n"), {3});
    volume.save(path(image.name), image.format);
    const Bytes before = file(image.name);
    // The arguments are copied on purpose: the loop below overwrites IMAGE, and the list must
    // still hold the placeholder for the next image.
    for (std::vector<std::string> args : commands) {
      for (std::string& arg : args)
        if (arg == "IMAGE") arg = image.name;
      SCOPED_TRACE(command_line(args));
      expect_run(run(args), 50, "",
                 std::string(image.name) +
                     ": an Apple Pascal volume; dfy reads it but does not "
                     "change it.\n");
      EXPECT_EQ(file(image.name), before);
      EXPECT_FALSE(std::filesystem::exists(path("folder")));
    }
  }
  PascalVolume volume;
  volume.add_file("NOTES.TEXT", pascal_text("HI\n"), {3});
  put("v.po.gz", gzip(volume.image(&prodos_order_row)));
  const Bytes before = file("v.po.gz");
  expect_run(run({"ren", "v.po.gz", "NOTES.TEXT", "X"}), 50, "",
             "v.po.gz: an Apple Pascal volume; dfy reads it but does not "
             "change it.\n");
  EXPECT_EQ(file("v.po.gz"), before);
}

// check: each damaged entry in the volume's words, the summary and status
// 37; dir still lists every entry, as it stands.
TEST_F(PascalDirTest, CheckTellsADamagedDirectory) {
  PascalVolume volume("HURT");
  volume.add_file("A", pattern(2048, 1));               // 6-9
  volume.add_file("B", pattern(1500, 2), {.gap = 10});  // 20-22
  volume.add_file("C", pattern(10, 3), {.gap = 7});     // 30
  volume.add_file("D", pattern(10, 4));                 // 31
  // Arguments are the entry number from 1, name, kind, first block, the block after the last, and
  // the bytes used in the last block. First 8 and next 12 therefore mean blocks 8-11, which share
  // 8-9 with A.
  volume.set_entry(2, "B", 5, 8, 12, 512);              // over A, before
  volume.set_entry(3, "C", 5, 30, 300, 0);              // past the end
  volume.set_entry(4, "", 5, 32, 31, 512);              // no blocks
  volume.save(path("hurt.dsk"), &dos_order_row);
  // Findings come in directory order, and one entry may give several. The entry with an empty name
  // is called by its number, as there is no name to quote.
  const std::string findings =
      "\"B\": blocks 8-11 overlap \"A\" (blocks 6-9)\n"
      "\"C\": runs to block 299, past the volume's 280 blocks\n"
      "\"C\": last block holds 0 bytes, not 1-512\n"
      "entry 4: name length 0, not 1-15\n"
      "entry 4: next block 31 comes before its first block 32\n";
  expect_run(run({"check", "hurt.dsk"}), 37, findings + "5 problems found.\n",
             "");
  // Damage does not change the status of dir. Each line shows next minus first, so C has 300 - 30
  // = 270, and the reversed entry shows 0. The total counts shared blocks once and stops at the
  // volume's end: blocks 0-11 and 30-279 make 262, leaving 12-29 as the 18 unused.
  expect_run(run({"dir", "hurt.dsk"}), 0,
             "HURT:\n\n"
             "A                 4           Datafile\n"
             "B                 4           Datafile\n"
             "C               270           Datafile\n"
             "                  0           Datafile\n"
             "\n4/4 files<listed/in-dir>, 262 blocks used, 18 unused, 18 in "
             "largest\n",
             "");

  // One finding alone, and several images: the closing line counts them.
  PascalVolume one;
  one.add_file("A", pattern(100, 1));
  // 513 is one more than a block holds, the smallest value over the limit. The blocks stay valid,
  // so just one finding is expected, with the singular closing line.
  one.set_entry(1, "A", 5, 6, 7, 513);
  one.save(path("one.po"), &prodos_order_row);
  expect_run(run({"check", "one.po"}), 37,
             "\"A\": last block holds 513 bytes, not 1-512\n"
             "1 problem found.\n",
             "");
  sample_volume().save(path("sound.po"), &prodos_order_row);
  // The sound image comes first and the damaged one second. One bad image is enough for status 37,
  // and the sound one still gets its own line.
  const RunResult several = run({"check", "sound.po", "one.po"});
  EXPECT_EQ(several.status, 37);
  EXPECT_NE(several.out.find("No problems found.\n"), std::string::npos);
  EXPECT_NE(several.out.find("1 of 2 images have problems.\n"),
            std::string::npos);
}

// A directory block that cannot be read on a nibble image: the entries
// before it are listed, and check names the block.
TEST_F(PascalDirTest, UnreadableDirectoryBlock) {
  PascalVolume volume;
  // Forty entries are needed to carry the directory into block 4, its third block, which starts at
  // byte 1024.
  for (int i = 0; i < 40; ++i)
    volume.add_file("F" + std::to_string(i), pattern(100, i));
  Bytes nib = volume.image(&nib_row);
  // Block 4 is track 0, DOS logical sectors 7 and 6 (ProDOS places 8, 9).
  flip_bit(nib, &nib_row, data_field_position(nib, &nib_row, 0, 7) + 100, 3);
  put("v.nib", nib);
  const RunResult listed = run({"dir", "v.nib"});
  EXPECT_EQ(listed.status, 0);
  // With the header as entry 0, F37 is entry 38 and ends at byte 38 * 26 + 26 = 1014, inside the
  // readable blocks. F38 runs from 1014 to 1039 and so crosses into block 4, which makes it the
  // first entry lost.
  EXPECT_NE(listed.out.find("F37 "), std::string::npos);
  EXPECT_EQ(listed.out.find("F38 "), std::string::npos);
  // The 40 comes from the count in the header, which is still readable, and the 38 from the
  // entries that could be listed.
  EXPECT_NE(listed.out.find("\n38/40 files<listed/in-dir>"), std::string::npos);
  // The unreadable block is the single finding. The entries lost with it are not reported as
  // problems of their own.
  expect_run(run({"check", "v.nib"}), 37,
             "block 4: cannot be read\n1 problem found.\n", "");
}

}  // namespace
}  // namespace dfy::test
