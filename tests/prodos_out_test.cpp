// out of ProDOS files: each storage kind gathered whole, holes as zeros,
// converted by type; the paths that name no file.
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "support/dfy_test.h"
#include "support/prodos_volume.h"

namespace dfy::test {
namespace {

using ProdosOutTest = DfyTest;

Bytes pattern(std::size_t size, std::uint8_t seed) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<std::uint8_t>((i * 13 + seed) & 0xFF);
  return bytes;
}

std::string text_of(const Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

ProdosFile typed(std::uint8_t type, std::uint16_t aux = 0) {
  ProdosFile options;
  options.type = type;
  options.aux_type = aux;
  return options;
}

// Text and binary files of each storage kind, sparse ones among them.
TEST_F(ProdosOutTest, EachStorageKindComesOutWhole) {
  ProdosVolume volume("OUT", 1600);
  const Bytes seedling = pattern(512, 1);
  const Bytes sapling = pattern(128 * 1024, 2);
  const Bytes tree = pattern(300000, 3);
  Bytes sparse(200000, 0);
  sparse[5] = 1;
  sparse[150000] = 2;
  sparse[199999] = 3;
  volume.add_file(0, "SEEDLING", seedling, typed(0x06));
  volume.add_file(0, "SAPLING", sapling, typed(0x06));
  volume.add_file(0, "TREE", tree, typed(0x06));
  ProdosFile holes = typed(0x06);
  holes.sparse = true;
  const PlacedProdosFile sparse_file =
      volume.add_file(0, "SPARSE", sparse, holes);
  // The EOF runs past the last data block: the rest reads as zeros.
  ProdosFile tail = typed(0x2A);
  tail.eof = 1500;
  volume.add_file(0, "TAIL", pattern(100, 4), tail);
  ProdosFile empty = typed(0x06);
  volume.add_file(0, "EMPTY", {}, empty);
  volume.save(path("v.po"), &block_image_row);
  EXPECT_EQ(sparse_file.data_blocks.size(), 3u);

  Bytes tail_data = pattern(100, 4);
  tail_data.resize(1500, 0);
  const std::vector<std::pair<std::string, Bytes>> files = {
      {"SEEDLING", seedling}, {"SAPLING", sapling}, {"TREE", tree},
      {"SPARSE", sparse},     {"TAIL", tail_data},  {"EMPTY", {}}};
  for (const auto& [name, data] : files) {
    SCOPED_TRACE(name);
    expect_run(run({"out", "v.po", name, "out.bin"}), 0, "", "");
    EXPECT_EQ(file("out.bin"), data);
    expect_run(run({"out", "-r", "v.po", name, "raw.bin"}), 0, "", "");
    EXPECT_EQ(file("raw.bin"), data);
  }
}

// Text: bit 7 cleared, CR as LF, up to the first zero byte; -r gives the
// bytes; a path is compared without case, in subdirectories too.
TEST_F(ProdosOutTest, TextIsConvertedAsDosText) {
  ProdosVolume volume;
  volume.add_file(0, "NOTES", dos_text("HELLO\nWORLD\n"), typed(0x04));
  Bytes stopped = dos_text("BEFORE\n");
  stopped.push_back(0x00);
  const Bytes after = dos_text("AFTER\n");
  stopped.insert(stopped.end(), after.begin(), after.end());
  volume.add_file(0, "STOPPED", stopped, typed(0x04));
  volume.add_file(0, "PLAIN", bytes_of("low\rbit\r"), typed(0x04));
  const int sub = volume.add_directory(0, "SUB");
  const int inner = volume.add_directory(sub, "INNER");
  ProdosFile lower = typed(0x04);
  lower.lower_case = 0x1E;  // Hello
  volume.add_file(inner, "HELLO", dos_text("DEEP\n"), lower);
  volume.save(path("v.dsk"), &dos_order_row);

  expect_run(run({"out", "v.dsk", "NOTES"}), 0, "HELLO\nWORLD\n", "");
  expect_run(run({"out", "v.dsk", "notes"}), 0, "HELLO\nWORLD\n", "");
  expect_run(run({"out", "v.dsk", "STOPPED"}), 0, "BEFORE\n", "");
  expect_run(run({"out", "v.dsk", "PLAIN"}), 0, "low\nbit\n", "");
  expect_run(run({"out", "v.dsk", "SUB/INNER/HELLO"}), 0, "DEEP\n", "");
  expect_run(run({"out", "v.dsk", "sub/Inner/hello"}), 0, "DEEP\n", "");
  expect_run(run({"out", "-v", "v.dsk", "sub/inner/hello"}), 0, "DEEP\n",
             "copied \"SUB/INNER/Hello\" to stdout\n");
  expect_run(run({"out", "-v", "-r", "v.dsk", "NOTES", "n.bin"}), 0, "",
             "copied \"NOTES\" to n.bin\n");
  expect_run(run({"out", "v.dsk", "SUB/INNER/HELLO", "t.txt"}), 0, "", "");
  EXPECT_EQ(text_of(file("t.txt")), "DEEP\n");
  expect_run(run({"out", "-r", "v.dsk", "STOPPED", "r.bin"}), 0, "", "");
  EXPECT_EQ(file("r.bin"), stopped);
}

// Binary files and other types give their data, to a named file only.
TEST_F(ProdosOutTest, BinaryAndOtherTypesNeedAFile) {
  ProdosVolume volume;
  volume.add_file(0, "CODE", pattern(40, 1), typed(0x06, 0x300));
  volume.add_file(0, "SYSTEM", pattern(700, 2), typed(0xFF, 0x2000));
  volume.add_file(0, "ODD", pattern(9, 3), typed(0x2A));
  volume.save(path("v.po"), &prodos_order_row);
  const std::vector<std::pair<std::string, Bytes>> files = {
      {"CODE", pattern(40, 1)},
      {"SYSTEM", pattern(700, 2)},
      {"ODD", pattern(9, 3)}};
  for (const auto& [name, data] : files) {
    SCOPED_TRACE(name);
    expect_run(run({"out", "v.po", name, "o.bin"}), 0, "", "");
    EXPECT_EQ(file("o.bin"), data);
    expect_run(run({"out", "v.po", name}), 8, "",
               "stdout not allowed for binary output.\n");
    expect_run(run({"out", "-r", "v.po", name}), 8, "",
               "stdout not allowed for binary output.\n");
  }
}

// A ProDOS file goes through the out every file system shares: "-" names
// standard output for binary data as on a DOS disk, a pattern copies the
// files of one directory into a folder under the host names out gives
// them, and -v tells each.
TEST_F(ProdosOutTest, PatternsAndStandardOutputAsOnADosDisk) {
  ProdosVolume volume;
  volume.add_file(0, "CODE", pattern(40, 1), typed(0x06, 0x300));
  volume.add_file(0, "NOTES", bytes_of("ONE\rTWO\r"), typed(0x04));
  const int sub = volume.add_directory(0, "SUB");
  volume.add_file(sub, "CORE", pattern(600, 2), typed(0xFF, 0x2000));
  volume.add_file(sub, "NOTE", bytes_of("IN\r"), typed(0x04));
  volume.save(path("v.po"), &prodos_order_row);
  const Bytes before = file("v.po");

  const RunResult raw = run({"out", "-r", "v.po", "CODE", "-"});
  EXPECT_EQ(raw.status, 0);
  EXPECT_EQ(Bytes(raw.out.begin(), raw.out.end()), pattern(40, 1));

  std::filesystem::create_directory(path("all"));
  expect_run(run({"out", "-v", "v.po", "C*", "all"}), 0, "",
             "copied \"CODE\" to all/CODE.bin\n");
  EXPECT_EQ(file("all/CODE.bin"), pattern(40, 1));
  // The pattern's directory part names the directory it looks in.
  expect_run(run({"out", "-v", "v.po", "sub/*", "all"}), 0, "",
             "copied \"SUB/CORE\" to all/CORE.bin\n"
             "copied \"SUB/NOTE\" to all/NOTE.txt\n");
  EXPECT_EQ(file("all/CORE.bin"), pattern(600, 2));
  EXPECT_EQ(text_of(file("all/NOTE.txt")), "IN\n");
  expect_run(run({"out", "v.po", "X*", "all"}), 6, "", "File not found.\n");
  EXPECT_EQ(file("v.po"), before);
}

// Standard output named as "-" takes the data, as it does a DOS file's,
// when it is no terminal.
TEST_F(ProdosOutTest, BinaryDataGoesToStandardOutputNamedOutright) {
  ProdosVolume volume;
  volume.add_file(0, "CODE", pattern(40, 1), typed(0x06, 0x300));
  volume.add_file(0, "NOTES", bytes_of("\x8D"), typed(0x04));
  volume.save(path("v.po"), &prodos_order_row);
  expect_run(run({"out", "v.po", "CODE", "-"}), 0, text_of(pattern(40, 1)), "");
  expect_run(run({"out", "-r", "v.po", "NOTES", "-"}), 0, "\x8D", "");
  RunOptions terminal_out;
  terminal_out.stdout_terminal = true;
  for (const char* name : {"CODE", "NOTES"}) {
    expect_run(run({"out", "-r", "v.po", name, "-"}, terminal_out), 8, "",
               "stdout not allowed for binary output.\n");
  }
}

// An extended file gives its data fork, with and without -r.
TEST_F(ProdosOutTest, ExtendedFileGivesItsDataFork) {
  ProdosVolume volume;
  const Bytes data = pattern(1000, 5);
  volume.add_extended_file(0, "FORKED", data, pattern(300, 6), typed(0x06));
  volume.add_extended_file(0, "TEXTFORK", dos_text("DATA FORK\n"),
                           dos_text("RESOURCE\n"), typed(0x04));
  volume.save(path("v.po"), &prodos_order_row);
  expect_run(run({"out", "v.po", "FORKED", "f.bin"}), 0, "", "");
  EXPECT_EQ(file("f.bin"), data);
  expect_run(run({"out", "-r", "v.po", "FORKED", "r.bin"}), 0, "", "");
  EXPECT_EQ(file("r.bin"), data);
  expect_run(run({"out", "v.po", "TEXTFORK"}), 0, "DATA FORK\n", "");
}

// What out refuses: no such path, a directory, a Pascal area, an index
// that leaves the volume or names a block twice.
TEST_F(ProdosOutTest, RefusalsNameWhatIsWrong) {
  ProdosVolume volume;
  const int sub = volume.add_directory(0, "SUB");
  volume.add_file(sub, "INSIDE", pattern(10, 1));
  volume.add_entry(0, "PASCAL", 0x4, volume.take_block(), 1, 512);
  const PlacedProdosFile outside =
      volume.add_file(0, "OUTSIDE", pattern(2000, 2));
  volume.block(outside.key_block)[1] = 0x10;
  volume.block(outside.key_block)[257] = 0x27;  // block 0x2710 = 10000
  const PlacedProdosFile twice = volume.add_file(0, "TWICE", pattern(2000, 3));
  volume.block(twice.key_block)[2] = volume.block(twice.key_block)[0];
  volume.block(twice.key_block)[258] = volume.block(twice.key_block)[256];
  volume.add_entry(0, "SEEDOUT", 0x1, 60000, 1, 10);
  volume.save(path("v.po"), &prodos_order_row);

  const Bytes before = file("v.po");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  const Case cases[] = {
      {{"out", "v.po", "NOTHING"}, 6, "File not found.\n"},
      {{"out", "v.po", "INSIDE"}, 6, "File not found.\n"},
      {{"out", "v.po", "SUB/NOTHING"}, 6, "File not found.\n"},
      {{"out", "v.po", "SUB"}, 6, "SUB: is a directory.\n"},
      {{"out", "-r", "v.po", "sub", "x.bin"}, 6, "SUB: is a directory.\n"},
      {{"out", "-r", "v.po", "PASCAL", "x.bin"},
       10,
       "PASCAL: is a Pascal area.\n"},
      {{"out", "v.po", "OUTSIDE", "x.bin"},
       10,
       "OUTSIDE: block 10000 is outside the volume.\n"},
      {{"out", "v.po", "TWICE", "x.bin"},
       10,
       "TWICE: block " + std::to_string(twice.data_blocks[0]) +
           " comes back in its index.\n"},
      {{"out", "v.po", "SEEDOUT", "x.bin"},
       10,
       "SEEDOUT: block 60000 is outside the volume.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(command_line(c.args));
    expect_run(run(c.args), c.status, "", c.err);
    EXPECT_FALSE(std::filesystem::exists(path("x.bin")));
  }
  EXPECT_EQ(file("v.po"), before);
}

// out -p of a ProDOS file: its data as a screen page, as out -p gives the
// body of a DOS binary file holding the same page.
TEST_F(ProdosOutTest, PictureOfTheData) {
  const Bytes page = pattern(8192, 7);
  ProdosVolume volume;
  volume.add_file(0, "PIC", page, typed(0x06, 0x2000));
  volume.add_file(0, "SMALL", pattern(100, 1), typed(0x06, 0x2000));
  volume.save(path("v.po"), &prodos_order_row);
  TestImage dos;
  dos.add_file("PIC", 0x04, binary_content(0x2000, page));
  save(dos, "d.dsk");
  expect_run(run({"out", "-p", "v.po", "PIC", "p.png"}), 0, "", "");
  expect_run(run({"out", "-p", "d.dsk", "PIC", "d.png"}), 0, "", "");
  EXPECT_EQ(file("p.png"), file("d.png"));
  expect_run(run({"out", "-p", "v.po", "SMALL", "s.png"}), 44, "",
             "Not a screen picture: 100 bytes.\n");
}

// out -x and out -d of a ProDOS file: its data, a binary file's from its
// load address (the aux type), as the same body of a DOS binary file.
TEST_F(ProdosOutTest, DumpsOfTheData) {
  const Bytes code = pattern(300, 9);
  ProdosVolume volume;
  volume.add_file(0, "CODE", code, typed(0x06, 0x0300));
  volume.add_file(0, "DATA", code, typed(0x2A, 0x0300));
  volume.save(path("v.po"), &prodos_order_row);
  TestImage dos;
  dos.add_file("CODE", 0x04, binary_content(0x0300, code));
  // Data of another type starts at 0, as a DOS binary loaded at 0 does.
  dos.add_file("DATA", 0x04, binary_content(0x0000, code));
  save(dos, "d.dsk");
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{"-x"}, {"-d"}, {"-d", "--65c02"}}) {
    for (const char* name : {"CODE", "DATA"}) {
      std::vector<std::string> prodos = {"out"};
      prodos.insert(prodos.end(), options.begin(), options.end());
      std::vector<std::string> dos_args = prodos;
      prodos.insert(prodos.end(), {"v.po", name});
      dos_args.insert(dos_args.end(), {"d.dsk", name});
      SCOPED_TRACE(command_line(prodos));
      const RunResult expected = run(dos_args);
      ASSERT_EQ(expected.status, 0);
      expect_run(run(prodos), 0, expected.out, "");
    }
  }
}

// A block a file needs that cannot be read on a nibble image ends out
// with status 38.
TEST_F(ProdosOutTest, UnreadableBlockIsStatus38) {
  ProdosVolume volume;
  const PlacedProdosFile f = volume.add_file(0, "F", pattern(100, 1));
  ASSERT_EQ(f.key_block, 7);
  Bytes nib = volume.image(&nib_row);
  // Block 7's first half: track 0, DOS logical sector 1.
  flip_bit(nib, &nib_row, data_field_position(nib, &nib_row, 0, 1) + 100, 3);
  put("v.nib", nib);
  expect_run(run({"out", "v.nib", "F", "f.bin"}), 38, "",
             "Unreadable block 7.\n");
  EXPECT_FALSE(std::filesystem::exists(path("f.bin")));
}

// BASIC programs are listed as on DOS disks: a ProDOS file holds the
// program alone, its EOF the program's length.
TEST_F(ProdosOutTest, BasicProgramsAreListed) {
  const Bytes applesoft = {0x09, 0x08, 0x0A, 0x00, 0xBA, '"',
                           'H',  'I',  '"',  0x00, 0x11, 0x08,
                           0x14, 0x00, 0x80, 0x00, 0x00, 0x00};
  const Bytes integer = {0x0B, 0x0A, 0x00, 0x62, 0x28, 0xC8,
                         0x29, 0x71, 0xB5, 0x05, 0x00, 0x01};
  ProdosVolume volume;
  volume.add_file(0, "HELLO", applesoft, typed(0xFC, 0x0801));
  volume.add_file(0, "COUNT", integer, typed(0xFA));
  volume.save(path("v.po"), &prodos_order_row);
  TestImage dos;
  Bytes with_length;
  append_u16(with_length, static_cast<std::uint16_t>(applesoft.size()));
  with_length.insert(with_length.end(), applesoft.begin(), applesoft.end());
  dos.add_file("HELLO", 0x02, with_length);
  with_length.clear();
  append_u16(with_length, static_cast<std::uint16_t>(integer.size()));
  with_length.insert(with_length.end(), integer.begin(), integer.end());
  dos.add_file("COUNT", 0x01, with_length);
  save(dos, "d.dsk");
  for (const char* name : {"HELLO", "COUNT"}) {
    SCOPED_TRACE(name);
    const RunResult expected = run({"out", "d.dsk", name});
    ASSERT_EQ(expected.status, 0);
    EXPECT_EQ(expected.out, std::string(name) == "HELLO"
                                ? "\n 10  PRINT \"HI\"\n 20  END \n\n"
                                : "\n   10  PRINT \"H\"=5\n\n");
    expect_run(run({"out", "v.po", name}), 0, expected.out, "");
    expect_run(run({"out", "v.po", name, "l.txt"}), 0, "", "");
    EXPECT_EQ(text_of(file("l.txt")), expected.out);
    expect_run(run({"out", "-r", "v.po", name, "r.bin"}), 0, "", "");
    EXPECT_EQ(file("r.bin"),
              std::string(name) == "HELLO" ? applesoft : integer);
  }
}

// out -l cuts a text file into records of the length given; the file's
// own record length (its aux type) is only shown by dir.
TEST_F(ProdosOutTest, RecordsOfATextFile) {
  ProdosVolume volume;
  ProdosFile records = typed(0x04, 128);
  records.sparse = true;
  Bytes data(128 * 40, 0);
  const Bytes first = dos_text("FIRST,ONE\n");
  const Bytes last = dos_text("LAST\nRECORD\n");
  std::copy(first.begin(), first.end(), data.begin());
  std::copy(last.begin(), last.end(), data.begin() + 128 * 39);
  volume.add_file(0, "RECS", data, records);
  volume.add_file(0, "CODE", pattern(10, 1), typed(0x06));
  volume.save(path("v.po"), &prodos_order_row);
  expect_run(run({"out", "-l", "128", "v.po", "RECS"}), 0,
             "0,\"FIRST,ONE\"\n39,LAST,RECORD\n", "");
  expect_run(run({"out", "-l", "128", "v.po", "CODE"}), 43, "",
             "Record length must be from 1 to 32767, for a type T file.\n");
}

}  // namespace
}  // namespace dfy::test

