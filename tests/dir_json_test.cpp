// dir -j: the catalog as one JSON object on one line. The document is
// compared byte for byte and read back with a JSON parser.
#include <string>
#include <vector>

#include "support/dfy_test.h"
#include "support/prodos_volume.h"

namespace dfy::test {
namespace {

using DirJsonTest = DfyTest;

// A catalog of three sectors with every type, locked files, names that
// need escaping, and files whose first bytes cannot be read.
TestImage catalog_image() {
  // The order of the calls below is part of the expected document. Sectors are handed out
  // downwards from track 18, sector 15, one for the list and then the data, so HELLO's list is at
  // 18/15, INTPROG's at 18/13 and CODE's at 18/11. Adding, removing or resizing a file moves the
  // track and sector of those after it in catalog_document.
  TestImage image;
  // Bit 7 of the type byte is the lock and the rest is the type code, so 0x81 below is a locked
  // type 1. The length of an Applesoft or Integer file is its first two bytes, low byte first:
  // 0x25 0x00 is 37, and 0x34 0x12 is 0x1234, or 4660.
  image.add_file("HELLO", 0x02, {0x25, 0x00, 0x01, 0x08});
  image.add_file("INTPROG", 0x81, {0x34, 0x12, 0x00});
  // The address and length header takes four bytes, so 604 bytes fill three data sectors. With the
  // list sector that makes the four sectors the document reports.
  image.add_file("CODE", 0x04, binary_content(0x0300, Bytes(600, 0x60)));
  image.add_file("NOTES", 0x00, dos_text("SOME TEXT\n"));
  image.add_file("SHAPES", 0x08, {0x10, 0x00, 0x20, 0x00});
  image.add_file("RELOC", 0x10, {0x10, 0x00, 0x20, 0x00});
  // GONE is the seventh entry and its two sectors, 18/1 and 18/0, are taken like those of a live
  // file, which is why XFILE's list starts at 19/15. The position is kept so that the entry can be
  // marked deleted at the end.
  const PlacedFile gone = image.add_file("GONE", 0x04, Bytes(4, 0x01));
  image.add_file("XFILE", 0x20, {1});
  image.add_file("YFILE", 0xC0, {1});
  image.add_file("ODD TYPE", 0x03, {0x05, 0x00});
  image.add_file("SAY \"HI\"\x07\\ \x7F \x1F", 0x80, dos_text("HI\n"));
  // Damaged: no first list, a first list off the disk, a first pair that
  // is a hole, a first pair off the disk. Track 0 with a nonzero sector
  // is a data pair like any other.
  image.add_entry("NOLIST", 0x02, {0, 0}, 0);
  // Tracks run from 0 to 34, so track 40 does not exist. The listing still gives 40 and 2 as the
  // entry has them and only leaves out the address and length.
  image.add_entry("FARLIST", 0x04, {40, 2}, 1);
  // Four files above on track 19 have used sectors 15 to 8, so this takes 19/7 and the calls after
  // it take 19/6, 19/5 and 19/4. The expected document relies on those numbers.
  const TrackSector hole_list = image.take_sector();
  const TrackSector hole_data = image.take_sector();
  // The second pair is a real sector, yet HOLE is expected without a length: the number comes from
  // the first pair or not at all.
  image.write_list(hole_list, {0, 0}, {{0, 0}, hole_data});
  image.add_entry("HOLE", 0x01, hole_list, 2);
  const TrackSector far_list = image.take_sector();
  // Sectors run from 0 to 15, so sector 16 is just past the end of a track.
  image.write_list(far_list, {0, 0}, {{17, 16}});
  image.add_entry("FARDATA", 0x02, far_list, 1);
  const TrackSector zero_list = image.take_sector();
  // Only the pair 0/0 is a hole. Sector 5 of track 0 must be read, giving address 0x0800, or 2048,
  // and length 0x0010, or 16, from the bytes poked below.
  image.write_list(zero_list, {0, 0}, {{0, 5}});
  image.poke(0, 5, 0, {0x00, 0x08, 0x10, 0x00});
  image.add_entry("TRACKZERO", 0x84, zero_list, 2);
  image.bytes[gone.entry_pos] = 0xFF;  // deleted: not listed
  return image;
}

// A value that does not apply or cannot be read has its key left out, not set to null: NOTES and
// SHAPES have no length, and neither do the damaged NOLIST, FARLIST, HOLE and FARDATA. Only type B
// has an address. FREE is a placeholder that with_free_count fills in, so the text is not valid
// JSON until then.
const std::string catalog_document =
    R"({"image":"my \"disk\"\\1.dsk","volume":254,"dos_release":3,"free_sectors":FREE,)"
    R"("files":[)"
    R"({"name":"HELLO","type":"A","type_code":2,"locked":false,"sectors":2,)"
    R"("track":18,"sector":15,"length":37},)"
    R"({"name":"INTPROG","type":"I","type_code":1,"locked":true,"sectors":2,)"
    R"("track":18,"sector":13,"length":4660},)"
    R"({"name":"CODE","type":"B","type_code":4,"locked":false,"sectors":4,)"
    R"("track":18,"sector":11,"address":768,"length":600},)"
    R"({"name":"NOTES","type":"T","type_code":0,"locked":false,"sectors":2,)"
    R"("track":18,"sector":7},)"
    R"({"name":"SHAPES","type":"S","type_code":8,"locked":false,"sectors":2,)"
    R"("track":18,"sector":5},)"
    R"({"name":"RELOC","type":"R","type_code":16,"locked":false,"sectors":2,)"
    R"("track":18,"sector":3},)"
    R"({"name":"XFILE","type":"X","type_code":32,"locked":false,"sectors":2,)"
    R"("track":19,"sector":15},)"
    R"({"name":"YFILE","type":"Y","type_code":64,"locked":true,"sectors":2,)"
    R"("track":19,"sector":13},)"
    R"({"name":"ODD TYPE","type":"?","type_code":3,"locked":false,)"
    R"("sectors":2,"track":19,"sector":11},)"
    R"({"name":"SAY \"HI\"\u0007\\ \u007f \u001f","type":"T","type_code":0,"locked":true,"sectors":2,)"
    R"("track":19,"sector":9},)"
    R"({"name":"NOLIST","type":"A","type_code":2,"locked":false,"sectors":0,)"
    R"("track":0,"sector":0},)"
    R"({"name":"FARLIST","type":"B","type_code":4,"locked":false,)"
    R"("sectors":1,"track":40,"sector":2},)"
    R"({"name":"HOLE","type":"I","type_code":1,"locked":false,"sectors":2,)"
    R"("track":19,"sector":7},)"
    R"({"name":"FARDATA","type":"A","type_code":2,"locked":false,)"
    R"("sectors":1,"track":19,"sector":5},)"
    R"({"name":"TRACKZERO","type":"B","type_code":4,"locked":true,)"
    R"("sectors":2,"track":19,"sector":4,"address":2048,"length":16}],"sectors_per_track":16,"os":"dos3.3","format":"dsk","compression":"none"})"
    "\n";

