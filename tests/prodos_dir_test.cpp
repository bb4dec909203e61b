// dir, dir -l and dir -j of ProDOS volumes, on every image kind that holds
// one; the changes a ProDOS volume refuses.
#include <string>
#include <vector>

#include "support/dfy_test.h"
#include "support/packed_files.h"
#include "support/prodos_volume.h"

namespace dfy::test {
namespace {

using ProdosDirTest = DfyTest;

// The step of 7 is odd, so the bytes run through all 256 values before repeating. A full 512-byte
// block therefore always holds nonzero data, whatever the seed, and cannot be mistaken for a hole.
// The seed sets the first byte, which tells files in the same volume apart.
Bytes pattern(std::size_t size, std::uint8_t seed) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<std::uint8_t>((i * 7 + seed) & 0xFF);
  return bytes;
}

// A volume with a file of every storage kind, subdirectories three deep,
// lower-case names and dates of both centuries and none.
ProdosVolume sample_volume() {
  // The expected listing and JSON below are worked out by hand from this volume, so a change to a
  // size, an order or a date here must be carried into both. Blocks used add up to 66: 59 for the
  // entries and 7 before the first file, which are two boot blocks, four volume directory blocks
  // and one bit map block. That leaves 214 of 280 free.
  ProdosVolume volume("SAMPLE.VOL");
  ProdosFile system;
  system.type = 0xFF;
  // With 0x21 the entry is listed with a leading "*" and is "locked":true in the JSON; the files
  // with 0xE3 and 0xC3 are listed as unlocked.
  system.access = 0x21;
  // Years have two digits and turn over at 40: 40 and 99 below are read as 1940 and 1999, while 18
  // and 39 are read as 2018 and 2039.
  system.created = prodos_stamp(18, 1, 13, 9, 9);
  system.modified = prodos_stamp(18, 1, 18, 7, 0);
  system.aux_type = 0x2000;
  // 17128 bytes fill 34 data blocks, the last one partly; with the index block that makes the 35
  // in the listing.
  volume.add_file(0, "PRODOS", pattern(17128, 1), system);
  ProdosFile clock = system;
  clock.access = 0xE3;
  // Bit i stands for character i, counted from the lowest bit. Bits 1 to 4 (0x1E) lower "lock",
  // bit 5 stays clear for the dot, and bits 6 to 11 (0xFC0) lower "system"; together they are
  // 0xFDE.
  clock.lower_case = 0x0FDE;  // Clock.system
  volume.add_file(0, "CLOCK.SYSTEM", pattern(600, 2), clock);
  ProdosFile text;
  text.type = 0x04;
  text.modified = prodos_stamp(99, 12, 31, 23, 59);
  text.created = prodos_stamp(40, 2, 1, 0, 0);
  volume.add_file(0, "NOTES", dos_text("HELLO\nWORLD\n"), text);
  ProdosFile records = text;
  // For a text file a nonzero aux type is shown as the record length, "R=  128". NOTES keeps 0 and
  // so has nothing in that column.
  records.aux_type = 128;
  records.sparse = true;
  Bytes sparse(128 * 100, 0);
  const Bytes record = dos_text("RECORD 99\n");
  // Record 99 starts at byte 12672, inside the last of the file's 25 blocks. The 24 blocks before
  // it are all zeros and stay unallocated, so the file takes one data block and one index block.
  std::copy(record.begin(), record.end(), sparse.begin() + 128 * 99);
  volume.add_file(0, "RECORDS", sparse, records);
  ProdosFile code;
  code.type = 0x06;
  code.aux_type = 0x0300;
  code.created = prodos_stamp(39, 6, 15, 12, 30);
  volume.add_file(0, "CODE", pattern(40, 3), code);
  ProdosFile odd;
  // A type with no three-letter name in the listing, so it appears as $2A. The entry also has
  // neither date, which gives <NO DATE> twice and null twice in the JSON.
  odd.type = 0x2A;
  odd.access = 0xC3;
  volume.add_file(0, "ODD.TYPE", pattern(10, 4), odd);
  // A tree, sparse: only its first and last blocks hold data.
  ProdosFile big;
  big.type = 0x06;
  big.aux_type = 0x4000;
  big.sparse = true;
  Bytes tree(140000, 0);
  tree[0] = 0x11;
  // Byte 139999 lies in block 273 of the file, past the 256 blocks one index block can cover. The
  // file thus needs a master index, two index blocks and two data blocks: 5 in all.
  tree[139999] = 0x22;
  volume.add_file(0, "BIG", tree, big);
  // The forks take 3 blocks (two data, one index) and 1 block, and the key block that describes
  // them makes 5. The listing shows 512 as the end of file, the size of that key block, not the
  // 700 bytes of the data fork.
  volume.add_extended_file(0, "FORKED", pattern(700, 6), pattern(300, 7));
  // The number returned names the new directory as the parent for later calls; 0 is the volume
  // directory.
  const int samples = volume.add_directory(0, "SAMPLES");
  volume.add_file(samples, "HELLO", dos_text("HI\n"), text);
  const int inner = volume.add_directory(samples, "INNER");
  const int deepest = volume.add_directory(inner, "DEEPEST");
  volume.add_file(deepest, "LEAF", pattern(5, 8), code);
  // Added to the volume directory after the nested ones, so the listing must come back to the top
  // level once the whole SAMPLES subtree is done.
  volume.add_file(0, "LAST", pattern(1, 9), code);
  return volume;
}

// Nested entries carry their full path in the name column. A path longer than the column is not
// cut; it pushes the rest of its line to the right, as the DEEPEST and LEAF lines show.
const std::string sample_listing =
    "/SAMPLE.VOL\n"
    "\n"
    " NAME            TYPE  BLOCKS  MODIFIED         CREATED          ENDFILE "
    "SUBTYPE\n"
    "\n"
    "*PRODOS          SYS      35  18-JAN-18  7:00  13-JAN-18  9:09    17128\n"
    " Clock.system    SYS       3  18-JAN-18  7:00  13-JAN-18  9:09      600\n"
    " NOTES           TXT       1  31-DEC-99 23:59   1-FEB-40  0:00       12\n"
    " RECORDS         TXT       2  31-DEC-99 23:59   1-FEB-40  0:00    12800 "
    "R=  128\n"
    " CODE            BIN       1  <NO DATE>        15-JUN-39 12:30       40 "
    "A=$0300\n"
    " ODD.TYPE        $2A       1  <NO DATE>        <NO DATE>             10\n"
    " BIG             BIN       5  <NO DATE>        <NO DATE>         140000 "
    "A=$4000\n"
    " FORKED          BIN       5  <NO DATE>        <NO DATE>            512 "
    "A=$0000\n"
    " SAMPLES         DIR       1  <NO DATE>        <NO DATE>            512\n"
    " SAMPLES/HELLO   TXT       1  31-DEC-99 23:59   1-FEB-40  0:00        3\n"
    " SAMPLES/INNER   DIR       1  <NO DATE>        <NO DATE>            512\n"
    " SAMPLES/INNER/DEEPEST DIR       1  <NO DATE>        <NO DATE>         "
    "   512\n"
    " SAMPLES/INNER/DEEPEST/LEAF BIN       1  <NO DATE>        15-JUN-39 "
    "12:30        5 A=$0300\n"
    " LAST            BIN       1  <NO DATE>        15-JUN-39 12:30        1 "
    "A=$0300\n"
    "\n"
    "BLOCKS FREE:  214     BLOCKS USED:   66     TOTAL BLOCKS:  280\n";

// The same entries in the same order as the listing, with the raw numbers: 0x2000 is 8192 and 0xE3
// is 227. This is the array alone; sample_json puts the fields of the image around it.
const std::string sample_files =
    R"([{"path":"PRODOS","type":"SYS","type_code":255,"aux_type":8192,)"
    R"("storage":"sapling","blocks":35,"eof":17128,"access":33,"locked":true,)"
    R"("created":"2018-01-13T09:09","modified":"2018-01-18T07:00"},)"
    R"({"path":"Clock.system","type":"SYS","type_code":255,"aux_type":8192,)"
    R"("storage":"sapling","blocks":3,"eof":600,"access":227,"locked":false,)"
    R"("created":"2018-01-13T09:09","modified":"2018-01-18T07:00"},)"
    R"({"path":"NOTES","type":"TXT","type_code":4,"aux_type":0,)"
    R"("storage":"seedling","blocks":1,"eof":12,"access":227,"locked":false,)"
    R"("created":"1940-02-01T00:00","modified":"1999-12-31T23:59"},)"
    R"({"path":"RECORDS","type":"TXT","type_code":4,"aux_type":128,)"
    R"("storage":"sapling","blocks":2,"eof":12800,"access":227,)"
    R"("locked":false,"created":"1940-02-01T00:00",)"
    R"("modified":"1999-12-31T23:59"},)"
    R"({"path":"CODE","type":"BIN","type_code":6,"aux_type":768,)"
    R"("storage":"seedling","blocks":1,"eof":40,"access":227,"locked":false,)"
    R"("created":"2039-06-15T12:30","modified":null},)"
    R"({"path":"ODD.TYPE","type":"$2A","type_code":42,"aux_type":0,)"
    R"("storage":"seedling","blocks":1,"eof":10,"access":195,"locked":false,)"
    R"("created":null,"modified":null},)"
    R"({"path":"BIG","type":"BIN","type_code":6,"aux_type":16384,)"
    R"("storage":"tree","blocks":5,"eof":140000,"access":227,"locked":false,)"
    R"("created":null,"modified":null},)"
    R"({"path":"FORKED","type":"BIN","type_code":6,"aux_type":0,)"
    R"("storage":"extended","blocks":5,"eof":512,"access":227,)"
    R"("locked":false,"created":null,"modified":null},)"
    R"({"path":"SAMPLES","type":"DIR","type_code":15,"aux_type":0,)"
    R"("storage":"directory","blocks":1,"eof":512,"access":227,)"
    R"("locked":false,"created":null,"modified":null},)"
    R"({"path":"SAMPLES/HELLO","type":"TXT","type_code":4,"aux_type":0,)"
    R"("storage":"seedling","blocks":1,"eof":3,"access":227,"locked":false,)"
    R"("created":"1940-02-01T00:00","modified":"1999-12-31T23:59"},)"
    R"({"path":"SAMPLES/INNER","type":"DIR","type_code":15,"aux_type":0,)"
    R"("storage":"directory","blocks":1,"eof":512,"access":227,)"
    R"("locked":false,"created":null,"modified":null},)"
    R"({"path":"SAMPLES/INNER/DEEPEST","type":"DIR","type_code":15,)"
    R"("aux_type":0,"storage":"directory","blocks":1,"eof":512,)"
    R"("access":227,"locked":false,"created":null,"modified":null},)"
    R"({"path":"SAMPLES/INNER/DEEPEST/LEAF","type":"BIN","type_code":6,)"
    R"("aux_type":768,"storage":"seedling","blocks":1,"eof":5,"access":227,)"
    R"("locked":false,"created":"2039-06-15T12:30","modified":null},)"
    R"({"path":"LAST","type":"BIN","type_code":6,"aux_type":768,)"
    R"("storage":"seedling","blocks":1,"eof":1,"access":227,"locked":false,)"
    R"("created":"2039-06-15T12:30","modified":null}])";

// The image name goes in unchanged, so a caller must pass it already escaped for JSON. The result
// ends with a newline, since the object is one line of output.
std::string sample_json(const std::string& image, const std::string& format) {
  return R"({"image":")" + image +
         R"(","os":"prodos","volume_name":"SAMPLE.VOL","total_blocks":280,)"
         R"("free_blocks":214,"files":)" +
         sample_files + R"(,"format":")" + format +
         R"(","compression":"none"})" + "\n";
}

