// Round trips of DOS disks that hold more than files: catalog art, two
// entries naming one track/sector list, sector counts that draw, two
// entries of one name, and a catalog shorter than its track with files
// beside it. unpack keeps each in the manifest, pack gives it back, and a
// second unpack writes the same folder.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/dfy_test.h"

namespace dfy::test {
namespace {

namespace fs = std::filesystem;

std::map<std::string, Bytes> folder_of(const fs::path& folder) {
  std::map<std::string, Bytes> files;
  for (const auto& item : fs::directory_iterator(folder)) {
    files[item.path().filename().string()] = read_file(item.path());
  }
  return files;
}

class DosRoundTripTest : public DfyTest {
 protected:
  // pack of the folder "first" that `unpack` made, and unpack of the image:
  // the second folder is the first, and the run ends as the first did.
  void expect_same_folder_again(const RunResult& unpack,
                                const std::string& image) {
    expect_run(run({"pack", "first", image}), 0, "", "");
    expect_run(run({"unpack", image, "second"}), unpack.status, "", unpack.err);
    EXPECT_EQ(folder_of(path("first")), folder_of(path("second")));
  }
};

std::string text_of(const Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

std::string hex_of(const Bytes& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (const std::uint8_t b : bytes) {
    text += digits[b >> 4];
    text += digits[b & 0x0F];
  }
  return text;
}

// The 35 bytes of the catalog entry at `at`, a byte offset of the disk.
Bytes entry_at(const Bytes& disk, std::size_t at) {
  return Bytes(disk.begin() + static_cast<std::ptrdiff_t>(at),
               disk.begin() + static_cast<std::ptrdiff_t>(at + 35));
}

// Two disks alike but for the track the VTOC says was allocated from last:
// the builder leaves it at 17, pack's allocator where it went.
void expect_same_disk(Bytes packed, const Bytes& original) {
  constexpr std::size_t last_track = sector_offset(17, 0) + 0x30;
  packed[last_track] = original[last_track];
  EXPECT_TRUE(packed == original);
}

// The live entries of a disk's catalog, 35 bytes each, in chain order.
std::vector<Bytes> entries_of(const Bytes& disk) {
  std::vector<Bytes> entries;
  int track = disk[sector_offset(17, 0) + 1];
  int sector = disk[sector_offset(17, 0) + 2];
  while (track != 0 || sector != 0) {
    const std::size_t at = sector_offset(track, sector);
    for (int slot = 0; slot < 7; ++slot) {
      const std::size_t entry = at + 11 + 35 * static_cast<std::size_t>(slot);
      if (disk[entry] == 0xFF || disk[entry + 3] == 0x00) continue;
      entries.push_back(entry_at(disk, entry));
    }
    track = disk[at + 1];
    sector = disk[at + 2];
  }
  return entries;
}

// Entries that draw a title: names of control characters, lists outside
// the disk, odd type bytes and counts. unpack keeps each as its 35 bytes
// and still names it as damaged (37); pack writes the bytes back into
// their slots and claims no sector for them.
TEST_F(DosRoundTripTest, CatalogArtIsKeptByteForByte) {
  TestImage image;
  image.add_file("HELLO", 0x00, dos_text("HELLO\n"));
  const EntryPosition art1 =
      image.add_entry("\b\b\b\b\b\b\b--- MENU ---", 0x00, {40, 1}, 0x8D8D);
  const EntryPosition art2 = image.add_entry("\n\f\r", 0xFF, {0x12, 0x20}, 0);
  // A name byte with bit 7 clear, and a lock.
  const EntryPosition art3 = image.add_entry("=====", 0x84, {35, 0}, 7);
  image.bytes[art3 + 3 + 4] = 0x3D;
  image.add_file("LAST", 0x04, binary_content(0x300, {0x60}));
  save(image);
  const Bytes original = file("disk.dsk");

  const RunResult first = run({"unpack", "disk.dsk", "first"});
  expect_run(first, 37, "",
             "\"\b\b\b\b\b\b\b--- MENU ---\": list link to track 40 sector 1 "
             "is outside the disk\n"
             "\"\n\f\r\": list link to track 18 sector 32 is outside the "
             "disk\n"
             "\"=====\": list link to track 35 sector 0 is outside the "
             "disk\n");
  const std::string manifest = text_of(file("first/disk.json"));
  for (const auto& [name, at, finding] :
       std::vector<std::tuple<std::string, EntryPosition, std::string>>{
           {"\\u0008\\u0008\\u0008\\u0008\\u0008\\u0008\\u0008--- MENU ---",
            art1, "track 40 sector 1"},
           {"\\u000a\\u000c\\u000d", art2, "track 18 sector 32"},
           {"=====", art3, "track 35 sector 0"}}) {
    SCOPED_TRACE(name);
    EXPECT_NE(manifest.find("{\"name\": \"" + name + "\", \"entry\": \"" +
                            hex_of(entry_at(original, at)) +
                            "\", \"damaged\": \"list link to " + finding +
                            " is outside the disk\"}"),
              std::string::npos)
        << manifest;
  }
  // Only the files have host files.
  std::map<std::string, Bytes> folder = folder_of(path("first"));
  EXPECT_EQ(folder.size(), 3u);
  EXPECT_TRUE(folder.count("HELLO.txt") == 1 && folder.count("LAST.bin") == 1);

  expect_same_folder_again(first, "packed.dsk");
  // Placed where the builder placed them, the files give the disk back
  // as it was.
  expect_same_disk(file("packed.dsk"), original);
}

// Two entries naming one list, as a utility disk's title and its greeting
// program do: the second names the first, and pack points it at the
// first's list, so a disk too full to hold the file twice packs again.
// Counts that are not the sectors a file takes come back as they were.
TEST_F(DosRoundTripTest, SharedListsAndCountsThatDrawComeBack) {
  TestImage image;
  // 300 data sectors and 3 lists of a disk's 496.
  const PlacedFile big = image.add_file("TRISTAN'S UTILITIES II/2", 0x00,
                                        dos_text(std::string(300 * 256, 'A')));
  const EntryPosition hello = image.add_entry("HELLO", 0x02, big.lists[0], 303);
  // The same list under a count with the top bit set, locked.
  const EntryPosition drawn =
      image.add_entry("  -----", 0x80, big.lists[0], 0x8000 + 303);
  const PlacedFile counted =
      image.add_file("COUNTED", 0x04, binary_content(0x300, {1, 2, 3}));
  image.bytes[counted.entry_pos + 33] = 0xFF;
  image.bytes[counted.entry_pos + 34] = 0xFF;
  save(image);
  const Bytes original = file("disk.dsk");

  const RunResult first = run({"unpack", "disk.dsk", "first"});
  expect_run(first, 0, "", "");
  EXPECT_EQ(text_of(file("first/disk.json")),
            "{\n  \"volume\": 254,\n  \"boot\": null,\n  \"files\": [\n"
            "    {\"name\": \"TRISTAN'S UTILITIES II/2\", \"type\": \"T\", "
            "\"locked\": false, \"form\": \"text\", \"file\": "
            "\"TRISTAN_S_UTILITIES_II_2.txt\"},\n"
            "    {\"name\": \"HELLO\", \"type\": \"A\", \"locked\": false, "
            "\"same_list_as\": \"TRISTAN'S UTILITIES II/2\"},\n"
            "    {\"name\": \"  -----\", \"type\": \"T\", \"locked\": true, "
            "\"same_list_as\": \"TRISTAN'S UTILITIES II/2\", \"sectors\": "
            "33071},\n"
            "    {\"name\": \"COUNTED\", \"type\": \"B\", \"locked\": false, "
            "\"form\": \"binary\", \"file\": \"COUNTED.bin\", \"address\": "
            "768, \"sectors\": 65535}\n"
            "  ]\n}\n");
  EXPECT_EQ(folder_of(path("first")).size(), 3u);

  expect_same_folder_again(first, "packed.dsk");
  const Bytes packed = file("packed.dsk");
  EXPECT_EQ(entries_of(packed), entries_of(original));
  EXPECT_EQ(entry_at(packed, hello), entry_at(original, hello));
  EXPECT_EQ(entry_at(packed, drawn), entry_at(original, drawn));

  // Written twice, the file does not fit.
  std::string manifest = text_of(file("first/disk.json"));
  const std::string shared =
      "\"same_list_as\": \"TRISTAN'S UTILITIES II/2\", \"sectors\": 33071}";
  manifest.replace(manifest.find(shared), shared.size(),
                   "\"form\": \"text\", \"file\": "
                   "\"TRISTAN_S_UTILITIES_II_2.txt\", \"sectors\": 33071}");
  put("first/disk.json", bytes_of(manifest));
  expect_run(run({"pack", "first", "full.dsk"}), 3, "", "Disk Full.\n");
  EXPECT_FALSE(fs::exists(path("full.dsk")));
}

// Two live entries of one name: unpack marks the later one, and pack
// keeps both, each with its own lock.
TEST_F(DosRoundTripTest, TwoEntriesOfOneNameComeBack) {
  TestImage image;
  image.add_file("\b\b\b\b\b\b\b", 0x00, dos_text("FIRST\n"));
  const PlacedFile second =
      image.add_file("\b\b\b\b\b\b\b", 0x00, dos_text("SECOND\n"));
  image.bytes[second.entry_pos + 2] = 0x80;  // the later one locked
  image.add_file("OTHER", 0x00, dos_text("OTHER\n"));
  save(image);
  const Bytes original = file("disk.dsk");

  const RunResult first = run({"unpack", "disk.dsk", "first"});
  expect_run(first, 0, "", "");
  EXPECT_EQ(
      text_of(file("first/disk.json")),
      "{\n  \"volume\": 254,\n  \"boot\": null,\n  \"files\": [\n"
      "    {\"name\": \"\\u0008\\u0008\\u0008\\u0008\\u0008\\u0008\\u0008\", "
      "\"type\": \"T\", "
      "\"locked\": false, \"form\": \"text\", \"file\": "
      "\"_______.txt\"},\n"
      "    {\"name\": \"\\u0008\\u0008\\u0008\\u0008\\u0008\\u0008\\u0008\", "
      "\"duplicate\": true, "
      "\"type\": \"T\", \"locked\": true, \"form\": \"text\", "
      "\"file\": \"_______~2.txt\"},\n"
      "    {\"name\": \"OTHER\", \"type\": \"T\", \"locked\": false, "
      "\"form\": \"text\", \"file\": \"OTHER.txt\"}\n"
      "  ]\n}\n");
  EXPECT_EQ(text_of(file("first/_______~2.txt")), "SECOND\n");
  expect_same_folder_again(first, "packed.dsk");
  expect_same_disk(file("packed.dsk"), original);

  // Without the mark the name given twice is refused, as a typo would be.
  std::string manifest = text_of(file("first/disk.json"));
  const std::string mark = ", \"duplicate\": true";
  manifest.erase(manifest.find(mark), mark.size());
  put("first/disk.json", bytes_of(manifest));
  expect_run(
      run({"pack", "first", "refused.dsk"}), 41, "",
      "first/disk.json: file 2 "
      "(\"\\u0008\\u0008\\u0008\\u0008\\u0008\\u0008\\u0008\"): the name of "
      "file 1 as well\n");
  EXPECT_FALSE(fs::exists(path("refused.dsk")));
}

// A DOS 3.2 disk whose catalog is four sectors of track 17 (12 to 9), a
// file in the track's other sectors, and three sectors free: unpack lists
// the catalog's sectors, and pack lays the catalog out on them and stores
// files in the rest of the track. Without the list the disk is full.
TEST_F(DosRoundTripTest, FilesOnTheCatalogTrackPackAgain) {
  TestImage image(254, 13);
  image.poke(17, 9, 1, {0, 0});  // the catalog ends at 17/9
  for (int s = 1; s <= 8; ++s) {
    const Bytes zeros(256, 0);
    image.poke(17, s, 0, zeros);
  }
  // 396 data sectors and 4 lists of the 403 a blank disk has free.
  const Bytes big = dos_text(std::string(396 * 256, 'B'));
  image.add_file("BIG", 0x00, big);
  ASSERT_EQ(image.free_count(), 3);
  // A file on track 17: its list at 17/8, its data in sectors 7 to 1.
  std::vector<TrackSector> data;
  std::string text;
  for (int s = 7; s >= 1; --s) {
    data.push_back({17, static_cast<std::uint8_t>(s)});
  }
  while (text.size() < 7 * 256 - 20)
    text += "ON THE CATALOG TRACK\n";
  const Bytes on17 = dos_text(text);
  for (std::size_t i = 0; i < data.size(); ++i) {
    const std::size_t from = i * 256;
    const std::size_t to = std::min(on17.size(), from + 256);
    image.poke(data[i].track, data[i].sector, 0,
               Bytes(on17.begin() + static_cast<std::ptrdiff_t>(from),
                     on17.begin() + static_cast<std::ptrdiff_t>(to)));
  }
  image.write_list({17, 8}, {0, 0}, data);
  image.set_entry({17, 12}, 1, "ON17", 0x00, {17, 8}, 8);
  save(image, "disk.d13");
  expect_run(run({"check", "disk.d13"}), 0, "No problems found.\n", "");

  const RunResult first = run({"unpack", "disk.d13", "first"});
  expect_run(first, 0, "", "");
  const std::string manifest = text_of(file("first/disk.json"));
  EXPECT_EQ(manifest.substr(0, manifest.find("\n  \"files\"")),
            "{\n  \"volume\": 254,\n  \"sectors_per_track\": 13,\n"
            "  \"boot\": null,\n"
            "  \"catalog\": [[17, 12], [17, 11], [17, 10], [17, 9]],");
  expect_same_folder_again(first, "packed.d13");
  expect_run(run({"check", "packed.d13"}), 0, "No problems found.\n", "");
  // The catalog's four sectors as they were, the entries in them, and the
  // disk as full as it was.
  const Bytes disk = dos_order_of(path("disk.d13"));
  const Bytes again = dos_order_of(path("packed.d13"));
  for (int s = 9; s <= 12; ++s) {
    SCOPED_TRACE(s);
    const Bytes a = sector_of(disk, 17, s);
    const Bytes b = sector_of(again, 17, s);
    EXPECT_EQ(Bytes(a.begin(), a.begin() + 11),
              Bytes(b.begin(), b.begin() + 11));
  }
  EXPECT_EQ(entries_of(again).size(), 2u);
  EXPECT_EQ(run({"dir", "packed.d13"}).out, run({"dir", "disk.d13"}).out);
  for (const char* name : {"BIG", "ON17"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(run({"out", "disk.d13", name, "a.out"}).status, 0);
    ASSERT_EQ(run({"out", "packed.d13", name, "b.out"}).status, 0);
    EXPECT_EQ(file("a.out"), file("b.out"));
  }

  // Without the list pack lays out a whole track of catalog.
  std::string edited = manifest;
  const std::size_t from = edited.find("\n  \"catalog\"");
  edited.erase(from, edited.find("\n  \"files\"") - from);
  put("first/disk.json", bytes_of(edited));
  expect_run(run({"pack", "first", "full.d13"}), 3, "", "Disk Full.\n");
}

struct Refusal {
  std::string manifest;
  std::string err;  // after "src/disk.json"
};

// Each wrong value of the keys that keep a catalog as it was.
TEST_F(DosRoundTripTest, WrongCatalogKeysAreRefused) {
  const std::string entry_hex = "280100" + std::string("c1") + [] {
    std::string blanks;
    for (int i = 0; i < 29; ++i)
      blanks += "a0";
    return blanks;
  }() + "0000";
  const auto files = [](const std::string& entries) {
    return "{\"files\": [" + entries + "]}";
  };
  const std::string a_file = R"({"name": "A", "type": "T", "file": "a.txt"})";
  const auto with_entry = [&](const std::string& hex,
                              const std::string& more = "") {
    return files(R"({"name": "A", "entry": ")" + hex + "\"" + more + "}");
  };
  const std::string catalog_refusal =
      ": \"catalog\" must be an array of [track, sector] pairs, track 3 to "
      "34, sector 0 to 15, not the VTOC (track 17 sector 0)\n";
  std::vector<Refusal> cases{
      {with_entry("c1"), ": file 1 (\"A\"): \"entry\" must be 70 hex digits\n"},
      {with_entry(entry_hex, R"(, "type": "T")"),
       ": file 1 (\"A\"): \"type\" does not go with \"entry\", which holds "
       "the whole catalog entry\n"},
      {with_entry(entry_hex, R"(, "file": "a.txt")"),
       ": file 1 (\"A\"): \"file\" does not go with \"entry\", which holds "
       "the whole catalog entry\n"},
      {with_entry("ff" + entry_hex.substr(2)),
       ": file 1 (\"A\"): \"entry\" starts with ff, which marks a deleted "
       "entry\n"},
      {with_entry(entry_hex.substr(0, 6) + "00" + entry_hex.substr(8)),
       ": file 1 (\"A\"): \"entry\" has a zero byte where the name starts, "
       "which ends a catalog\n"},
      {with_entry(entry_hex.substr(0, 6) + "c2" + entry_hex.substr(8)),
       ": file 1 (\"A\"): \"entry\" does not hold \"name\"\n"},
      {with_entry("120f" + entry_hex.substr(4)),
       ": file 1 (\"A\"): \"entry\" has its list at track 18 sector 15, on "
       "the disk: an entry kept as it is claims no sector\n"},
      {with_entry(entry_hex, R"(, "damaged": 1)"),
       ": file 1 (\"A\"): \"damaged\" must be a string\n"},
      {files(a_file + R"(, {"name": "B", "type": "T", "same_list_as": "A", )"
                      R"("file": "a.txt"})"),
       ": file 2 (\"B\"): \"file\" does not go with \"same_list_as\": the "
       "file is the other entry's\n"},
      {files(a_file + R"(, {"name": "B", "type": "T", "same_list_as": 1})"),
       ": file 2 (\"B\"): \"same_list_as\" must be a string\n"},
      {files(R"({"name": "B", "type": "T", "same_list_as": "A"}, )" + a_file),
       ": file 1 (\"B\"): \"same_list_as\": no file before this one is named "
       "\"A\"\n"},
      // An entry kept as it is is no file.
      {files(R"({"name": "A", "entry": ")" + entry_hex +
             R"("}, {"name": "B", "type": "T", "same_list_as": "A"})"),
       ": file 2 (\"B\"): \"same_list_as\": no file before this one is named "
       "\"A\"\n"},
      {files(a_file + R"(, {"name": "B", "same_list_as": "A"})"),
       ": file 2 (\"B\"): \"type\" is missing\n"},
      {files(R"({"name": "A", "type": "T", "file": "a.txt", "sectors": )"
             R"(65536})"),
       ": file 1 (\"A\"): \"sectors\" must be a number from 0 to 65535\n"},
      {files(R"({"name": "A", "type": "T", "file": "a.txt", "sectors": )"
             R"("3"})"),
       ": file 1 (\"A\"): \"sectors\" must be a number from 0 to 65535\n"},
      {files(R"({"name": "A", "type": "T", "file": "a.txt", "duplicate": )"
             R"(1})"),
       ": file 1 (\"A\"): \"duplicate\" must be true or false\n"},
      {files(a_file + R"(, {"name": "B", "type": "T", "file": "a.txt", )"
                      R"("duplicate": true})"),
       ": file 2 (\"B\"): \"duplicate\" is true, but no file before this "
       "one has its name\n"},
      {"{\"catalog\": [], \"files\": []}",
       ": \"catalog\" must name at least one sector\n"},
      {"{\"catalog\": [[17, 15], [20, 3], [17, 15]], \"files\": []}",
       ": \"catalog\" names track 17 sector 15 twice\n"},
      {"{\"sectors_per_track\": 13, \"catalog\": [[17, 13]], \"files\": []}",
       ": \"catalog\" names track 17 sector 13, which a 13-sector disk does "
       "not have\n"},
      {"{\"catalog\": [[17, 15]], \"files\": [" + a_file + "," +
           [&] {
             std::string more;
             for (int i = 0; i < 7; ++i) {
               if (i != 0) more += ",";
               more += R"({"name": "F)" + std::to_string(i) +
                       R"(", "type": "T", "file": "a.txt"})";
             }
             return more;
           }() +
           "]}",
       ": \"catalog\" has 1 sectors, room for 7 entries, and there are 8\n"},
  };
  for (const std::string& wrong :
       {std::string("[[17, 0]]"), std::string("[[2, 15]]"),
        std::string("[[35, 0]]"), std::string("[[17, 16]]"),
        std::string("[[17]]"), std::string("[17, 15]"), std::string("\"17\""),
        std::string("null")}) {
    cases.push_back(
        {"{\"catalog\": " + wrong + ", \"files\": []}", catalog_refusal});
  }
  fs::create_directory(path("src"));
  put("src/a.txt", bytes_of("A\n"));
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.manifest.substr(0, 200));
    put("src/disk.json", bytes_of(c.manifest));
    const std::string target =
        c.manifest.find("\"sectors_per_track\"") != std::string::npos
            ? "new.d13"
            : "new.dsk";
    expect_run(run({"pack", "src", target}), 41, "", "src/disk.json" + c.err);
    EXPECT_FALSE(fs::exists(path(target)));
  }
}

}  // namespace
}  // namespace dfy::test