// Replaces the first FREE, which must be the placeholder, so no earlier text in the document may
// contain that word in capitals. Without a match, replace would throw std::out_of_range.
std::string with_free_count(std::string document, int free_count) {
  document.replace(document.find("FREE"), 4, std::to_string(free_count));
  return document;
}

// The image name contains quotes and a backslash, so the first key checks escaping as well as the
// files do.
TEST_F(DirJsonTest, ListsEveryLiveFileInCatalogOrder) {
  TestImage image = catalog_image();
  save(image, "my \"disk\"\\1.dsk");
  expect_run(run({"dir", "-j", "my \"disk\"\\1.dsk"}), 0,
             with_free_count(catalog_document, image.free_count()), "");
  // Listing must leave the image file as it was, byte for byte.
  EXPECT_EQ(file("my \"disk\"\\1.dsk"), image.bytes);
}

// Python's json module reads the document back; the script prints every
// key in document order with its value, strings as code points.
TEST_F(DirJsonTest, DocumentIsValidJson) {
#ifndef DFY_PYTHON
  GTEST_SKIP() << "no Python interpreter was found at configure time";
#else
  TestImage image = catalog_image();
  save(image, "my \"disk\"\\1.dsk");
  const RunResult listed = run({"dir", "-j", "my \"disk\"\\1.dsk"});
  ASSERT_EQ(listed.status, 0);
  // The script's own asserts check that the output is ASCII with a single newline, at its end. It
  // tests for bool before int because Python's bool is a subclass of int, and True would otherwise
  // print as a number. Strings are printed as hex code points so that control characters show up
  // in the comparison.
  const std::string script = R"(
import json, sys
raw = sys.stdin.buffer.read()
assert raw.endswith(b"\n") and raw.count(b"\n") == 1
doc = json.loads(raw.decode("ascii"))
def show(key, value):
    if isinstance(value, bool):
        return key + "=" + ("true" if value else "false")
    if isinstance(value, int):
        return key + "=" + str(value)
    return key + "=" + " ".join("%02x" % ord(c) for c in value)
for key, value in doc.items():
    if key == "files":
        print("files=" + str(len(value)))
        for f in value:
            print(" ".join(show(k, v) for k, v in f.items()))
    else:
        print(show(key, value))
)";
  const RunResult parsed =
      run_program(DFY_PYTHON, dir, {"-c", script}, with_stdin(listed.out));
  const std::string expected =
      "image=6d 79 20 22 64 69 73 6b 22 5c 31 2e 64 73 6b\n"
      "volume=254\n"
      "dos_release=3\n"
      "free_sectors=" +
      std::to_string(image.free_count()) +
      "\n"
      "files=15\n"
      "name=48 45 4c 4c 4f type=41 type_code=2 locked=false sectors=2 "
      "track=18 sector=15 length=37\n"
      "name=49 4e 54 50 52 4f 47 type=49 type_code=1 locked=true sectors=2 "
      "track=18 sector=13 length=4660\n"
      "name=43 4f 44 45 type=42 type_code=4 locked=false sectors=4 track=18 "
      "sector=11 address=768 length=600\n"
      "name=4e 4f 54 45 53 type=54 type_code=0 locked=false sectors=2 "
      "track=18 sector=7\n"
      "name=53 48 41 50 45 53 type=53 type_code=8 locked=false sectors=2 "
      "track=18 sector=5\n"
      "name=52 45 4c 4f 43 type=52 type_code=16 locked=false sectors=2 "
      "track=18 sector=3\n"
      "name=58 46 49 4c 45 type=58 type_code=32 locked=false sectors=2 "
      "track=19 sector=15\n"
      "name=59 46 49 4c 45 type=59 type_code=64 locked=true sectors=2 "
      "track=19 sector=13\n"
      "name=4f 44 44 20 54 59 50 45 type=3f type_code=3 locked=false "
      "sectors=2 track=19 sector=11\n"
      "name=53 41 59 20 22 48 49 22 07 5c 20 7f 20 1f type=54 type_code=0 "
      "locked=true sectors=2 track=19 sector=9\n"
      "name=4e 4f 4c 49 53 54 type=41 type_code=2 locked=false sectors=0 "
      "track=0 sector=0\n"
      "name=46 41 52 4c 49 53 54 type=42 type_code=4 locked=false sectors=1 "
      "track=40 sector=2\n"
      "name=48 4f 4c 45 type=49 type_code=1 locked=false sectors=2 track=19 "
      "sector=7\n"
      "name=46 41 52 44 41 54 41 type=41 type_code=2 locked=false sectors=1 "
      "track=19 sector=5\n"
      "name=54 52 41 43 4b 5a 45 52 4f type=42 type_code=4 locked=true "
      "sectors=2 track=19 sector=4 address=2048 length=16\n"
      "sectors_per_track=16\n"
      "os=64 6f 73 33 2e 33\n"
      "format=64 73 6b\n"
      "compression=6e 6f 6e 65\n";
  // A failed assert or parse in the script gives a nonzero status and a traceback on standard
  // error, so either one fails this check.
  expect_run(parsed, 0, expected, "");