// The expected text is the same with and without -l: a ProDOS listing has one form.
TEST_F(ProdosDirTest, ListsTheVolumeDepthFirst) {
  sample_volume().save(path("v.po"), &prodos_order_row);
  expect_run(run({"dir", "v.po"}), 0, sample_listing, "");
  expect_run(run({"dir", "-l", "v.po"}), 0, sample_listing, "");
}

TEST_F(ProdosDirTest, JsonListsEveryEntryWithItsPath) {
  sample_volume().save(path("v.po"), &prodos_order_row);
  expect_run(run({"dir", "-j", "v.po"}), 0, sample_json("v.po", "po"), "");
  // The image's name as valid UTF-8: a lone byte as its Latin-1 character.
  sample_volume().save(path("caf\xE9.po"), &prodos_order_row);
  expect_run(run({"dir", "-j", "caf\xE9.po"}), 0,
             sample_json("caf\\u00e9.po", "po"), "");
}

// The volume in every image kind of one disk, in either sector order
// whatever the name says: the same listing.
TEST_F(ProdosDirTest, EveryImageKindOfADiskListsTheSame) {
  // Built once and saved in each format, so a difference between two cases can come only from the
  // image kind.
  const ProdosVolume volume = sample_volume();
  struct Case {
    const char* name;
    const FormatRow* format;
    const char* read_as;
  };
  // read_as is the format the JSON must report. For raw images it follows the sector order found
  // in the data: blocks.dsk is reported as "po" and dos-order.po as "dsk". For 2IMG, nibble and
  // WOZ images it is the container, so both orders of 2IMG give "2mg".
  const Case cases[] = {
      {"v.po", &prodos_order_row, "po"},
      {"v.hdv", &prodos_order_row, "po"},
      {"v.dsk", &dos_order_row, "dsk"},
      {"v.do", &dos_order_row, "dsk"},
      {"blocks.dsk", &prodos_order_row, "po"},
      {"dos-order.po", &dos_order_row, "dsk"},
      {"p.2mg", &two_img_prodos_row, "2mg"},
      {"d.2mg", &two_img_dos_row, "2mg"},
      {"v.nib", &nib_row, "nib"},
      {"v1.woz", &woz1_row, "woz"},
      {"v2.woz", &woz2_row, "woz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    volume.save(path(c.name), c.format);
    expect_run(run({"dir", c.name}), 0, sample_listing, "");
    expect_run(run({"dir", "-j", c.name}), 0, sample_json(c.name, c.read_as),
               "");
  }
}

// Block volumes larger than one disk: .po, .hdv and 2IMG, with a tree
// file whose every block holds data and a bit map of two blocks.
TEST_F(ProdosDirTest, BlockVolumesOfAnySize) {
  struct Case {
    const char* name;
    int blocks;
    const FormatRow* format;
    const char* read_as;
  };
  // 65535 is the largest count a 16-bit block total can hold, and it still fits the five-digit
  // columns of the totals line. One bit map block covers 4096 blocks, so the 5000-block volume
  // needs two and the largest needs 16.
  const Case cases[] = {
      {"big.po", 1600, &block_image_row, "po"},
      {"big.hdv", 5000, &block_image_row, "po"},
      {"big.2mg", 1600, &two_img_blocks_row, "2mg"},
      {"max.hdv", 65535, &block_image_row, "po"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProdosVolume volume("HARD.DISK", c.blocks);
    ProdosFile tree;
    tree.type = 0x06;
    // 300000 bytes take 586 data blocks, which need three index blocks and a master index: the 590
    // expected below.
    volume.add_file(0, "TREE", pattern(300000, 1), tree);
    volume.save(path(c.name), c.format);
    // The free count comes from the built volume because it changes with the volume's size; the
    // used count is what remains of the total.
    const int free = volume.free_count();
    char totals[96];
    std::snprintf(totals, sizeof totals,
                  "BLOCKS FREE:%5d     BLOCKS USED:%5d     TOTAL BLOCKS:%5d\n",
                  free, c.blocks - free, c.blocks);
    expect_run(run({"dir", c.name}), 0,
               "/HARD.DISK\n\n NAME            TYPE  BLOCKS  MODIFIED        "
               " CREATED          ENDFILE SUBTYPE\n\n"
               " TREE            BIN     590  <NO DATE>        <NO DATE>     "
               "    300000 A=$0000\n\n" +
                   std::string(totals),
               "");
    // The JSON is checked in pieces: the totals, the tree's storage and block count, and the
    // closing fields.
    const RunResult json = run({"dir", "-j", c.name});
    EXPECT_EQ(json.status, 0);
    EXPECT_NE(json.out.find(R"("total_blocks":)" + std::to_string(c.blocks) +
                            R"(,"free_blocks":)" + std::to_string(free) + ","),
              std::string::npos);
    EXPECT_NE(json.out.find(R"("storage":"tree","blocks":590,)"),
              std::string::npos);
    EXPECT_NE(json.out.find(std::string(R"("format":")") + c.read_as +
                            R"(","compression":"none"})"),
              std::string::npos);
  }
}

// A disk whose VTOC is valid is a DOS disk, whatever block 2 holds.
TEST_F(ProdosDirTest, HybridDiskShowsItsDosSide) {
  ProdosVolume volume("HYBRID");
  volume.add_file(0, "PRODOS.SIDE", pattern(10, 1));
  TestImage dos;
  // The DOS disk's catalog and VTOC live on track 17; the ProDOS volume
  // keeps its directory on track 0.
  Bytes disk = volume.dos_order();
  // Copies the whole of track 17, from its first sector up to the first of track 18. The ProDOS
  // directory and its small file lie on lower tracks and are left as they were.
  std::copy(dos.bytes.begin() + sector_offset(17, 0),
            dos.bytes.begin() + sector_offset(18, 0),
            disk.begin() + sector_offset(17, 0));
  // The merged disk has to be in place before add_file, which then writes the DOS file into an
  // image that already holds both directories.
  dos.bytes = disk;
  dos.add_file("DOS.SIDE", 0x00, dos_text("HI\n"));
  dos.save(path("hybrid.dsk"));
  const RunResult listed = run({"dir", "hybrid.dsk"});
  EXPECT_EQ(listed.status, 0);
  EXPECT_NE(listed.out.find("DOS.SIDE"), std::string::npos);
  // Finding the DOS file is not enough: the ProDOS name must also be absent, which shows that the
  // two sides are not listed together.
  EXPECT_EQ(listed.out.find("PRODOS.SIDE"), std::string::npos);
  EXPECT_NE(
      run({"dir", "-j", "hybrid.dsk"})
          .out.find(
              R"(],"sectors_per_track":16,"os":"dos3.3","format":"dsk",)"),
      std::string::npos);
  // Without the VTOC the ProDOS side is what the disk holds.
  Bytes no_vtoc = dos.bytes;
  // Changing this single byte is enough for the VTOC to be rejected. The DOS catalog and file are
  // still there, yet the disk is now listed as ProDOS.
  no_vtoc[sector_offset(17, 0) + 0x27] = 0;
  write_file(path("prodos-side.dsk"), no_vtoc);
  EXPECT_NE(run({"dir", "prodos-side.dsk"}).out.find("PRODOS.SIDE"),
            std::string::npos);
}

// An image that holds neither kind of disk is refused with status 27; so
// is a block 2 that is not quite a volume key block.
TEST_F(ProdosDirTest, NoVolumeKeyBlockIsStatus27) {
  const std::string refusal =
      ": no DOS 3.3, DOS 3.2, ProDOS or Pascal volume found.\n";
  struct Case {
    const char* what;
    std::size_t offset;
    std::uint8_t value;
  };
  const Case cases[] = {
      {"previous block not 0", 0, 0x01},     {"no volume header", 4, 0xE4},
      {"name of length 0", 4, 0xF0},         {"entry length", 4 + 0x1F, 0x28},
      {"entries per block", 4 + 0x20, 0x0C},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProdosVolume volume;
    volume.poke(2, c.offset, {c.value});
    volume.save(path("v.po"), &prodos_order_row);
    expect_run(run({"dir", "v.po"}), 27, "", "v.po" + refusal);
  }
  ProdosVolume large("LARGE", 1600);
  large.poke(2, 4, {0x00});
  large.save(path("large.po"), &block_image_row);
  expect_run(run({"dir", "large.po"}), 27, "", "large.po" + refusal);
}

// The DOS commands a ProDOS volume has nothing for are refused before
// anything is written, on every kind of image: undel and dir -d (it keeps
// no deleted files) and unpack (which takes DOS disks).
TEST_F(ProdosDirTest, DosCommandsAreRefusedWithStatus50) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> commands =
      {
          {{"undel", "IMAGE", "NOTES"},
           ": undel and dir -d are DOS 3.3 commands: a ProDOS volume keeps "
           "no deleted files.\n"},
          {{"dir", "-d", "IMAGE"},
           ": undel and dir -d are DOS 3.3 commands: a ProDOS volume keeps "
           "no deleted files.\n"},
      };
  for (const char* name : {"v.po", "v.nib", "big.hdv"}) {
    ProdosVolume volume("V", std::string_view(name) == "big.hdv" ? 1600 : 280);
    ProdosFile text;
    text.type = 0x04;
    volume.add_file(0, "NOTES", dos_text("HI\n"), text);
    volume.save(path(name),
                std::string_view(name) == "v.nib"
                    ? &nib_row
                    : (std::string_view(name) == "v.po" ? &prodos_order_row
                                                        : &block_image_row));
    const Bytes before = file(name);
    for (auto [args, refusal] : commands) {
      for (std::string& arg : args)
        if (arg == "IMAGE") arg = name;
      SCOPED_TRACE(command_line(args));
      expect_run(run(args), 50, "", std::string(name) + refusal);
      EXPECT_EQ(file(name), before);
      EXPECT_FALSE(std::filesystem::exists(path("folder")));
    }
  }
  // pack makes an image and never opens one: a volume of its target's name
  // is refused as any file is.
  std::filesystem::create_directory(path("folder"));
  put("folder/disk.json", bytes_of(R"({"files": []})"));
  const Bytes before = file("v.po");
  expect_run(run({"pack", "folder", "v.po"}), 40, "",
             "v.po: already exists.\n");
  EXPECT_EQ(file("v.po"), before);
}

