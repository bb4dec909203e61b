// unpack and pack of ProDOS volumes: a volume with a file of every kind,
// directories three deep and an empty one, holes, locked files and dates
// of both centuries and none, unpacked into the folder expected, packed
// in every image kind and unpacked again into the same folder; a volume
// dfy wrote in order packs into the same bytes; every refusal of a bad
// manifest, and a pack that fails at any write leaves no image.
#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "image/image_format.h"
#include "support/dfy_test.h"
#include "support/man_page.h"
#include "support/prodos_volume.h"
#include "support/traced_run.h"

namespace dfy::test {
namespace {

namespace fs = std::filesystem;

// Every file under `folder`, by its path from there, and each folder (an
// empty one too) with no bytes.
std::map<std::string, Bytes> tree_of(const fs::path& folder) {
  // Keys are paths relative to `folder`, so the trees of two folders with different names compare
  // equal when their contents do.
  std::map<std::string, Bytes> tree;
  for (const auto& item : fs::recursive_directory_iterator(folder)) {
    const std::string name = fs::relative(item.path(), folder).string();
    // The trailing slash tells a folder from a file of no bytes, since both map to empty Bytes.
    // Without it, an empty directory that came back as an empty file would go unnoticed.
    tree[item.is_directory() ? name + "/" : name] =
        item.is_regular_file() ? read_file(item.path()) : Bytes{};
  }
  return tree;
}

// The characters pass through unchanged: a "\r" stays a CR and a "\n" stays a line feed, so the
// caller decides which line ending the volume or the host file gets.
Bytes text_bytes(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

std::string text_of(const Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// The `| 1` makes each byte odd, so no byte is ever zero and a block of this data can't be taken
// for a hole. With seed 3 the bytes start 3, 11, 17: (0 + 3) | 1, (7 + 3) | 1, (14 + 3) | 1.
Bytes pattern(std::size_t size, std::uint8_t seed) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<std::uint8_t>((i * 7 + seed) | 1);
  return bytes;
}

// 10 PRINT "HI" at $0801, and the end link.
const Bytes applesoft_hi{0x0B, 0x08, 0x0A, 0x00, 0xBA, '"',
                         'H',  'I',  '"',  0x00, 0x00, 0x00};

// Years are given as two digits: 85 comes out as 1985 and 24 as 2024 in the manifest, so the two
// dates fall on either side of the century.
const std::uint32_t date_1985 = prodos_stamp(85, 3, 4, 10, 20);
const std::uint32_t date_2024 = prodos_stamp(24, 12, 31, 23, 59);

// A data of 40 blocks with holes at blocks 5-9 and 20.
Bytes sparse_data() {
  // The ends passed to fill are exclusive. The first run zeroes bytes 2560 to 5119, which are
  // blocks 5 to 9, and the second bytes 10240 to 10751, block 20. The manifest lists the same runs
  // with both ends included: [[5, 9], [20, 20]].
  Bytes data = pattern(40 * 512, 3);
  std::fill(data.begin() + 5 * 512, data.begin() + 10 * 512, 0);
  std::fill(data.begin() + 20 * 512, data.begin() + 21 * 512, 0);
  return data;
}

// Entries are added in the order in which unpack walks them, and every_kind_manifest lists them in
// that order. A change to a file here needs the same change there. With 280 blocks the volume has
// no TREE, so that manifest fits only the 1600-block form.
ProdosVolume every_kind_volume(int blocks = 280) {
  // Bit n of the mask lowers character n, counting from 0 at the low end: 0b0110 sets bits 1 and
  // 2, the O and the R.
  ProdosVolume volume("WORK", blocks, 0b0110);  // shown "WorK"
  // This poke and the next mark the first bytes of block 0 and the last byte of block 1, so a
  // boot.bin that is cut short or lacks the second block fails the test.
  volume.poke(0, 0, {0x01, 0x38, 0xB0, 0x03});
  volume.poke(1, 511, {0x77});
  ProdosFile text;
  text.type = 0x04;
  text.created = date_1985;
  text.modified = date_2024;
  // Bits 1, 2, 3 and 5 lower E, A, D and the last E. The same `text` is used again for NOTE, where
  // bits 1 to 3 give "Note" and bit 5 lies past the name's end.
  text.lower_case = 0b101110;  // "ReadMe"
  volume.add_file(0, "README", text_bytes("HELLO\rWORLD\r"), text);
  // A line feed would come back as a CR: kept raw.
  ProdosFile feeds;
  feeds.type = 0x04;
  volume.add_file(0, "FEEDS", text_bytes("A\nB\r"), feeds);
  ProdosFile program;
  program.type = 0xFC;
  // The load address has to agree with the link in the program's first two bytes: the line is 10
  // bytes long, and $0801 + 10 is the $080B stored there.
  program.aux_type = 0x0801;
  volume.add_file(0, "HELLO", applesoft_hi, program);
  // Bytes past the program's end: kept raw.
  Bytes tailed = applesoft_hi;
  tailed.push_back(0x42);
  volume.add_file(0, "TAILED", tailed, program);
  ProdosFile binary;
  // No type is set, so the file gets the default, which the manifest shows as BIN. Access also has
  // a default, 227, for the files that don't set it.
  binary.aux_type = 0x0300;
  binary.access = 0x21;  // locked
  // 700 bytes need two data blocks, which makes this a sapling; the files of up to 512 bytes
  // around it are seedlings.
  volume.add_file(0, "CODE", pattern(700, 1), binary);
  ProdosFile other;
  // A type with no word of its own, which the manifest has to write as "$2A". The aux type appears
  // there in decimal: $1234 is 4660.
  other.type = 0x2A;
  other.aux_type = 0x1234;
  other.created = date_2024;
  volume.add_file(0, "ODD", pattern(10, 2), other);
  ProdosFile sparse;
  sparse.type = 0x00;
  sparse.sparse = true;
  volume.add_file(0, "HOLES", sparse_data(), sparse);
  // A tree takes more blocks than a 140K volume has beside the rest.
  if (blocks > 280) volume.add_file(0, "TREE", pattern(131073, 4));
  // A file of no bytes is still a seedling in the manifest, and unpack still gives it a host file.
  volume.add_file(0, "EMPTYFILE", {});
  // The two patterns are the data fork and the resource fork. They differ in length and seed, so
  // swapped forks would show; unpack writes them as FORKS.bin and FORKS.res.
  volume.add_extended_file(0, "FORKS", pattern(600, 5), pattern(20, 6));
  ProdosFile dir_dates;
  dir_dates.created = date_1985;
  dir_dates.modified = date_1985;
  const int docs = volume.add_directory(0, "DOCS", dir_dates);
  const int deep = volume.add_directory(docs, "DEEP");
  ProdosFile locked_dir;
  // Locked, yet it holds a file: pack has to restore this access byte and still be able to put
  // Note inside the directory.
  locked_dir.access = 0x01;
  const int deeper = volume.add_directory(deep, "DEEPER", locked_dir);
  volume.add_file(deeper, "NOTE", text_bytes("DEEP\r"), text);
  volume.add_directory(0, "EMPTY");
  // A directory named as a file's host file, and as the manifest.
  volume.add_directory(0, "CODE.BIN");
  // Host names collide without regard to case. The file CODE would become CODE.bin, which clashes
  // with the directory CODE.BIN, so the file is written as CODE~2.bin. DISK.JSON clashes with the
  // manifest's own name, so here the directory gives way and becomes DISK.JSON~2.
  volume.add_directory(0, "DISK.JSON");
  return volume;
}

// Compared byte for byte with what unpack writes, so spacing, key order and entry order all count.
// Directories carry no "aux_type", "form" or "file", and only HOLES has "sparse". The volume's
// date is set nowhere in every_kind_volume; it is the default of ProdosVolume.
const char* const every_kind_manifest = R"({
  "fs": "prodos",
  "volume_name": "WorK",
  "total_blocks": 1600,
  "created": "2018-01-13T09:09",
  "boot": "boot.bin",
  "files": [
    {"path": "ReadMe", "type": "TXT", "aux_type": 0, "access": 227, "created": "1985-03-04T10:20", "modified": "2024-12-31T23:59", "storage": "seedling", "form": "text", "file": "ReadMe.txt"},
    {"path": "FEEDS", "type": "TXT", "aux_type": 0, "access": 227, "created": null, "modified": null, "storage": "seedling", "form": "raw", "file": "FEEDS.raw"},
    {"path": "HELLO", "type": "BAS", "aux_type": 2049, "access": 227, "created": null, "modified": null, "storage": "seedling", "form": "listing", "file": "HELLO.bas"},
    {"path": "TAILED", "type": "BAS", "aux_type": 2049, "access": 227, "created": null, "modified": null, "storage": "seedling", "form": "raw", "file": "TAILED.raw"},
    {"path": "CODE", "type": "BIN", "aux_type": 768, "access": 33, "created": null, "modified": null, "storage": "sapling", "form": "raw", "file": "CODE~2.bin"},
    {"path": "ODD", "type": "$2A", "aux_type": 4660, "access": 227, "created": "2024-12-31T23:59", "modified": null, "storage": "seedling", "form": "raw", "file": "ODD.raw"},
    {"path": "HOLES", "type": "NON", "aux_type": 0, "access": 227, "created": null, "modified": null, "storage": "sapling", "form": "raw", "file": "HOLES.raw", "sparse": [[5, 9], [20, 20]]},
    {"path": "TREE", "type": "BIN", "aux_type": 0, "access": 227, "created": null, "modified": null, "storage": "tree", "form": "raw", "file": "TREE.bin"},
    {"path": "EMPTYFILE", "type": "BIN", "aux_type": 0, "access": 227, "created": null, "modified": null, "storage": "seedling", "form": "raw", "file": "EMPTYFILE.bin"},
    {"path": "FORKS", "type": "BIN", "aux_type": 0, "access": 227, "created": null, "modified": null, "storage": "extended", "form": "raw", "file": "FORKS.bin", "resource": "FORKS.res"},
    {"path": "DOCS", "type": "DIR", "access": 227, "created": "1985-03-04T10:20", "modified": "1985-03-04T10:20", "storage": "directory"},
    {"path": "DOCS/DEEP", "type": "DIR", "access": 227, "created": null, "modified": null, "storage": "directory"},
    {"path": "DOCS/DEEP/DEEPER", "type": "DIR", "access": 1, "created": null, "modified": null, "storage": "directory"},
    {"path": "DOCS/DEEP/DEEPER/Note", "type": "TXT", "aux_type": 0, "access": 227, "created": "1985-03-04T10:20", "modified": "2024-12-31T23:59", "storage": "seedling", "form": "text", "file": "DOCS/DEEP/DEEPER/Note.txt"},
    {"path": "EMPTY", "type": "DIR", "access": 227, "created": null, "modified": null, "storage": "directory"},
    {"path": "CODE.BIN", "type": "DIR", "access": 227, "created": null, "modified": null, "storage": "directory"},
    {"path": "DISK.JSON", "type": "DIR", "access": 227, "created": null, "modified": null, "storage": "directory"}
  ]
}
)";

class ProdosFolderTest : public DfyTest {
 protected:
  // The listing `out` writes of a file of the volume.
  std::string listing_of(const std::string& image, const std::string& path) {
    // The "-" sends the listing to standard output. The status check is an EXPECT because
    // googletest's fatal ASSERT macros can't be used in a function that returns a value.
    const RunResult result = run({"out", image, path, "-"});
    EXPECT_EQ(result.status, 0) << result.err;
    return result.out;
  }
};

TEST_F(ProdosFolderTest, UnpackWritesEachFileInItsFormAndTheManifest) {
  // 1600 blocks, so that TREE is included and "total_blocks" agrees with the expected manifest.
  const ProdosVolume volume = every_kind_volume(1600);
  volume.save(path("work.po"), &block_image_row);
  expect_run(run({"unpack", "work.po", "out"}), 0, "", "");
  EXPECT_EQ(text_of(file("out/disk.json")), every_kind_manifest);
  // Files in text form have each CR turned into a line feed, while FEEDS, kept raw, must come out
  // with both characters as stored.
  EXPECT_EQ(text_of(file("out/ReadMe.txt")), "HELLO\nWORLD\n");
  EXPECT_EQ(text_of(file("out/DOCS/DEEP/DEEPER/Note.txt")), "DEEP\n");
  EXPECT_EQ(file("out/FEEDS.raw"), text_bytes("A\nB\r"));
  // Compared with what `out` prints for the same program, so the two commands have to produce one
  // listing and its text isn't repeated here.
  EXPECT_EQ(text_of(file("out/HELLO.bas")), listing_of("work.po", "HELLO"));
  Bytes tailed = applesoft_hi;
  tailed.push_back(0x42);
  EXPECT_EQ(file("out/TAILED.raw"), tailed);
  EXPECT_EQ(file("out/CODE~2.bin"), pattern(700, 1));
  // Holes take their full length in the host file as zero bytes; only "sparse" in the manifest
  // says which zero blocks were never allocated.
  EXPECT_EQ(file("out/HOLES.raw"), sparse_data());
  // 131073 is 256 * 512 + 1. A sapling's single index block reaches 256 data blocks, so the one
  // extra byte makes this the shortest file that has to be a tree.
  EXPECT_EQ(file("out/TREE.bin"), pattern(131073, 4));
  EXPECT_EQ(file("out/FORKS.res"), pattern(20, 6));
  const Bytes boot = file("out/boot.bin");
  // Fatal, because the lines below read up to byte 1023 and would run past the end of a shorter
  // file.
  ASSERT_EQ(boot.size(), 1024u);
  EXPECT_EQ(Bytes(boot.begin(), boot.begin() + 4),
            (Bytes{0x01, 0x38, 0xB0, 0x03}));
  EXPECT_EQ(boot[1023], 0x77);
  // Directories are checked by host name here because the manifest doesn't record one: the folder
  // DISK.JSON~2 is listed simply as "DISK.JSON".
  for (const char* folder : {"out/EMPTY", "out/CODE.BIN", "out/DISK.JSON~2"}) {
    EXPECT_TRUE(fs::is_directory(path(folder))) << folder;
  }
}

TEST_F(ProdosFolderTest, AVolumeWithoutBootBlocksSaysNull) {
  ProdosVolume volume("BARE");
  volume.add_file(0, "A", {1});
  volume.save(path("bare.po"), &prodos_order_row);
  expect_run(run({"unpack", "bare.po", "out"}), 0, "", "");
  // The key stays in the manifest with null as its value rather than being left out, and no
  // boot.bin is written.
  EXPECT_NE(text_of(file("out/disk.json")).find("\"boot\": null,"),
            std::string::npos);
  EXPECT_FALSE(fs::exists(path("out/boot.bin")));
}

// unpack, pack into each kind of image, unpack again: the same folder;
// the new volume checks clean and holds every file's bytes.
struct RoundTrip {
  // 280 is the 140K disk, which fits each target kind tried here. The larger sizes appear only
  // with .po, .2mg and .hdv targets, because pack refuses the others.
  int blocks;
  const FormatRow* source;
  const char* source_name;
  // The name alone tells pack which image kind to write; no other argument does. It may differ
  // from the source's kind, as in v.dsk into new.hdv.
  const char* target;
};

TEST_F(ProdosFolderTest, PackThenUnpackGivesTheSameFolder) {
  const RoundTrip trips[] = {
      {280, &prodos_order_row, "v.po", "new.po"},
      {280, &dos_order_row, "v.dsk", "new.dsk"},
      {280, &dos_order_row, "v.dsk", "new.hdv"},
      {280, &prodos_order_row, "v.po", "new.2mg"},
      {280, &prodos_order_row, "v.po", "new.nib"},
      {280, &prodos_order_row, "v.po", "new.woz"},
      {280, &prodos_order_row, "v.po", "new.po.gz"},
      {1600, &block_image_row, "v.po", "new.po"},
      {1600, &block_image_row, "v.po", "new.2mg"},
      {4000, &block_image_row, "v.hdv", "new.hdv"},
  };
  for (const RoundTrip& trip : trips) {
    SCOPED_TRACE(std::string(trip.source_name) + " of " +
                 std::to_string(trip.blocks) + " blocks into " + trip.target);
    // The source is built anew for each trip, with the same files at each size except TREE, which
    // only the volumes above 280 blocks have.
    every_kind_volume(trip.blocks).save(path(trip.source_name), trip.source);
    expect_run(run({"unpack", trip.source_name, "first"}), 0, "", "");
    expect_run(run({"pack", "first", trip.target}), 0, "", "");
    expect_run(run({"check", trip.target}), 0, "No problems found.\n", "");
    expect_run(run({"unpack", trip.target, "second"}), 0, "", "");
    // Both trees include disk.json, so this compares names, dates, access, storage kinds and holes
    // as well as the files' contents.
    EXPECT_EQ(tree_of(path("second")), tree_of(path("first")));
    // The volume holds each file's bytes as the first one did.
    for (const char* name : {"HOLES", "ODD", "DOCS/DEEP/DEEPER/NOTE"}) {
      // With -r the stored bytes are printed without conversion to text. NOTE is shown as "Note"
      // in the volume, so the lookup must also ignore case.
      EXPECT_EQ(run({"out", "-r", trip.target, name, "-"}).out,
                run({"out", "-r", trip.source_name, name, "-"}).out)
          << name;
    }
    // Compared from the first newline on. The block counts and the free and used totals are part
    // of the listing, so pack may take neither more nor fewer blocks than the source did.
    const std::string listing = run({"dir", "-l", trip.target}).out;
    EXPECT_EQ(listing.substr(listing.find('\n')), [&] {
      const std::string first = run({"dir", "-l", trip.source_name}).out;
      return first.substr(first.find('\n'));
    }());
    // The next trip uses these names again: pack refuses a target that already exists, and files
    // left in the folders would spoil the comparison.
    for (const char* name : {"first", "second"})
      fs::remove_all(path(name));
    fs::remove(path(trip.source_name));
    fs::remove(path(trip.target));
  }
}

// A volume dfy wrote (its writes are ProDOS's), in the order of its walk,
// comes back from pack block for block.
TEST_F(ProdosFolderTest, AVolumeWrittenInOrderPacksIntoTheSameBlocks) {
  put("text.txt", text_bytes("ONE\nTWO\n"));
  put("prog.bas", text_bytes("10 PRINT \"HI\"\n20 GOTO 10\n"));
  put("prog.int", text_bytes("10 PRINT 1\n"));
  // 40000 bytes are 79 blocks, a sapling. The 140000 bytes of tree.bin are 274 blocks, more than
  // the 256 a sapling reaches and too many for the 280-block image along with the rest.
  put("code.bin", pattern(40000, 9));
  put("tree.bin", pattern(140000, 8));
  for (const auto& [image, blocks] :
       std::vector<std::pair<std::string, std::string>>{{"v.po", "280"},
                                                        {"big.po", "1600"}}) {
    SCOPED_TRACE(image);
    expect_run(run_mkdisk({"--fs", "prodos", "--name", "Same", "--blocks",
                           blocks, image}),
               0, "", "");
    // The order matters: blocks are handed out as files are written, and pack writes in the order
    // of the directory walk. SUB is the last entry of the root, so all that is added below it
    // later also comes later in the walk.
    const std::vector<std::vector<std::string>> writes = {
        {"in", "t", image, "ReadMe", "text.txt"},
        {"in", "a", image, "PROG", "prog.bas"},
        {"in", "i", image, "IPROG", "prog.int"},
        {"mkdir", image, "SUB"},
        {"in", "b.0300", image, "SUB/CODE", "code.bin"},
        {"mkdir", image, "SUB/INNER"},
        {"in", "$2A.77", image, "SUB/INNER/ODD", "text.txt"},
        {"lock", image, "SUB/CODE"},
    };
    if (blocks != "280") {
      // Written before the list, so TREE is the root's first entry and takes the first free
      // blocks. Added between the list and the loop below, it would follow all of SUB in the walk
      // while its blocks came before those of the F files, and the images would differ.
      expect_run(run({"in", "b", image, "TREE", "tree.bin"}), 0, "", "");
    }
    for (const auto& args : writes)
      expect_run(run(args), 0, "", "");
    // A subdirectory past its first block: it grows as ProDOS grows it.
    for (int i = 0; i < 14; ++i) {
      // A directory's first block holds its header and 12 entries. ODD is the first entry and F0
      // the second, so F11 is the thirteenth and needs a new block. That block falls between the
      // data of F10 and F11, and pack has to allocate it at the same point.
      expect_run(run({"in", "t", image, "SUB/INNER/F" + std::to_string(i),
                      "text.txt"}),
                 0, "", "");
    }
    expect_run(run({"unpack", image, "folder"}), 0, "", "");
    // Makes sure the integer program went through its listing, so the comparison below also proves
    // that turning the listing back into a program gives the stored bytes.
    EXPECT_NE(text_of(file("folder/disk.json"))
                  .find("\"form\": \"listing\", "
                        "\"file\": \"IPROG.int\""),
              std::string::npos);
    expect_run(run({"pack", "folder", "new_" + image}), 0, "", "");
    // The whole image is compared: directory blocks, index blocks, the bit map and dates as well
    // as the files' data.
    EXPECT_EQ(file("new_" + image), file(image));
    fs::remove_all(path("folder"));
  }
  // 140K in DOS order: the same blocks in the same sectors.
  expect_run(run_mkdisk({"--fs", "prodos", "v.dsk"}), 0, "", "");
  expect_run(run({"in", "b", "v.dsk", "CODE", "code.bin"}), 0, "", "");
  expect_run(run({"unpack", "v.dsk", "folder"}), 0, "", "");
  expect_run(run({"pack", "folder", "new.dsk"}), 0, "", "");
  EXPECT_EQ(file("new.dsk"), file("v.dsk"));
}

// Each refusal: status 41, the one line naming the entry, and no image.
struct Refusal {
  const char* name;
  // Only the first match in the manifest is replaced. That is why some texts run on to "form":
  // "text": README is the one text file, so the longer text picks its entry and not DOCS/A.
  std::string from;  // text of the good manifest, replaced by `to`
  std::string to;
  std::string message;  // after "folder/disk.json"
};

TEST_F(ProdosFolderTest, PackRefusesABadManifest) {
  ProdosVolume volume("WORK");
  ProdosFile text;
  text.type = 0x04;
  volume.add_file(0, "README", text_bytes("HI\r"), text);
  const int docs = volume.add_directory(0, "DOCS");
  // 600 bytes make this a sapling, which may have holes, so the case with runs out of order gets
  // as far as the check of the runs. README is a seedling and serves for the case where holes
  // aren't allowed at all.
  volume.add_file(docs, "A", pattern(600, 1));
  volume.save(path("v.po"), &prodos_order_row);
  expect_run(run({"unpack", "v.po", "good"}), 0, "", "");
  const std::string good = text_of(file("good/disk.json"));
  const std::string readme = ": file 1 (\"README\"): ";
  const std::string a = ": file 3 (\"DOCS/A\"): ";
  // Entries are numbered from 1 in walk order: README is 1, DOCS is 2 and DOCS/A is 3. Each case
  // changes one thing in a manifest that is otherwise good, so the message can only come from that
  // change.
  const Refusal refusals[] = {
      {"not JSON", "{\n  \"fs\"", "{\n  ,\"fs\"",
       ":2:3: Missing a name for object member."},
      {"unknown top key", "\"boot\"", "\"boat\"", ": unknown key \"boat\""},
      {"no volume name", "\"volume_name\": \"WORK\",", "",
       ": \"volume_name\" is missing"},
      {"bad volume name", "\"WORK\"", "\"9WORK\"",
       ": \"volume_name\" must be a ProDOS name: Bad ProDOS name \"9WORK\": "
       "it must begin with a letter."},
      {"blocks", "\"total_blocks\": 280", "\"total_blocks\": 100",
       ": \"total_blocks\" must be a number from 280 to 65535"},
      {"volume date", "\"created\": \"2018-01-13T09:09\",\n  \"boot\"",
       "\"created\": \"1939-01-01T00:00\",\n  \"boot\"",
       ": \"created\" must be null or a date from 1940 to 2039 as "
       "YYYY-MM-DDTHH:MM"},
      {"boot missing", "\"boot\": null", "\"boot\": \"boot.bin\"",
       ": boot file \"boot.bin\" is missing"},
      {"no files", "\"files\"", "\"filez\"", ": unknown key \"filez\""},
      {"no path", "{\"path\": \"README\", ", "{",
       ": file 1: \"path\" is missing"},
      {"bad path", "\"path\": \"README\"", "\"path\": \"READ ME\"",
       ": file 1 (\"READ ME\"): \"path\": Bad ProDOS name \"READ ME\": "
       "character 5 (byte $20) is not a letter, digit or period."},
      {"unknown entry key",
       "\"aux_type\": 0, \"access\": 227, \"created\": "
       "null, \"modified\": null, \"storage\": \"seedling\", \"form\": "
       "\"text\"",
       "\"aux_type\": 0, \"colour\": 1, \"access\": 227, \"created\": null, "
       "\"modified\": null, \"storage\": \"seedling\", \"form\": \"text\"",
       readme + "unknown key \"colour\""},
      {"type", "\"type\": \"TXT\"", "\"type\": \"TEXT\"",
       readme + "\"type\" must be a ProDOS type word (TXT, BIN, ...) or $XX"},
      {"aux",
       "\"aux_type\": 0, \"access\": 227, \"created\": null, "
       "\"modified\": null, \"storage\": \"seedling\", \"form\": \"text\"",
       "\"aux_type\": 65536, \"access\": 227, \"created\": null, "
       "\"modified\": null, \"storage\": \"seedling\", \"form\": \"text\"",
       readme + "\"aux_type\" must be a number from 0 to 65535"},
      {"access",
       "\"access\": 227, \"created\": null, \"modified\": null, "
       "\"storage\": \"seedling\", \"form\": \"text\"",
       "\"access\": -1, \"created\": null, \"modified\": null, "
       "\"storage\": \"seedling\", \"form\": \"text\"",
       readme + "\"access\" must be a number from 0 to 255"},
      {"date",
       "\"modified\": null, \"storage\": \"seedling\", \"form\": "
       "\"text\"",
       "\"modified\": \"2001-02-29T10:00\", \"storage\": \"seedling\", "
       "\"form\": \"text\"",
       readme + "\"modified\" must be null or a date from 1940 to 2039 as "
                "YYYY-MM-DDTHH:MM"},
      {"storage", "\"storage\": \"seedling\", \"form\": \"text\"",
       "\"storage\": \"bush\", \"form\": \"text\"",
       readme + "\"storage\" must be \"seedling\", \"sapling\", \"tree\", "
                "\"extended\" or \"directory\""},
      {"form", "\"form\": \"text\"", "\"form\": \"listing\"",
       readme + "\"form\" must be \"raw\", \"text\" for a TXT file or "
                "\"listing\" for a BAS or INT file (an extended file's is "
                "raw)"},
      {"file outside", "\"file\": \"README.txt\"", "\"file\": \"../x\"",
       readme + "\"file\" must be the path of a file in the folder"},
      {"file missing", "\"file\": \"README.txt\"", "\"file\": \"NONE.txt\"",
       readme + "file \"NONE.txt\" is missing"},
      {"directory type", "\"type\": \"DIR\"", "\"type\": \"BIN\"",
       ": file 2 (\"DOCS\"): a directory's \"type\" is \"DIR\""},
      {"directory file", "\"storage\": \"directory\"}",
       "\"storage\": \"directory\", \"file\": \"x\"}",
       ": file 2 (\"DOCS\"): a directory has no \"file\""},
      {"holes of a seedling", "\"file\": \"README.txt\"",
       "\"file\": \"README.txt\", \"sparse\": [[1, 2]]",
       readme + "only a sapling or a tree has \"sparse\" holes"},
      {"holes out of order", "\"file\": \"DOCS/A.bin\"",
       "\"file\": \"DOCS/A.bin\", \"sparse\": [[3, 4], [1, 1]]",
       a + "\"sparse\" must list runs [first, last] of data blocks after "
           "the first, in order, apart, below 32768"},
      {"twice", "\"path\": \"DOCS/A\"", "\"path\": \"readme\"",
       ": file 3 (\"readme\"): the path of file 1 as well"},
      {"directory after", "\"path\": \"DOCS/A\"", "\"path\": \"NONE/A\"",
       ": file 3 (\"NONE/A\"): its directory is not listed before it as a "
       "directory"},
  };
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(refusal.name);
    fs::remove_all(path("folder"));
    // A fresh copy with all its host files, so that nothing but the manifest can be at fault.
    fs::copy(path("good"), path("folder"), fs::copy_options::recursive);
    std::string text = good;
    const std::size_t at = text.find(refusal.from);
    // If unpack's wording changes and the text is no longer found, the test stops here, before
    // replace throws on an offset of npos.
    ASSERT_NE(at, std::string::npos) << refusal.from;
    text.replace(at, refusal.from.size(), refusal.to);
    put("folder/disk.json", text_bytes(text));
    expect_run(run({"pack", "folder", "new.po"}), 41, "",
               "folder/disk.json" + refusal.message + "\n");
    EXPECT_FALSE(fs::exists(path("new.po")));
  }
}