#endif
}

TEST_F(DirJsonTest, EmptyCatalogAndEscapedImageName) {
  TestImage image(1);
  // A UTF-8 name passes as it is.
  save(image, "tab\there\xC3\xA9.dsk");
  // The two UTF-8 bytes sit in an ordinary literal between raw ones, because a raw string would
  // keep \xC3 as four characters.
  expect_run(
      run({"dir", "-j", "tab\there\xC3\xA9.dsk"}), 0,
      R"({"image":"tab\u0009here)"
      "\xC3\xA9"
      R"(.dsk","volume":1,"dos_release":3,"free_sectors":)" +
          std::to_string(image.free_count()) +
          R"(,"files":[],"sectors_per_track":16,"os":"dos3.3","format":"dsk","compression":"none"})" +
          "\n",
      "");
}

// Image names are host bytes: well-formed UTF-8 passes as it is, and each
// byte of an ill-formed sequence is written as the Latin-1 character of
// its value, so every line is valid UTF-8 that JSON readers take.
TEST_F(DirJsonTest, ImageNamesThatAreNotUtf8GiveValidUtf8) {
  struct Name {
    std::string bytes;
    std::string json;  // the image string as written
  };
  // In order: a byte that never occurs in UTF-8; valid sequences of two, three and four bytes; a
  // three-byte sequence cut short by the dot; continuation bytes without a lead; overlong forms; a
  // surrogate, U+D800; and a value past U+10FFFF followed by an invalid lead. In the last, E9 asks
  // for continuation bytes but C3 is none, so E9 alone is escaped and C3 A9 passes as a character.
  const std::vector<Name> names{
      {"n\xFF.dsk", R"(n\u00ff.dsk)"},
      {"\xC3\xBC\xE2\x82\xAC\xF0\x9F\x92\xBE.dsk",
       "\xC3\xBC\xE2\x82\xAC\xF0\x9F\x92\xBE.dsk"},
      {"cut\xE2\x82.dsk", R"(cut\u00e2\u0082.dsk)"},
      {"lone\x80\xBF.dsk", R"(lone\u0080\u00bf.dsk)"},
      {"long\xC0\xAF\xE0\x80\xAF.dsk",
       R"(long\u00c0\u00af\u00e0\u0080\u00af.dsk)"},
      {"half\xED\xA0\x80.dsk", R"(half\u00ed\u00a0\u0080.dsk)"},
      {"far\xF4\x90\x80\x80\xF5.dsk",
       R"(far\u00f4\u0090\u0080\u0080\u00f5.dsk)"},
      {"latin\xE9\xC3\xA9.dsk", "latin\\u00e9\xC3\xA9.dsk"},
  };
  TestImage image;
  std::vector<std::string> args{"dir", "-j"};
  std::string expected;
  // Each name is saved from the same image, so volume and free count agree and one tail serves
  // them all. It begins with the quote that closes the name.
  const std::string rest =
      R"(","volume":254,"dos_release":3,"free_sectors":)" +
      std::to_string(image.free_count()) +
      R"(,"files":[],"sectors_per_track":16,"os":"dos3.3","format":"dsk","compression":"none"})"
      "\n";
  for (const Name& name : names) {
    save(image, name.bytes);
    args.push_back(name.bytes);
    // Each object is checked alone here and also collected, so that the run over all the images at
    // the end can be compared with the same lines in the same order.
    expected += R"({"image":")" + name.json + rest;
    expect_run(run({"dir", "-j", name.bytes}), 0,
               R"({"image":")" + name.json + rest, "");
  }
  // A ProDOS volume's object starts with the name the same way.
  ProdosVolume volume("PRO");
  volume.save(path("pro\xFF.po"), &prodos_order_row);
  const RunResult prodos = run({"dir", "-j", "pro\xFF.po"});
  EXPECT_EQ(prodos.status, 0) << prodos.err;
  // Searching backwards from position 0 can match only at the start, so this is a prefix test. The
  // rest of the ProDOS object is not checked here; it is only required to be the same in the
  // combined run.
  EXPECT_EQ(prodos.out.rfind(R"({"image":"pro\u00ff.po","os":)", 0), 0u)
      << prodos.out;
  args.push_back("pro\xFF.po");
  expected += prodos.out;
  // A missing image's error object holds its name twice, in the message
  // too.
  args.push_back("gone\xFF.dsk");
  expected += R"({"image":"gone\u00ff.dsk","error":{"status":26,)"
              R"("message":"gone\u00ff.dsk: No such file or directory"}})"
              "\n";
  // The failure sets the status to 26 but is reported inside the missing image's object, so
  // standard error stays empty. A single missing image is handled differently, as
  // OtherArgumentsKeepTheirMeaning shows.
  const RunResult listed = run(args);
  expect_run(listed, 26, expected, "");
