// The writing commands on ProDOS volumes, through the built dfy: in of each
// type word, paths, mkdir, del, ren, lock and unlock, vol and check --fix;
// each change followed by a check that finds nothing, and each refusal
// leaving the image as it was.
#include <cstdlib>
#include <string>
#include <vector>

#include "support/dfy_test.h"
#include "support/prodos_volume.h"

namespace dfy::test {
namespace {

class ProdosCommandsTest : public DfyTest {
 protected:
  // Dates of new entries come from SOURCE_DATE_EPOCH: 2023-11-14 22:13.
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
};

Bytes pattern(std::size_t size) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return bytes;
}

ProdosFile typed(std::uint8_t type, std::uint16_t aux = 0) {
  ProdosFile options;
  options.type = type;
  options.aux_type = aux;
  return options;
}

// Each type word stores its bytes with its type and aux type: text with
// CR line ends and bit 7 clear, a tokenised program without a length word,
// the rest as they are.
TEST_F(ProdosCommandsTest, InStoresEachTypeWithItsTypeAndAux) {
  ProdosVolume("WORK").save(path("v.po"), &prodos_order_row);
  put("t.txt", bytes_of("ONE\nTWO\r\nTHREE"));
  put("p.bas", bytes_of("10 PRINT \"HI\"\n"));
  put("d.bin", pattern(700));
  struct Case {
    std::vector<std::string> type;  // the type argument
    std::string name;
    std::string source;
    std::string listed;  // the file's object in dir -j, from "type" to "eof"
    Bytes stored;
  };
  const std::vector<Case> cases = {
      {{"t"},
       "NOTES",
       "t.txt",
       R"("type":"TXT","type_code":4,"aux_type":0,"storage":"seedling","blocks":1,"eof":13)",
       bytes_of("ONE\rTWO\rTHREE")},
      {{"TXT"},
       "NOTES2",
       "t.txt",
       R"("type":"TXT","type_code":4,"aux_type":0,"storage":"seedling","blocks":1,"eof":13)",
       bytes_of("ONE\rTWO\rTHREE")},
      {{"a"},
       "HELLO",
       "p.bas",
       R"("type":"BAS","type_code":252,"aux_type":2049,"storage":"seedling","blocks":1,"eof":12)",
       Bytes{0x0B, 0x08, 0x0A, 0x00, 0xBA, 0x22, 0x48, 0x49, 0x22, 0x00, 0x00,
             0x00}},
      {{"b.300"},
       "CODE",
       "d.bin",
       R"("type":"BIN","type_code":6,"aux_type":768,"storage":"sapling","blocks":3,"eof":700)",
       pattern(700)},
      {{"SYS"},
       "START.SYSTEM",
       "d.bin",
       R"("type":"SYS","type_code":255,"aux_type":8192,"storage":"sapling","blocks":3,"eof":700)",
       pattern(700)},
      {{"$2B.0x1234"},
       "ODD",
       "d.bin",
       R"("type":"$2B","type_code":43,"aux_type":4660,"storage":"sapling","blocks":3,"eof":700)",
       pattern(700)},
      {{"-r", "t"},
       "RAWTEXT",
       "t.txt",
       R"("type":"TXT","type_code":4,"aux_type":0,"storage":"seedling","blocks":1,"eof":14)",
       bytes_of("ONE\nTWO\r\nTHREE")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"in"};
    args.insert(args.end(), c.type.begin(), c.type.end());
    args.insert(args.end(), {"v.po", c.name, c.source});
    expect_run(run(args), 0, "", "");
    expect_run(run({"out", "-r", "v.po", c.name, "o.bin"}), 0, "", "");
    EXPECT_EQ(file("o.bin"), c.stored);
    const RunResult json = run({"dir", "-j", "v.po"});
    EXPECT_NE(json.out.find("{\"path\":\"" + c.name + "\"," + c.listed),
              std::string::npos)
        << json.out;
    EXPECT_NE(json.out.find("\"created\":\"2023-11-14T22:13\""),
              std::string::npos);
  }
  expect_run(run({"out", "v.po", "HELLO"}), 0, "\n 10  PRINT \"HI\"\n\n", "");
  expect_sound("v.po");
}

// The blocks come out as ProDOS gives them: each the lowest free block when
// a writer from the first byte on needs it.
TEST_F(ProdosCommandsTest, BlocksAreTakenAsProdosTakesThem) {
  ProdosVolume("BLANK").save(path("v.po"), &prodos_order_row);
  put("one", pattern(1));
  put("full", pattern(512));
  put("more", pattern(513));
  for (const auto& [name, source] :
       std::vector<std::pair<std::string, std::string>>{
           {"A", "one"}, {"B", "full"}, {"C", "more"}}) {
    expect_run(run({"in", "b", "v.po", name, source}), 0, "", "");
  }
  // After a 1-byte and a 512-byte file (blocks 7 and 8), the 513-byte one:
  // data blocks 9 and 11, index block 10.
  const Bytes image = file("v.po");
  const std::size_t index = 10 * 512;
  EXPECT_EQ(image[index + 0], 9);
  EXPECT_EQ(image[index + 1], 11);
  EXPECT_EQ(image[index + 256], 0);
  EXPECT_EQ(image[index + 257], 0);
  expect_sound("v.po");
}

// Directories: made three deep, filled, renamed within, emptied and
// destroyed; lock clears the destroy, rename and write bits of a new
// file's $E3 and unlock sets them again. Names show as they were typed.
TEST_F(ProdosCommandsTest, DirectoriesNamesLocksAndTheVolume) {
  ProdosVolume("WORK").save(path("v.po"), &prodos_order_row);
  put("t.txt", bytes_of("HI\n"));
  expect_run(run({"mkdir", "v.po", "DOCS"}), 0, "", "");
  expect_run(run({"mkdir", "v.po", "docs/Inner"}), 0, "", "");
  expect_run(run({"in", "t", "v.po", "/WORK/DOCS/INNER/README", "t.txt"}), 0,
             "", "");
  expect_run(run({"out", "v.po", "DOCS/INNER/README"}), 0, "HI\n", "");
  expect_run(run({"ren", "v.po", "DOCS/INNER/README", "READ.ME"}), 0, "", "");
  expect_run(run({"lock", "-v", "v.po", "DOCS/INNER/READ.ME"}), 0, "",
             "locked \"DOCS/Inner/READ.ME\"\n");
  expect_run(run({"del", "v.po", "DOCS/INNER/READ.ME"}), 36, "",
             "File locked.\n");
  const RunResult json = run({"dir", "-j", "v.po"});
  EXPECT_NE(json.out.find(R"("access":33,"locked":true)"), std::string::npos)
      << json.out;
  expect_run(run({"unlock", "v.po", "DOCS/INNER/READ.ME"}), 0, "", "");
  EXPECT_NE(
      run({"dir", "-j", "v.po"}).out.find(R"("access":227,"locked":false)"),
      std::string::npos);
  expect_run(run({"del", "v.po", "DOCS/INNER"}), 53, "",
             "DOCS/Inner: directory not empty.\n");
  expect_run(run({"del", "-v", "v.po", "DOCS/INNER/*"}), 0, "",
             "deleted \"DOCS/Inner/READ.ME\"\n");
  expect_run(run({"del", "v.po", "DOCS/INNER"}), 0, "", "");
  expect_run(run({"vol", "v.po"}), 0, "WORK\n", "");
  expect_run(run({"vol", "v.po", "Games"}), 0, "", "");
  expect_run(run({"vol", "v.po"}), 0, "Games\n", "");
  expect_run(run({"dir", "v.po"}), 0,
             "/Games\n\n"
             " NAME            TYPE  BLOCKS  MODIFIED         CREATED          "
             "ENDFILE SUBTYPE\n\n"
             " DOCS            DIR       1  14-NOV-23 22:13  14-NOV-23 22:13  "
             "    512\n\n"
             "BLOCKS FREE:  272     BLOCKS USED:    8     TOTAL BLOCKS:  280\n",
             "");
  expect_sound("v.po");
}

// Every refusal before anything is written, the image as it was.
TEST_F(ProdosCommandsTest, RefusalsLeaveTheVolumeAlone) {
  ProdosVolume volume("WORK");
  volume.add_file(0, "NOTES", bytes_of("A\r"), typed(0x04));
  ProdosFile locked = typed(0x06, 0x300);
  locked.access = 0x01;
  volume.add_file(0, "KEEP", pattern(10), locked);
  const int sub = volume.add_directory(0, "SUB");
  volume.add_file(sub, "INNER", pattern(5));
  volume.save(path("v.po"), &prodos_order_row);
  put("t.txt", bytes_of("HI\n"));
  const Bytes before = file("v.po");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  const std::vector<Case> cases = {
      {{"in", "t", "v.po", "1ST", "t.txt"},
       51,
       "Bad ProDOS name \"1ST\": it must begin with a letter.\n"},
      {{"in", "t", "v.po", "A_B", "t.txt"},
       51,
       "Bad ProDOS name \"A_B\": '_' is not a letter, digit or period.\n"},
      {{"in", "t", "v.po", "SIXTEEN.LETTERS.", "t.txt"},
       51,
       "Bad ProDOS name \"SIXTEEN.LETTERS.\": longer than 15 characters.\n"},
      {{"in", "t", "v.po", "NONE/X", "t.txt"},
       52,
       "NONE: no such directory.\n"},
      {{"in", "t", "v.po", "NOTES/X", "t.txt"},
       52,
       "NOTES: no such directory.\n"},
      {{"in", "t", "v.po", "notes", "t.txt"}, 14, "File exists.\n"},
      {{"in", "-f", "t", "v.po", "KEEP", "t.txt"}, 36, "File locked.\n"},
      {{"in", "-f", "t", "v.po", "SUB", "t.txt"}, 14, "File exists.\n"},
      {{"mkdir", "v.po", "SUB"}, 14, "File exists.\n"},
      {{"mkdir", "v.po", "NONE/NEW"}, 52, "NONE: no such directory.\n"},
      {{"del", "v.po", "SUB"}, 53, "SUB: directory not empty.\n"},
      {{"del", "v.po", "KEEP"}, 36, "File locked.\n"},
      {{"del", "v.po", "K*"}, 36, "File locked.\n"},
      {{"ren", "v.po", "KEEP", "NEW"}, 36, "File locked.\n"},
      {{"ren", "v.po", "NOTES", "SUB"}, 14, "File exists.\n"},
      {{"ren", "v.po", "NOTES", "9"},
       51,
       "Bad ProDOS name \"9\": it must begin with a letter.\n"},
      {{"vol", "v.po", "A.B_C"},
       42,
       "Volume must be a number from 1 to 254.\n"},
      {{"in", "$1G", "v.po", "X", "t.txt"},
       21,
       "<type>: one of t,i,a,b,s,r,x,y without -\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(command_line(c.args));
    expect_run(run(c.args), c.status, "", c.err);
    EXPECT_EQ(file("v.po"), before);
  }
}

// check --fix rewrites the bit map when it is all that is wrong.
TEST_F(ProdosCommandsTest, CheckFixMendsTheBitMapAlone) {
  ProdosVolume volume("WORK");
  const PlacedProdosFile placed = volume.add_file(0, "DATA", pattern(600));
  volume.set_free(placed.data_blocks[1], true);
  volume.set_free(200, false);
  volume.save(path("v.po"), &prodos_order_row);
  EXPECT_EQ(run({"check", "v.po"}).status, 37);
  expect_run(run({"check", "--fix", "v.po"}), 0,
             "block " + std::to_string(placed.data_blocks[1]) +
                 ": in use by \"DATA\" but marked free\n"
                 "block 200: marked in use but not used\n"
                 "2 problems found.\n"
                 "Mended the bit map.\n",
             "");
  expect_sound("v.po");

  // Two files claiming one block is no bit map finding: nothing written.
  ProdosVolume twice("WORK");
  const PlacedProdosFile first = twice.add_file(0, "ONE", pattern(10));
  twice.add_entry(0, "TWO", 1, first.key_block, 1, 10);
  twice.save(path("t.po"), &prodos_order_row);
  const Bytes before = file("t.po");
  const RunResult fixed = run({"check", "--fix", "t.po"});
  EXPECT_EQ(fixed.status, 37);
  EXPECT_NE(
      fixed.out.find(
          "Not mended: only bit map and file count findings can be mended.\n"),
      std::string::npos);
  EXPECT_EQ(file("t.po"), before);
}

// check --fix rewrites a directory's file count that differs from its
// live entries, alone or with the bit map; beside any other finding it
// writes nothing.
TEST_F(ProdosCommandsTest, CheckFixMendsFileCounts) {
  ProdosVolume volume("WORK");
  const int sub = volume.add_directory(0, "SUB");
  volume.add_file(sub, "ONE", pattern(10));
  volume.add_file(sub, "TWO", pattern(10));
  const PlacedProdosFile data = volume.add_file(0, "DATA", pattern(600));
  const ProdosVolume sound = volume;
  volume.set_file_count(sub, 3);
  volume.save(path("c.po"), &prodos_order_row);
  expect_run(run({"check", "c.po"}), 37,
             "\"SUB\": file count says 3, the directory holds 2\n"
             "1 problem found.\n",
             "");
  expect_run(run({"check", "--fix", "c.po"}), 0,
             "\"SUB\": file count says 3, the directory holds 2\n"
             "1 problem found.\n"
             "Mended the file count.\n",
             "");
  EXPECT_EQ(file("c.po"), sound.image(&prodos_order_row));

  volume.set_file_count(0, 1);
  volume.set_free(200, false);
  volume.save(path("c.dsk"), &dos_order_row);
  expect_run(run({"check", "--fix", "c.dsk"}), 0,
             "\"SUB\": file count says 3, the directory holds 2\n"
             "the volume directory: file count says 1, the directory holds 2\n"
             "block 200: marked in use but not used\n"
             "3 problems found.\n"
             "Mended the bit map and the file counts.\n",
             "");
  EXPECT_EQ(file("c.dsk"), sound.image(&dos_order_row));
  expect_sound("c.dsk");

  // Two files claiming one block: nothing is written.
  volume.add_entry(0, "TWICE", 1, data.data_blocks[0], 1, 10);
  volume.save(path("t.po"), &prodos_order_row);
  const Bytes before = file("t.po");
  const RunResult fixed = run({"check", "--fix", "t.po"});
  EXPECT_EQ(fixed.status, 37);
  EXPECT_TRUE(fixed.out.ends_with(
      "Not mended: only bit map and file count findings can be mended.\n"))
      << fixed.out;
  EXPECT_NE(fixed.out.find("\"SUB\": file count says 3"), std::string::npos);
  EXPECT_EQ(file("t.po"), before);
}

// A DOS disk takes the ProDOS type words that stand for its types, and
// refuses the others and directories.
TEST_F(ProdosCommandsTest, DosDisksTakeTheWordsOfTheirTypes) {
  ASSERT_EQ(run_mkdisk({"d.dsk"}).status, 0);
  put("t.txt", bytes_of("HI\n"));
  put("d.bin", pattern(20));
  expect_run(run({"in", "TXT", "d.dsk", "NOTE", "t.txt"}), 0, "", "");
  expect_run(run({"in", "BIN.0300", "d.dsk", "CODE", "d.bin"}), 0, "", "");
  const RunResult listing = run({"dir", "-l", "d.dsk"});
  EXPECT_NE(listing.out.find("  T 002 NOTE"), std::string::npos) << listing.out;
  EXPECT_NE(listing.out.find("$0300"), std::string::npos) << listing.out;
  const Bytes before = file("d.dsk");
  expect_run(run({"in", "SYS", "d.dsk", "S", "d.bin"}), 21, "",
             "Type SYS has no DOS 3.3 file type.\n");
  expect_run(run({"in", "TXT.10", "d.dsk", "T", "t.txt"}), 22, "",
             "Base address applicable to type B only.\n");
  expect_run(run({"mkdir", "d.dsk", "DOCS"}), 50, "",
             "d.dsk: a DOS 3.3 disk has no directories.\n");
  expect_run(run({"vol", "d.dsk", "WORK"}), 42, "",
             "Volume must be a number from 1 to 254.\n");
  EXPECT_EQ(file("d.dsk"), before);
}

// in -m on a ProDOS volume: each host name made a ProDOS name (what a name
// cannot hold becomes a period), all checked before any is stored.
TEST_F(ProdosCommandsTest, ManySourcesTakeProdosNames) {
  ProdosVolume("WORK").save(path("v.po"), &prodos_order_row);
  put("read_me.txt", bytes_of("ONE\n"));
  put("2nd.txt", bytes_of("TWO\n"));
  put("notes.txt", bytes_of("THREE\n"));
  const Bytes before = file("v.po");
  expect_run(run({"in", "-m", "t", "v.po", "notes.txt", "2nd.txt"}), 51, "",
             "2nd.txt gives \"2ND\": Bad ProDOS name \"2ND\": it must "
             "begin with a letter.\n");
  EXPECT_EQ(file("v.po"), before);
  expect_run(run({"in", "-m", "-v", "t", "v.po", "read_me.txt", "notes.txt"}),
             0, "",
             "stored \"READ.ME\" from read_me.txt\n"
             "stored \"NOTES\" from notes.txt\n");
  expect_run(run({"out", "v.po", "READ.ME"}), 0, "ONE\n", "");
  expect_sound("v.po");
}

// dfy-mkdisk --fs prodos: a blank volume as ProDOS's formatter lays one
// out, in every 140K format and as a larger file of blocks; files go in.
TEST_F(ProdosCommandsTest, MkdiskMakesBlankVolumes) {
  const std::string listing =
      "/Work\n\n"
      " NAME            TYPE  BLOCKS  MODIFIED         CREATED          "
      "ENDFILE SUBTYPE\n\n\n"
      "BLOCKS FREE:  273     BLOCKS USED:    7     TOTAL BLOCKS:  280\n";
  for (const char* name : {"v.po", "v.dsk", "v.2mg", "v.nib", "v.woz"}) {
    SCOPED_TRACE(name);
    expect_run(run_mkdisk({"--fs", "prodos", "--name", "Work", name}), 0, "",
               "");
    expect_run(run({"dir", name}), 0, listing, "");
    expect_sound(name);
  }
  // Blocks 0-1 zero, the volume directory in 2-5 linked, the bit map in 6.
  const Bytes po = file("v.po");
  EXPECT_EQ(Bytes(po.begin(), po.begin() + 1024), Bytes(1024, 0));
  EXPECT_EQ(po[3 * 512 + 0], 2);        // block 3's previous block
  EXPECT_EQ(po[3 * 512 + 2], 4);        // and its next
  EXPECT_EQ(po[2 * 512 + 4], 0xF4);     // volume header, a name of 4
  EXPECT_EQ(po[6 * 512], 0x01);         // blocks 0-6 used, 7 free
  EXPECT_EQ(po[2 * 512 + 0x29], 0x18);  // 280 blocks
  EXPECT_EQ(po[2 * 512 + 0x2A], 0x01);

  expect_run(run_mkdisk({"--fs", "prodos", "--blocks", "4097", "big.hdv"}), 0,
             "", "");
  EXPECT_EQ(file("big.hdv").size(), std::size_t{4097} * 512);
  const RunResult big = run({"dir", "big.hdv"});
  EXPECT_TRUE(big.out.starts_with("/BLANK\n")) << big.out;
  EXPECT_TRUE(big.out.ends_with(
      "BLOCKS FREE: 4089     BLOCKS USED:    8     TOTAL BLOCKS: 4097\n"))
      << big.out;
  put("t.txt", bytes_of("HI\n"));
  expect_run(run({"in", "t", "big.hdv", "NOTES", "t.txt"}), 0, "", "");
  expect_sound("big.hdv");

  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{
           {"--fs", "prodos", "--name", "9LIVES", "x.po"},
           {"--fs", "prodos", "--blocks", "279", "x.po"},
           {"--fs", "prodos", "--blocks", "1600", "x.dsk"},
           {"--fs", "prodos", "x.d13"},
           {"--fs", "pascal", "x.po"},
       }) {
    SCOPED_TRACE(command_line(args));
    EXPECT_EQ(run_mkdisk(args).status, 2);
    EXPECT_FALSE(std::filesystem::exists(path("x.po")));
    EXPECT_FALSE(std::filesystem::exists(path("x.dsk")));
  }
}

}  // namespace
}  // namespace dfy::test