TEST_F(ProdosFolderTest, PackRefusesAnImageKindTheVolumeDoesNotFit) {
  every_kind_volume(1600).save(path("v.po"), &block_image_row);
  expect_run(run({"unpack", "v.po", "folder"}), 0, "", "");
  // The first two kinds hold a single disk. The third is refused only for its compression: a plain
  // new.po of 1600 blocks is a target that PackThenUnpackGivesTheSameFolder packs without trouble.
  for (const char* target : {"new.dsk", "new.woz", "new.po.gz"}) {
    expect_run(run({"pack", "folder", target}), 35, "",
               std::string(target) +
                   ": a volume of more than 280 blocks is written as .po, "
                   ".hdv or .2mg, not compressed.\n");
    EXPECT_FALSE(fs::exists(path(target)));
  }
}

// The manual's manifest is one that pack takes and unpack gives back.
TEST_F(ProdosFolderTest, ManualShowsAManifestThatComesBack) {
  const fs::path source_dir = DFY_SOURCE_DIR;
  // The example is read from the manual page in the source tree, so an edit to the manual is
  // tested too. The host files made below have to match the names, forms and holes it lists.
  const std::string shown =
      man_page_example(source_dir / "man/dfy.1", "\"fs\": \"prodos\"");
  ASSERT_NE(shown, "");
  fs::create_directories(path("folder/DOCS"));
  put("folder/disk.json", text_bytes(shown));
  // The boot file covers the two boot blocks, 2 * 512 bytes.
  put("folder/boot.bin", Bytes(1024, 0x60));
  put("folder/ReadMe.txt", text_bytes("HELLO\n"));
  Bytes data = pattern(12 * 512, 1);
  // Zeroes blocks 5 to 9, the hole the manifest declares. If other blocks were zeroed, the folder
  // that comes back would not match.
  std::fill(data.begin() + 5 * 512, data.begin() + 10 * 512, 0);
  put("folder/DOCS/DATA.raw", data);
  expect_run(run({"pack", "folder", "work.po"}), 0, "", "");
  expect_run(run({"unpack", "work.po", "again"}), 0, "", "");
  EXPECT_EQ(text_of(file("again/disk.json")), shown);
  EXPECT_EQ(tree_of(path("again")), tree_of(path("folder")));
  // A block the manifest calls a hole that now holds data keeps it.
  data[6 * 512 + 100] = 0x55;
  // The changed byte is number 3172, in block 6, in the middle of the declared hole. The manifest
  // is left as it was, so it now disagrees with the data.
  put("folder/DOCS/DATA.raw", data);
  expect_run(run({"pack", "folder", "edited.po"}), 0, "", "");
  expect_run(run({"out", "-r", "edited.po", "DOCS/DATA", "-"}), 0,
             text_of(data), "");
  expect_run(run({"unpack", "edited.po", "edited"}), 0, "", "");
  // Block 6 now holds data, so the run 5 to 9 splits in two around it: 5 alone and 7 to 9.
  EXPECT_NE(
      text_of(file("edited/disk.json")).find("\"sparse\": [[5, 5], [7, 9]]"),
      std::string::npos);
}