#ifdef DFY_PYTHON
  // Read back strictly, line by line, each image name as code points.
  const std::string script = R"(
import json, sys
for line in sys.stdin.buffer.read().split(b"\n")[:-1]:
    doc = json.loads(line.decode("utf-8", "strict"))
    print(" ".join("%x" % ord(c) for c in doc["image"]))
)";
  const RunResult parsed =
      run_program(DFY_PYTHON, dir, {"-c", script}, with_stdin(listed.out));
  // An escaped byte and a real character can read back alike: both E9 and C3 A9 in the latin name
  // become code point e9.
  expect_run(parsed, 0,
             "6e ff 2e 64 73 6b\n"
             "fc 20ac 1f4be 2e 64 73 6b\n"
             "63 75 74 e2 82 2e 64 73 6b\n"
             "6c 6f 6e 65 80 bf 2e 64 73 6b\n"
             "6c 6f 6e 67 c0 af e0 80 af 2e 64 73 6b\n"
             "68 61 6c 66 ed a0 80 2e 64 73 6b\n"
             "66 61 72 f4 90 80 80 f5 2e 64 73 6b\n"
             "6c 61 74 69 6e e9 e9 2e 64 73 6b\n"
             "70 72 6f ff 2e 70 6f\n"
             "67 6f 6e 65 ff 2e 64 73 6b\n",
             "");