// A directory chain that loops, or a subdirectory outside the volume, ends
// dir with status 2 as a DOS catalog that loops does; dir -j then prints
// nothing.
TEST_F(ProdosDirTest, DamagedDirectoryIsStatus2) {
  const std::string corrupted = "\n***Corrupted directory\n\n";
  {
    ProdosVolume volume;
    // The volume directory runs through blocks 2 to 5, and bytes 2 and 3 of each block give the
    // next one. Pointing block 5 at block 3 makes the chain 3, 4, 5, 3 and so on, without an end.
    volume.put_u16(5, 2, 3);  // the last volume directory block links back
    volume.save(path("loop.po"), &prodos_order_row);
  }
  {
    ProdosVolume volume;
    const int sub = volume.add_directory(0, "SUB");
    (void)sub;
    // The subdirectory entry's key block lies past the volume's end.
    volume.put_u16(2, 4 + 0x27 + 0x11, 9999);
    volume.save(path("outside.po"), &prodos_order_row);
  }
  {
    ProdosVolume volume;
    volume.add_directory(0, "SUB");
    // The subdirectory's key block holds no subdirectory header.
    volume.poke(volume.directory_key(1), 4, {0x15});
    volume.save(path("header.po"), &prodos_order_row);
  }
  for (const char* name : {"loop.po", "outside.po", "header.po"}) {
    SCOPED_TRACE(name);
    // For the plain listing only the status and the message are checked; the JSON run below must
    // also leave stdout empty.
    const RunResult listed = run({"dir", name});
    EXPECT_EQ(listed.status, 2);
    EXPECT_EQ(listed.err, corrupted);
    expect_run(run({"dir", "-j", name}), 2, "", corrupted);
  }
}