// A write that fails at any point of pack leaves no image and no work file.
using ProdosFolderFailureTest = TracedTest;

TEST_F(ProdosFolderFailureTest, AFailedWriteLeavesNoTarget) {
  // A 140K volume, written out in its format at the end, and a larger one
  // built as the image itself: every write of the first, every 23rd of
  // the second (its blank volume is hundreds of writes).
  struct Case {
    int blocks;
    const char* target;
    // The step between the writes made to fail. A step of 23 tries writes 1, 24, 47 and so on,
    // while 1 tries each one.
    int stride;
  };
  for (const Case& c : {Case{280, "new.dsk", 1}, Case{280, "new.po.gz", 1},
                        Case{1600, "new.2mg", 23}}) {
    ProdosVolume volume("WORK", c.blocks);
    ProdosFile text;
    text.type = 0x04;
    volume.add_file(0, "README", text_bytes("HI\r"), text);
    const int docs = volume.add_directory(0, "DOCS");
    volume.add_file(docs, "A", pattern(600, 1));
    volume.add_file(docs, "B", pattern(30000, 2));
    volume.save(path("v.po"),
                c.blocks == 280 ? &prodos_order_row : &block_image_row);
    // Clears the folder of the case before; v.po is simply saved again in the new size.
    fs::remove_all(path("folder"));
    expect_run(run({"unpack", "v.po", "folder"}), 0, "", "");
    const std::vector<std::string> args = {"pack", "folder", c.target};
    // Counting runs the command for real, so it leaves a finished target, which has to be removed
    // before the failing runs begin.
    const int writes = count_calls("write", args);
    fs::remove(path(c.target));
    // Guards against a count that came out too low, with which the loop would pass after testing
    // next to nothing.
    ASSERT_GT(writes, 5);
    for (int n = 1; n <= writes; n += c.stride) {
      SCOPED_TRACE(std::string(c.target) + ": write " + std::to_string(n));
      // strace follows child processes and makes the write numbered n return EIO, while its own
      // output is thrown away.
      const RunResult failed =
          traced({"-f", "-o", "/dev/null", "-e", "trace=write", "-e",
                  "inject=write:error=EIO:when=" + std::to_string(n)},
                 args);
      EXPECT_EQ(failed.status, 30);
      std::vector<std::string> left;
      // Lists the whole test directory instead of looking for the target alone, so a work file
      // left under any name fails the test too. The names are sorted because directory_iterator
      // gives them in no set order.
      for (const auto& item : fs::directory_iterator(dir))
        left.push_back(item.path().filename().string());
      std::sort(left.begin(), left.end());
      EXPECT_EQ(left, (std::vector<std::string>{"folder", "v.po"}));
    }
  }
}