#endif
}

// Names are the 30 bytes with bit 7 cleared, trailing blanks removed; the
// numbers are those of the entry and the file's first bytes as they are.
TEST_F(DirJsonTest, NamesAndNumbersComeFromTheBytes) {
  TestImage image(0);
  // The name fills all 30 bytes, so there is no padding to cut until the lines below change it.
  // Type 0x7F has bit 7 clear, hence unlocked with code 127, and 0xFFFF checks that the sector
  // count is read as unsigned.
  const EntryPosition entry =
      image.add_entry("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123", 0x7F, {34, 15}, 0xFFFF);
  // The name starts three bytes into the entry, after the list's track and sector and the type.
  // Index 29 is its last character, the 3, which becomes a blank and is cut; index 28 turns the 2
  // into an A, so the name ends in 01A.
  image.bytes[entry + 3 + 29] = 0x20;  // a blank without bit 7 is cut too
  image.bytes[entry + 3 + 28] = 0x41;  // bit 7 clear on the disk
  // Leading and inner blanks belong to the name and must survive; only trailing ones are removed.
  image.add_entry("  LEADING  BLANKS", 0x02, {34, 14}, 1);
  image.write_list({34, 14}, {0, 0}, {{34, 13}});
  image.poke(34, 13, 0, {0xFF, 0xFF});
  save(image);
  expect_run(
      run({"dir", "-j", "disk.dsk"}), 0,
      R"({"image":"disk.dsk","volume":0,"dos_release":3,"free_sectors":)" +
          std::to_string(image.free_count()) +
          R"(,"files":[{"name":"ABCDEFGHIJKLMNOPQRSTUVWXYZ01A","type":"?",)"
          R"("type_code":127,"locked":false,"sectors":65535,"track":34,)"
          R"("sector":15},{"name":"  LEADING  BLANKS","type":"A",)"
          R"("type_code":2,"locked":false,"sectors":1,"track":34,)"
          R"("sector":14,"length":65535}],"sectors_per_track":16,"os":"dos3.3","format":"dsk","compression":"none"})"
          "\n",
      "");
}