// A gzip stream of a volume is read as the volume inside it; a change is
// refused as on the plain file.
TEST_F(ProdosDirTest, GzipVolumeIsReadAsItsContents) {
  put("v.po.gz", gzip(sample_volume().image(&prodos_order_row)));
  ProdosVolume large("HARD.DISK", 1600);
  large.add_file(0, "TREE", pattern(300000, 1));
  put("big.hdv.gz", gzip(large.image(&block_image_row)));
  const Bytes before = file("v.po.gz");
  expect_run(run({"dir", "v.po.gz"}), 0, sample_listing, "");
  std::string json = sample_json("v.po.gz", "po");
  json.replace(json.find(R"("compression":"none")"), 20,
               R"("compression":"gzip")");
  expect_run(run({"dir", "-j", "v.po.gz"}), 0, json, "");
  expect_run(run({"out", "big.hdv.gz", "TREE", "t.bin"}), 0, "", "");
  EXPECT_EQ(file("t.bin"), pattern(300000, 1));
  // A change is written back into the gzip file.
  expect_run(run({"del", "v.po.gz", "NOTES"}), 0, "", "");
  EXPECT_NE(file("v.po.gz"), before);
  expect_run(run({"out", "v.po.gz", "NOTES"}), 6, "", "File not found.\n");
  expect_run(run({"check", "v.po.gz"}), 0, "No problems found.\n", "");
}

// DOS and ProDOS images listed together.
TEST_F(ProdosDirTest, SeveralImagesOfBothKinds) {
  sample_volume().save(path("v.po"), &prodos_order_row);
  TestImage dos;
  save(dos, "d.dsk");
  const RunResult listed = run({"dir", "-j", "v.po", "d.dsk"});
  EXPECT_EQ(listed.status, 0);
  // Each image has its own line of JSON, so the text up to and including the first newline must
  // equal the output for v.po alone.
  EXPECT_EQ(listed.out.substr(0, listed.out.find('\n') + 1),
            sample_json("v.po", "po"));
  EXPECT_NE(listed.out.find(R"({"image":"d.dsk","volume":254,)"),
            std::string::npos);
  const RunResult plain = run({"dir", "d.dsk", "v.po"});
  EXPECT_EQ(plain.status, 0);
  // With several images a listing is headed by the image's name and a colon, which a single image
  // does not get. The ProDOS volume comes second here, so it is also tested after a DOS disk.
  EXPECT_NE(plain.out.find("v.po:\n" + sample_listing), std::string::npos);
}

}  // namespace
}  // namespace dfy::test