// unpack of a volume fills its work folder: killed at any write, it leaves
// no folder under the target's name.
TEST_F(ProdosFolderFailureTest, AKilledUnpackLeavesNoFolder) {
  ProdosVolume volume("WORK");
  const int docs = volume.add_directory(0, "DOCS");
  volume.add_file(docs, "A", pattern(600, 1));
  // An empty directory gives unpack a folder to make without writing a file into it, and the final
  // comparison would show it missing.
  volume.add_directory(docs, "EMPTY");
  volume.save(path("v.po"), &prodos_order_row);
  // An undisturbed run under another name, kept as the model for the last comparison.
  expect_run(run({"unpack", "v.po", "whole"}), 0, "", "");
  const std::vector<std::string> args = {"unpack", "v.po", "out"};
  const int writes = count_calls("write", args);
  // The counting run has made this folder; left in place, it would make the check for no folder
  // fail at once.
  fs::remove_all(path("out"));
  ASSERT_GT(writes, 1);
  for (int n = 1; n <= writes; ++n) {
    SCOPED_TRACE("killed at write " + std::to_string(n));
    // SIGKILL can't be caught, so unpack gets no chance to clean up. The check holds only if the
    // folder bears another name until its contents are complete.
    const RunResult killed =
        traced({"-f", "-o", "/dev/null", "-e", "trace=write", "-e",
                "inject=write:signal=KILL:when=" + std::to_string(n)},
               args);
    EXPECT_NE(killed.status, 0);
    EXPECT_FALSE(fs::exists(path("out")));
  }
  // Run once more after all the kills: whatever they left in the test directory must neither stop
  // a new unpack nor find its way into the result.
  expect_run(run(args), 0, "", "");
  EXPECT_EQ(tree_of(path("out")), tree_of(path("whole")));
}

}  // namespace
}  // namespace dfy::test