// The JSON form prints nothing unless the whole catalog can be walked, so a reader never gets half
// an object. Both faults lie past the first catalog sector, where the plain listing has already
// printed files.
TEST_F(DirJsonTest, DamagedCatalogLeavesStandardOutputEmpty) {
  TestImage image = catalog_image();
  TestImage catalog_loop = image;
  // Bytes 1 and 2 of a catalog sector link to the next one. Here the third sector points back to
  // the first, a loop; below, the second points to track 35, one past the last track.
  catalog_loop.poke(17, 13, 1, {17, 15});
  TestImage far_link = image;
  far_link.poke(17, 14, 1, {35, 0});
  save(catalog_loop, "loop.dsk");
  save(far_link, "far.dsk");
  expect_run(run({"dir", "-j", "loop.dsk"}), 2, "",
             "\n***Corrupted directory\n\n");
  expect_run(run({"dir", "-j", "far.dsk"}), 1, "",
             "seek on .dsk out of range.\n");
  // The plain listing prints what it read before the damage.
  EXPECT_NE(run({"dir", "loop.dsk"}).out, "");
}

TEST_F(DirJsonTest, StandardOutputWriteFailureIsStatus28) {
  save(catalog_image());
  RunOptions full_stdout;
  // On Linux every write to /dev/full fails with "no space left", which tests the error path
  // without filling a disk.
  full_stdout.stdout_path = "/dev/full";
  expect_run(run({"dir", "-j", "disk.dsk"}, full_stdout), 28, "",
             "stdout: No space left on device\n");
}

TEST_F(DirJsonTest, OtherArgumentsKeepTheirMeaning) {
  TestImage image;
  save(image);
  // A file really named -j lets the last form, dir with -j alone, succeed as an image name, and
  // shows that the refused forms are not just missing files.
  save(image, "-j");
  const std::string usage = run({}).err;
  // An empty usage text would make the comparisons below pass for a program that prints nothing.
  ASSERT_NE(usage, "");
  // The option counts only as the exact word -j directly after dir. A later word that starts with
  // a dash is refused even though an image named -j exists, and so is an empty word in the
  // option's place.
  const std::vector<std::vector<std::string>> refused{
      {"dir", "-J", "disk.dsk"},  {"dir", "-r", "disk.dsk"},
      {"dir", "disk.dsk", "-j"},  {"dir", "-j", "disk.dsk", "-x"},
      {"dir", "-j", "-j", "-j"},  {"dir", "", "disk.dsk"},
      {"dir", "-jj", "disk.dsk"},
  };
  for (const std::vector<std::string>& args : refused) {
    expect_run(run(args), 18, "", usage);
  }
  // After -j, every other word is an image.
  expect_run(run({"dir", "-j", "disk.dsk", "x"}), 26,
             run({"dir", "-j", "disk.dsk"}).out +
                 R"({"image":"x","error":{"status":26,)"
                 R"("message":"x: No such file or directory"}})"
                 "\n",
             "");
  // With one argument, -j is the image's name.
  EXPECT_EQ(run({"dir", "-j"}).out, run({"dir", "disk.dsk"}).out);
  // With a single image the failure is a plain message on standard error and there is no JSON
  // object, unlike the run over two images above.
  expect_run(run({"dir", "-j", "missing.dsk"}), 26, "",
             "missing.dsk: No such file or directory\n");
  TestImage not_dos = image;
  // Byte 52 of the VTOC at 17/0 is the DOS 3.3 track count. Setting it to 40 instead of 35 makes
  // the image fail recognition with status 27, again with standard output empty.
  not_dos.poke(17, 0, 52, {40});
  save(not_dos, "other.dsk");
  expect_run(run({"dir", "-j", "other.dsk"}), 27, "",
             "Not an Apple DOS 3.3 .dsk image.\n");
}

}  // namespace
}  // namespace dfy::test