namespace dfy::test {
namespace {

// A ProDOS BAS or INT file lists as a DOS A or I file of the same program
// does: one cut before its end link, or empty, too.
TEST_F(ProdosOutTest, ProgramsListAsOnADosDisk) {
  struct Case {
    const char* what;
    Bytes program;
  };
  const std::vector<Case> cases = {
      {"whole",
       {0x0B, 0x08, 0x0A, 0x00, 0xBA, 0x22, 0x48, 0x49, 0x22, 0x00, 0x00,
        0x00}},
      {"no end link",
       {0x0B, 0x08, 0x0A, 0x00, 0xBA, 0x22, 0x48, 0x49, 0x22, 0x00}},
      {"cut inside a line", {0x0B, 0x08, 0x0A, 0x00, 0xBA, 0x22}},
      {"empty", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& [dos, prodos] :
         {std::pair<const char*, const char*>{"a", "BAS"}, {"i", "INT"}}) {
      ASSERT_EQ(run_mkdisk({"d.dsk"}).status, 0);
      ProdosVolume().save(path("v.po"), &prodos_order_row);
      Bytes with_length(c.program.size() + 2, 0);
      with_length[0] = static_cast<std::uint8_t>(c.program.size());
      std::copy(c.program.begin(), c.program.end(), with_length.begin() + 2);
      put("dos.bin", with_length);
      put("prodos.bin", c.program);
      expect_run(run({"in", "-r", dos, "d.dsk", "P", "dos.bin"}), 0, "", "");
      expect_run(run({"in", "-r", prodos, "v.po", "P", "prodos.bin"}), 0, "",
                 "");
      const RunResult on_dos = run({"out", "d.dsk", "P"});
      const RunResult on_prodos = run({"out", "v.po", "P"});
      EXPECT_EQ(on_prodos.out, on_dos.out);
      EXPECT_EQ(on_prodos.err, on_dos.err);
      EXPECT_EQ(on_prodos.status, on_dos.status);
      std::filesystem::remove(path("d.dsk"));
    }
  }
}

}  // namespace
}  // namespace dfy::test

namespace dfy::test {
namespace {

// A volume cut short (an 800K volume in a 21,504-byte file): no block past
// the file's end is read as data. dir counts as ProDOS does, from the
// header and the bit map; out writes the bytes before the first missing
// block and ends with status 38; check says so first.
TEST_F(ProdosOutTest, VolumeCutShortIsNeverReadPastItsEnd) {
  ProdosVolume volume("CUT", 1600);
  volume.add_file(0, "EARLY", pattern(3000, 1));
  const PlacedProdosFile late = volume.add_file(0, "LATE", pattern(30000, 2));
  const Bytes whole = volume.image(&block_image_row);
  const std::size_t kept = 21504;  // 42 blocks
  put("cut.po", Bytes(whole.begin(), whole.begin() + kept));
  const Bytes before = file("cut.po");

  expect_run(run({"out", "-r", "cut.po", "EARLY", "e.bin"}), 0, "", "");
  EXPECT_EQ(file("e.bin"), pattern(3000, 1));

  // The first of LATE's data blocks that the file lacks.
  std::size_t place = 0;
  while (late.data_blocks[place] < 42)
    ++place;
  expect_run(run({"out", "-r", "cut.po", "LATE", "l.bin"}), 38, "",
             "Block " + std::to_string(late.data_blocks[place]) +
                 " is past the end of the image (it holds 42 of the "
                 "volume's 1600 blocks).\n");
  const Bytes expected = pattern(30000, 2);
  EXPECT_EQ(file("l.bin"),
            Bytes(expected.begin(),
                  expected.begin() + static_cast<long>(place * 512)));

  // The counts are the header's and the bit map's, as the whole volume's.
  const int free_blocks = volume.free_count();
  std::array<char, 96> foot{};
  std::snprintf(
      foot.data(), foot.size(),
      "\nBLOCKS FREE:%5d     BLOCKS USED:%5d     TOTAL BLOCKS: 1600\n",
      free_blocks, 1600 - free_blocks);
  const RunResult listing = run({"dir", "cut.po"});
  EXPECT_EQ(listing.status, 0);
  EXPECT_TRUE(listing.out.ends_with(foot.data())) << listing.out;
  expect_run(run({"check", "cut.po"}), 37,
             "image: 42 blocks, the volume has 1600\n1 problem found.\n", "");
  EXPECT_EQ(file("cut.po"), before);
}

// A block volume cut short (1,000 of an 800K volume's blocks in a .hdv, a
// .po or a 2IMG whose data is those blocks) reads as the disk image cut
// short does: the header's and bit map's counts, status 38 at the first
// block the file lacks, check's first line; a write that needs a block
// the file lacks is refused.
TEST_F(ProdosOutTest, BlockVolumeCutShortIsNeverReadPastItsEnd) {
  ProdosVolume volume("CUT", 1600);
  volume.add_file(0, "EARLY", pattern(3000, 1));
  volume.add_file(0, "FILL", pattern(480000, 3));
  const PlacedProdosFile late = volume.add_file(0, "LATE", pattern(30000, 2));
  const std::size_t held = 1000;
  ASSERT_GT(late.data_blocks.back(), held);
  ASSERT_LT(late.data_blocks.front(), held);
  const Bytes kept(volume.blocks.begin(),
                   volume.blocks.begin() + static_cast<long>(held * 512));
  const int free_blocks = volume.free_count();
  std::array<char, 96> foot{};
  std::snprintf(
      foot.data(), foot.size(),
      "\nBLOCKS FREE:%5d     BLOCKS USED:%5d     TOTAL BLOCKS: 1600\n",
      free_blocks, 1600 - free_blocks);
  std::size_t place = 0;
  while (late.data_blocks[place] < held)
    ++place;
  const Bytes expected = pattern(30000, 2);
  int first_free = 0;
  while (!volume.is_free(first_free))
    ++first_free;
  ASSERT_GE(first_free, static_cast<int>(held));
  for (const auto& [name, format] :
       {std::pair<const char*, const FormatRow*>{"cut.hdv", &block_image_row},
        {"cut.po", &block_image_row},
        {"cut.2mg", &two_img_blocks_row}}) {
    SCOPED_TRACE(name);
    put(name, image_of_blocks(kept, format));
    const Bytes before = file(name);
    expect_run(run({"out", "-r", name, "EARLY", "e.bin"}), 0, "", "");
    EXPECT_EQ(file("e.bin"), pattern(3000, 1));
    expect_run(run({"out", "-r", name, "LATE", "l.bin"}), 38, "",
               "Block " + std::to_string(late.data_blocks[place]) +
                   " is past the end of the image (it holds 1000 of the "
                   "volume's 1600 blocks).\n");
    EXPECT_EQ(file("l.bin"),
              Bytes(expected.begin(),
                    expected.begin() + static_cast<long>(place * 512)));
    const RunResult listing = run({"dir", name});
    EXPECT_EQ(listing.status, 0);
    EXPECT_TRUE(listing.out.ends_with(foot.data())) << listing.out;
    expect_run(run({"check", name}), 37,
               "image: 1000 blocks, the volume has 1600\n1 problem found.\n",
               "");
    // A new file whose blocks would lie past the end is refused before
    // anything is written.
    put("one.bin", Bytes(1, 7));
    expect_run(run({"in", "-r", "BIN", name, "NEW", "one.bin"}), 38, "",
               "Block " + std::to_string(first_free) +
                   " is past the end of the image (it holds 1000 of the "
                   "volume's 1600 blocks).\n");
    EXPECT_EQ(file(name), before);
  }
  // So on a disk image cut short, for a block past the disk's 280.
  const Bytes disk(kept.begin(), kept.begin() + 21504);
  put("disk.po", disk);
  expect_run(run({"in", "-r", "BIN", "disk.po", "NEW", "one.bin"}), 38, "",
             "Block " + std::to_string(first_free) +
                 " is past the end of the image (it holds 42 of the "
                 "volume's 1600 blocks).\n");
  EXPECT_EQ(file("disk.po"), disk);
}

}  // namespace
}  // namespace dfy::test
