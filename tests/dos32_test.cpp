// DOS 3.2 disks: 13 sectors a track. The same files are placed on a
// 16-sector and a 13-sector disk by the test image builder, every command
// runs on both, and the results are compared file by file: they differ
// only where the geometry shows (free sector counts, list sectors, the
// keys of dir -j that tell the disk's shape).
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "image/gcr.h"
#include "support/dfy_test.h"

namespace dfy::test {
namespace {

namespace fs = std::filesystem;

// Sectors a blank 16-sector disk has free beyond a blank 13-sector one.
constexpr int extra_free_sectors = 496 - 403;

struct NamedFile {
  const char* name;
  std::uint8_t type;
  Bytes content;
  bool binary_host_form;  // `out` refuses to write it to standard output
};

Bytes applesoft_program() {
  // 10 PRINT "HI": link, line number, PRINT token, the text, end of line,
  // then the zero link.
  const Bytes program{0x0B, 0x08, 0x0A, 0x00, 0xBA, '"',
                      'H',  'I',  '"',  0x00, 0x00, 0x00};
  Bytes body;
  append_u16(body, static_cast<std::uint16_t>(program.size()));
  body.insert(body.end(), program.begin(), program.end());
  return body;
}

Bytes integer_program() {
  // 10 PRINT 5: line length, line number, PRINT, the constant, end.
  const Bytes program{0x07, 0x0A, 0x00, 0x61, 0xB5, 0x05, 0x00, 0x01};
  Bytes body;
  append_u16(body, static_cast<std::uint16_t>(program.size()));
  body.insert(body.end(), program.begin(), program.end());
  return body;
}

Bytes counting(std::size_t size) {
  Bytes data(size);
  for (std::size_t i = 0; i < size; ++i)
    data[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  return data;
}

std::vector<NamedFile> every_kind() {
  return {
      {"NOTES", 0x00, dos_text("FROM DOS 3.2\nLINE TWO\n"), false},
      {"HELLO", 0x02, applesoft_program(), false},
      {"COUNT", 0x01, integer_program(), false},
      {"THECHIP", 0x84, binary_content(0x0300, {0x06, 0x05, 0x00, 0x02}), true},
      {"SHAPES", 0x08, counting(300), true},
      // More than 122 data sectors: two track/sector lists.
      {"BIG", 0x04, binary_content(0x0800, counting(40000)), true},
  };
}

TestImage disk_with_every_kind(int sectors) {
  TestImage image(254, sectors);
  for (const NamedFile& f : every_kind())
    image.add_file(f.name, f.type, f.content);
  return image;
}

std::string without_list_places(const std::string& listing) {
  return std::regex_replace(listing, std::regex(" T[0-9]+ S[0-9]+\n"), "\n");
}

std::string without_geometry(const std::string& json) {
  std::string out = std::regex_replace(
      json, std::regex("\"free_sectors\":[0-9]+"), "\"free_sectors\":_");
  out =
      std::regex_replace(out, std::regex("\"track\":[0-9]+,\"sector\":[0-9]+"),
                         "\"track\":_,\"sector\":_");
  out = std::regex_replace(out, std::regex("\"image\":\"[^\"]*\""),
                           "\"image\":_");
  out = std::regex_replace(out, std::regex("\"dos_release\":[0-9]+"),
                           "\"dos_release\":_");
  out = std::regex_replace(out, std::regex("\"sectors_per_track\":[0-9]+"),
                           "\"sectors_per_track\":_");
  out =
      std::regex_replace(out, std::regex("\"os\":\"dos3\\.[23]\""), "\"os\":_");
  return std::regex_replace(out, std::regex("\"format\":\"[a-z0-9]+\""),
                            "\"format\":_");
}

std::string with_free_count(const std::string& listing, int less) {
  std::smatch m;
  const std::regex free_line("Free Blocks: ([0-9]+)");
  if (!std::regex_search(listing, m, free_line)) return listing;
  return std::regex_replace(
      listing, free_line,
      "Free Blocks: " + std::to_string(std::stoi(m[1].str()) - less));
}

// The free-sector map of a 13-sector disk keeps bits 2-0 of each track's
// second byte, and its third and fourth bytes, clear.
void expect_13_sector_map(const Bytes& disk) {
  for (int t = 0; t < 35; ++t) {
    const std::size_t at = sector_offset(17, 0) + 0x38 + 4 * t;
    EXPECT_EQ(disk[at + 1] & 0x07, 0) << "track " << t;
    EXPECT_EQ(disk[at + 2], 0) << "track " << t;
    EXPECT_EQ(disk[at + 3], 0) << "track " << t;
  }
  for (int t = 0; t < 35; ++t) {
    for (int s = 13; s < 16; ++s) {
      EXPECT_EQ(sector_of(disk, t, s), Bytes(256, 0)) << t << "/" << s;
    }
  }
}

// A 13-sector image: its format, and whether the program's own writer
// made it or the tests' builder, which gives every free sector but those
// of track 17 no data field, as DOS 3.2's INIT leaves them.
struct OldDisk {
  const FormatRow* format;
  bool tests_builder;
};

class Dos32Test : public DfyTest,
                  public ::testing::WithParamInterface<OldDisk> {
 protected:
  void save_old(TestImage& image, const std::string& name) {
    if (!GetParam().tests_builder) {
      image.save(path(name), GetParam().format);
      return;
    }
    std::set<std::pair<int, int>> never_written;
    for (int t = 0; t < 35; ++t) {
      for (int s = 0; s < 13; ++s) {
        if (t != 17 && image.is_free(t, s)) never_written.insert({t, s});
      }
    }
    put(name, thirteen_sector_file(GetParam().format, image, never_written));
  }

  // The same files on both disks: "new.dsk" (16 sectors) and "old" with
  // the parameter's extension (13 sectors).
  void make_pair() {
    disk_with_every_kind(16).save(path("new.dsk"));
    old_name = std::string("old") + format_extension(GetParam().format);
    TestImage old = disk_with_every_kind(13);
    save_old(old, old_name);
  }

  // Runs a command on both disks (the image argument at `at`) and
  // expects the same status and standard error.
  std::pair<RunResult, RunResult> both(std::vector<std::string> args,
                                       std::size_t at) {
    args[at] = "new.dsk";
    const RunResult sixteen = run(args);
    args[at] = old_name;
    const RunResult thirteen = run(args);
    EXPECT_EQ(thirteen.status, sixteen.status);
    EXPECT_EQ(thirteen.err, sixteen.err);
    return {sixteen, thirteen};
  }

  // Every read command gives the same result on both disks.
  void expect_same_reading() {
    {
      const auto [sixteen, thirteen] = both({"dir", ""}, 1);
      EXPECT_EQ(thirteen.out, with_free_count(sixteen.out, extra_free_sectors));
    }
    {
      const auto [sixteen, thirteen] = both({"dir", "-l", ""}, 2);
      EXPECT_EQ(without_list_places(thirteen.out),
                without_list_places(
                    with_free_count(sixteen.out, extra_free_sectors)));
    }
    {
      const auto [sixteen, thirteen] = both({"dir", "-j", ""}, 2);
      EXPECT_EQ(without_geometry(thirteen.out), without_geometry(sixteen.out));
      for (const std::string& key :
           {std::string("\"sectors_per_track\":13,\"os\":\"dos3.2\","),
            "\"format\":\"" + format_word() + "\","}) {
        EXPECT_NE(thirteen.out.find(key), std::string::npos) << thirteen.out;
      }
      EXPECT_NE(sixteen.out.find("\"sectors_per_track\":16,\"os\":\"dos3.3\","
                                 "\"format\":\"dsk\""),
                std::string::npos);
    }
    {
      const auto [sixteen, thirteen] = both({"check", ""}, 1);
      expect_run(thirteen, 0, "No problems found.\n", "");
      EXPECT_EQ(thirteen.out, sixteen.out);
    }
    // The files, as every command of `out` gives them.
    const RunResult listed = run({"dir", "-j", old_name});
    const std::regex name_key("\"name\":\"([^\"]*)\"");
    for (auto it = std::sregex_iterator(listed.out.begin(), listed.out.end(),
                                        name_key);
         it != std::sregex_iterator(); ++it) {
      const std::string name = (*it)[1].str();
      SCOPED_TRACE(name);
      for (const std::vector<std::string>& form :
           std::vector<std::vector<std::string>>{{"out"}, {"out", "-r"}}) {
        std::vector<std::string> args = form;
        args.push_back("");
        args.push_back(name);
        args.push_back("host16");
        const std::size_t at = form.size();
        args[at] = "new.dsk";
        const RunResult sixteen = run(args);
        const Bytes from16 = sixteen.status == 0 ? file("host16") : Bytes{};
        args[at] = old_name;
        args.back() = "host13";
        const RunResult thirteen = run(args);
        expect_run(thirteen, sixteen.status, sixteen.out, sixteen.err);
        if (sixteen.status == 0) {
          EXPECT_EQ(file("host13"), from16);
        }
        fs::remove(path("host16"));
        fs::remove(path("host13"));
      }
    }
  }

  std::string format_word() const {
    return std::string(format_extension(GetParam().format) + 1);
  }

  Bytes old_disk() { return decode_image(file(old_name), GetParam().format); }

  std::string old_name;
};

TEST_P(Dos32Test, ReadCommandsMatchASixteenSectorDisk) {
  make_pair();
  expect_same_reading();
  expect_13_sector_map(old_disk());
}

TEST_P(Dos32Test, WriteCommandsMatchASixteenSectorDisk) {
  make_pair();
  put("text.txt", bytes_of("ONE\nTWO\n"));
  put("code.bin", counting(20000));
  put("prog.bas", bytes_of("10 PRINT \"HI\"\n20 GOTO 10\n"));
  put("other.txt", bytes_of("REPLACED\n"));
  const std::vector<std::vector<std::string>> commands{
      {"in", "t", "", "NEWTEXT", "text.txt"},
      {"in", "b.4000", "", "NEWCODE", "code.bin"},
      {"in", "a", "", "NEWPROG", "prog.bas"},
      {"in", "-f", "t", "", "NOTES", "other.txt"},
      {"in", "t", "", "NOTES", "other.txt"},
      {"del", "", "SHAPES"},
      {"lock", "", "NEWTEXT"},
      {"in", "-f", "t", "", "NEWTEXT", "other.txt"},
      {"unlock", "", "NEWTEXT"},
      {"ren", "", "NEWTEXT", "RENAMED"},
      {"vol", "", "7"},
      {"vol", ""},
      {"del", "", "BIG"},
  };
  for (const auto& command : commands) {
    SCOPED_TRACE(command_line(command));
    std::size_t at = 0;
    while (!command[at].empty())
      ++at;
    const auto [sixteen, thirteen] = both(command, at);
    EXPECT_EQ(thirteen.out, sixteen.out);
    expect_same_reading();
    expect_13_sector_map(old_disk());
  }
  const Bytes disk = old_disk();
  EXPECT_EQ(disk[sector_offset(17, 0) + 0x35], 13);
  EXPECT_EQ(disk[sector_offset(17, 0) + 0x06], 7);
  const RunResult listed = run({"dir", "-l", old_name});
  EXPECT_NE(listed.out.find(" A 002 NEWPROG"), std::string::npos);
  EXPECT_NE(listed.out.find(" T 002 RENAMED"), std::string::npos);
}

TEST_P(Dos32Test, UnpackAndPackKeepTheDisk) {
  TestImage old = disk_with_every_kind(13);
  old.poke(0, 0, 0, {0x01, 0xA5});
  old.poke(2, 12, 255, {0x99});
  old_name = std::string("old") + format_extension(GetParam().format);
  save_old(old, old_name);
  TestImage sixteen = disk_with_every_kind(16);
  sixteen.poke(0, 0, 0, {0x01, 0xA5});
  sixteen.save(path("new.dsk"));
  expect_run(run({"unpack", old_name, "f13"}), 0, "", "");
  expect_run(run({"unpack", "new.dsk", "f16"}), 0, "", "");
  // The folders hold the same files, but for the boot tracks' size and
  // the manifest's sectors a track.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(path("f16")))
    names.push_back(entry.path().filename().string());
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(fs::exists(path("f13/" + name)));
    if (name == "disk.json" || name == "boot.bin") continue;
    EXPECT_EQ(file("f13/" + name), file("f16/" + name));
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(path("f13")),
                          fs::directory_iterator()),
            static_cast<long>(names.size()));
  const Bytes boot = file("f13/boot.bin");
  ASSERT_EQ(boot.size(), 9984u);
  EXPECT_EQ(boot[0], 0x01);
  EXPECT_EQ(boot[9983], 0x99);
  std::string manifest16(
      reinterpret_cast<const char*>(file("f16/disk.json").data()),
      file("f16/disk.json").size());
  const std::string manifest13(
      reinterpret_cast<const char*>(file("f13/disk.json").data()),
      file("f13/disk.json").size());
  manifest16.replace(manifest16.find("\n  \"boot\""), 0,
                     "\n  \"sectors_per_track\": 13,");
  EXPECT_EQ(manifest13, manifest16);

  // A 13-sector folder packs to a .d13 when the name says no format, and
  // to the format asked for; the files read back as they were.
  expect_run(run({"pack", "f13", "again"}), 0, "", "");
  EXPECT_EQ(file("again").size(), 116480u);
  const std::string packed =
      std::string("packed") + format_extension(GetParam().format);
  expect_run(run({"pack", "f13", packed}), 0, "", "");
  for (const std::string& image : {std::string("again"), packed}) {
    SCOPED_TRACE(image);
    const RunResult original = run({"dir", "-j", old_name});
    const RunResult copy = run({"dir", "-j", image});
    EXPECT_EQ(without_geometry(copy.out), without_geometry(original.out));
    expect_run(run({"check", image}), 0, "No problems found.\n", "");
    const Bytes disk = dos_order_of(path(image));
    EXPECT_EQ(sector_of(disk, 0, 0), sector_of(old_disk(), 0, 0));
    EXPECT_EQ(sector_of(disk, 2, 12), sector_of(old_disk(), 2, 12));
    expect_run(run({"unpack", image, "f-" + image}), 0, "", "");
    for (const std::string& name : names) {
      EXPECT_EQ(file("f-" + image + "/" + name), file("f13/" + name)) << name;
    }
  }
  // Onto a 16-sector format the files are copied, but DOS 3.2 does not
  // boot there.
  expect_run(run({"pack", "f13", "sixteen.dsk"}), 41, "",
             "f13/disk.json: boot file \"boot.bin\" holds the DOS of a "
             "13-sector disk, which does not boot a 16-sector one\n");
  EXPECT_FALSE(fs::exists(path("sixteen.dsk")));
  std::string without_boot = manifest13;
  without_boot.replace(without_boot.find("\"boot.bin\""), 10, "null");
  put("f13/disk.json", Bytes(without_boot.begin(), without_boot.end()));
  expect_run(run({"pack", "f13", "sixteen.dsk"}), 0, "", "");
  EXPECT_EQ(file("sixteen.dsk").size(), 143360u);
  const RunResult copied = run({"dir", "-j", "sixteen.dsk"});
  EXPECT_NE(copied.out.find("\"sectors_per_track\":16,\"os\":\"dos3.3\","
                            "\"format\":\"dsk\""),
            std::string::npos);
  EXPECT_EQ(without_geometry(copied.out),
            without_geometry(run({"dir", "-j", old_name}).out));
}

TEST_P(Dos32Test, FailedWriteEndsTheRunAndChangesNothing) {
  // Every write of the catalog lies past the first 4,096 bytes and fails.
  make_pair();
  const Bytes before = file(old_name);
  RunOptions limited;
  limited.file_size_limit = 4096;
  expect_run(run({"del", old_name, "NOTES"}, limited), 30, "",
             old_name + ": File too large\n");
  EXPECT_EQ(file(old_name), before);
  put("text.txt", bytes_of("NEW\n"));
  expect_run(run({"in", "t", old_name, "NEW", "text.txt"}, limited), 30, "",
             old_name + ": File too large\n");
  EXPECT_EQ(file(old_name), before);
}

INSTANTIATE_TEST_SUITE_P(
    ThirteenSectorFormats, Dos32Test,
    ::testing::Values(OldDisk{&d13_row, false}, OldDisk{&nib_row, false},
                      OldDisk{&woz1_row, false}, OldDisk{&woz2_row, false},
                      OldDisk{&nib_row, true}, OldDisk{&woz1_row, true},
                      OldDisk{&woz2_row, true}),
    [](const ::testing::TestParamInfo<OldDisk>& info) {
      return std::string(format_name(info.param.format)) +
             (info.param.tests_builder ? "_built" : "_written");
    });

using Dos32DiskTest = DfyTest;

TEST_F(Dos32DiskTest, MkdiskWritesTheDiskDos32Leaves) {
  expect_run(run_mkdisk({"--sectors", "13", "blank.d13"}), 0, "", "");
  const Bytes disk = file("blank.d13");
  ASSERT_EQ(disk.size(), 116480u);
  // As the test image builder lays it out, byte for byte.
  TestImage expected(254, 13);
  expected.save(path("expected.d13"));
  EXPECT_EQ(disk, file("expected.d13"));
  const auto vtoc =
      Bytes(disk.begin() + 17 * 13 * 256, disk.begin() + 17 * 13 * 256 + 256);
  EXPECT_EQ(vtoc[0x00], 2);
  EXPECT_EQ(vtoc[0x01], 17);
  EXPECT_EQ(vtoc[0x02], 12);
  EXPECT_EQ(vtoc[0x03], 2);
  EXPECT_EQ(vtoc[0x06], 254);
  EXPECT_EQ(vtoc[0x27], 122);
  EXPECT_EQ(vtoc[0x34], 35);
  EXPECT_EQ(vtoc[0x35], 13);
  EXPECT_EQ(vtoc[0x36], 0);
  EXPECT_EQ(vtoc[0x37], 1);
  for (int t = 0; t < 35; ++t) {
    const bool used = t <= 2 || t == 17;
    const Bytes entry(vtoc.begin() + 0x38 + 4 * t, vtoc.begin() + 0x3C + 4 * t);
    const Bytes expected_entry =
        used ? Bytes{0, 0, 0, 0} : Bytes{0xFF, 0xF8, 0, 0};
    EXPECT_EQ(entry, expected_entry) << t;
  }
  // The catalog chain: sector 12 down to 1.
  for (int s = 12; s >= 1; --s) {
    const std::size_t at = (17 * 13 + s) * 256;
    EXPECT_EQ(disk[at + 1], s > 1 ? 17 : 0) << s;
    EXPECT_EQ(disk[at + 2], s > 1 ? s - 1 : 0) << s;
  }
  expect_run(run({"dir", "blank.d13"}), 0,
             "\nDisk Volume 254, Free Blocks: 403\n\n\n", "");
  // The catalog holds 84 files: 12 sectors of 7.
  put("one", bytes_of("1\n"));
  for (int i = 0; i < 84; ++i) {
    ASSERT_EQ(
        run({"in", "t", "blank.d13", "F" + std::to_string(i), "one"}).status, 0)
        << i;
  }
  EXPECT_EQ(run({"in", "t", "blank.d13", "MORE", "one"}).status, 15);
}

TEST_F(Dos32DiskTest, MkdiskChoosesAndRefusesGeometries) {
  // A .d13 name or --format d13 makes a 13-sector disk; --sectors 13 with
  // a name of no format makes a .d13.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{
           {"a.d13"},
           {"--format", "d13", "b.img"},
           {"--sectors", "13", "c"},
           {"--sectors", "13", "--format", "d13", "D.D13", "9"}}) {
    SCOPED_TRACE(command_line(args));
    expect_run(run_mkdisk(args), 0, "", "");
  }
  for (const char* name : {"a.d13", "b.img", "c", "D.D13"}) {
    EXPECT_EQ(file(name).size(), 116480u) << name;
  }
  EXPECT_EQ(run({"dir", "D.D13"}).out,
            "\nDisk Volume 9, Free Blocks: 403\n\n\n");
  const std::vector<std::pair<std::vector<std::string>, std::string>> refused{
      {{"--sectors", "14", "x.d13"},
       "dfy-mkdisk: sectors must be 13 or 16: 14\n"},
      {{"--sectors", "16", "x.d13"},
       "dfy-mkdisk: a d13 image holds a 13-sector disk: x.d13\n"},
      {{"--sectors", "13", "x.dsk"},
       "dfy-mkdisk: a 13-sector disk is written as d13, nib or woz: x.dsk\n"},
      {{"--sectors", "13", "--format", "po", "x.po"},
       "dfy-mkdisk: a 13-sector disk is written as d13, nib or woz: po\n"},
      {{"--sectors", "13", "--format", "2mg", "x.2mg"},
       "dfy-mkdisk: a 13-sector disk is written as d13, nib or woz: 2mg\n"},
      {{"--sectors", "13", "--boot", "a.d13", "--greeting", "HELLO", "x.d13"},
       "dfy-mkdisk: --greeting needs a 16-sector disk\n"},
  };
  for (const auto& [args, err] : refused) {
    SCOPED_TRACE(command_line(args));
    expect_run(run_mkdisk(args), 2, "", err);
    EXPECT_FALSE(fs::exists(path(args.back())));
  }
}

TEST_F(Dos32DiskTest, MkdiskCopiesOnlyBetweenDisksOfOneGeometry) {
  TestImage old = disk_with_every_kind(13);
  old.poke(1, 12, 0, {0x42});
  old.save(path("old.d13"));
  disk_with_every_kind(16).save(path("new.dsk"));
  expect_run(run_mkdisk({"--from", "old.d13", "copy.d13"}), 0, "", "");
  EXPECT_EQ(file("copy.d13"), file("old.d13"));
  expect_run(run_mkdisk({"--from", "old.d13", "copy"}), 0, "", "");
  EXPECT_EQ(file("copy"), file("old.d13"));
  const std::string to16 =
      "dfy-mkdisk: a 13-sector disk cannot be copied sector for sector onto a "
      "16-sector one: use unpack and pack\n";
  const std::string to13 =
      "dfy-mkdisk: a 16-sector disk cannot be copied sector for sector onto a "
      "13-sector one: use unpack and pack\n";
  for (const auto& [args, err] :
       std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{"--from", "old.d13", "x.dsk"}, to16},
           {{"--from", "old.d13", "--format", "po", "x.po"}, to16},
           {{"--from", "old.d13", "--sectors", "16", "x.nib"}, to16},
           {{"--from", "new.dsk", "x.d13"}, to13},
           {{"--from", "new.dsk", "--sectors", "13", "x.woz"}, to13}}) {
    SCOPED_TRACE(command_line(args));
    expect_run(run_mkdisk(args), 2, "", err);
    EXPECT_FALSE(fs::exists(path(args.back())));
  }
}

TEST_F(Dos32DiskTest, MkdiskBootsFromAThirteenSectorMaster) {
  TestImage master(254, 13);
  for (int t = 0; t < 3; ++t) {
    for (int s = 0; s < 13; ++s)
      master.poke(t, s, 0, {static_cast<std::uint8_t>(t * 13 + s + 1), 0xD0});
  }
  master.add_file("HELLO", 0x00, dos_text("HI\n"));
  master.save(path("master.d13"));
  expect_run(run_mkdisk({"--boot", "master.d13", "boot.d13", "5"}), 0, "", "");
  const Bytes made = file("boot.d13");
  const Bytes original = file("master.d13");
  // Tracks 0-2, the first 39 sectors, come from the master; the rest is
  // a blank disk of volume 5.
  EXPECT_TRUE(
      std::equal(made.begin(), made.begin() + 39 * 256, original.begin()));
  TestImage blank(5, 13);
  blank.save(path("blank.d13"));
  const Bytes expected = file("blank.d13");
  EXPECT_TRUE(std::equal(made.begin() + 39 * 256, made.end(),
                         expected.begin() + 39 * 256));
  // A 16-sector master does not boot a 13-sector disk, nor the other way.
  TestImage sixteen;
  sixteen.poke(0, 0, 0, {0x01});
  sixteen.save(path("master.dsk"));
  expect_run(run_mkdisk({"--boot", "master.dsk", "x.d13"}), 2, "",
             "master.dsk: a 16-sector disk does not boot a 13-sector one.\n");
  expect_run(run_mkdisk({"--boot", "master.d13", "x.dsk"}), 2, "",
             "master.d13: a 13-sector disk does not boot a 16-sector one.\n");
  TestImage empty(254, 13);
  empty.save(path("empty.d13"));
  expect_run(run_mkdisk({"--boot", "empty.d13", "x.d13"}), 2, "",
             "empty.d13: no DOS boot image on tracks 0-2.\n");
  for (const char* name : {"x.d13", "x.dsk"})
    EXPECT_FALSE(fs::exists(path(name)));
}

TEST_F(Dos32DiskTest, AVtocOfTheOtherGeometryIsNoDosDisk) {
  // A 13-sector image whose VTOC says 16 sectors, and a 16-sector one
  // whose VTOC says 13.
  TestImage old(254, 13);
  old.poke(17, 0, 0x35, {16});
  old.save(path("old.d13"));
  TestImage sixteen;
  sixteen.poke(17, 0, 0x35, {13});
  sixteen.save(path("new.dsk"));
  expect_run(run({"dir", "old.d13"}), 27, "",
             "old.d13: no DOS 3.3, DOS 3.2, ProDOS or Pascal volume found.\n");
  expect_run(run({"dir", "new.dsk"}), 27, "",
             "Not an Apple DOS 3.3 .dsk image.\n");
}

TEST_F(Dos32DiskTest, AllocationFillsEverySectorOfTheDisk) {
  // 399 data sectors and 4 lists: the whole of a blank 13-sector disk.
  expect_run(run_mkdisk({"full.d13"}), 0, "", "");
  std::string text;
  while (text.size() < 399 * 256) {
    text += static_cast<char>('A' + text.size() % 26);
    if (text.size() % 40 == 39) text += '\n';
  }
  text.resize(399 * 256);
  put("fills.bin", bytes_of(text));
  expect_run(run({"in", "t", "full.d13", "FILLS", "fills.bin"}), 0, "", "");
  expect_run(run({"dir", "full.d13"}), 0,
             "\nDisk Volume 254, Free Blocks: 0\n\n  T 403 FILLS"
             "                         \n\n",
             "");
  expect_run(run({"check", "full.d13"}), 0, "No problems found.\n", "");
  expect_run(run({"out", "full.d13", "FILLS", "back.bin"}), 0, "", "");
  EXPECT_EQ(file("back.bin"), file("fills.bin"));
  put("one", bytes_of("1\n"));
  expect_run(run({"in", "t", "full.d13", "MORE", "one"}), 3, "",
             "Disk Full.\n");
  expect_13_sector_map(dos_order_of(path("full.d13")));
}

// 13-sector NIB and WOZ images: sectors DOS 3.2 never wrote, the data
// field a write puts into their gap, conversions between the formats.
class Dos32NibbleTest : public DfyTest,
                        public ::testing::WithParamInterface<const FormatRow*> {
 protected:
  std::string name(const std::string& base) const {
    return base + format_extension(GetParam());
  }
};

// Every sector of tracks 0-2 and 18-34 but the file's is never written.
std::set<std::pair<int, int>> free_sectors_of(TestImage& image) {
  std::set<std::pair<int, int>> never_written;
  for (int t = 0; t < 35; ++t) {
    for (int s = 0; s < 13; ++s) {
      if (t != 17 && image.is_free(t, s)) never_written.insert({t, s});
    }
  }
  return never_written;
}

TEST_P(Dos32NibbleTest, NeverWrittenSectorsReadAsZerosAndTakeAField) {
  TestImage image(254, 13);
  const PlacedFile placed =
      image.add_file("HOLE", 0x04, binary_content(0x0800, counting(600)));
  std::set<std::pair<int, int>> never_written = free_sectors_of(image);
  // The file's last data sector was never written: DOS 3.2 reads it as an
  // error, dfy as zeros, and neither counts it as damage.
  const TrackSector last = placed.data.back();
  never_written.insert({last.track, last.sector});
  put(name("old"), thirteen_sector_file(GetParam(), image, never_written));
  expect_run(run({"check", name("old")}), 0, "No problems found.\n", "");
  expect_run(run({"out", "-r", name("old"), "HOLE", "hole.bin"}), 0, "", "");
  Bytes expected = binary_content(0x0800, counting(600));
  expected.resize(512, 0);
  expected.resize(768, 0);
  EXPECT_EQ(file("hole.bin"), expected);

  // A write gives the sectors it claims a data field in their gaps, ten
  // self-syncs after the address field; the file keeps its size, every
  // track its length, and every other sector its field and its state.
  const Bytes before = file(name("old"));
  const ThirteenSectorDisk old =
      decode_thirteen_sector_file(before, GetParam());
  put("new.txt", bytes_of("WRITTEN INTO THE GAP\n"));
  expect_run(run({"in", "t", name("old"), "NEW", "new.txt"}), 0, "", "");
  const Bytes after = file(name("old"));
  ASSERT_EQ(after.size(), before.size());
  const ThirteenSectorDisk now = decode_thirteen_sector_file(after, GetParam());
  std::set<std::pair<int, int>> claimed;
  for (const auto& ts : old.never_written) {
    if (now.never_written.count(ts) == 0) claimed.insert(ts);
  }
  // The new file's list and data sector.
  EXPECT_EQ(claimed.size(), 2u);
  for (const auto& ts : now.never_written) {
    EXPECT_EQ(old.never_written.count(ts), 1u) << ts.first << "/" << ts.second;
  }
  for (int t = 0; t < 35; ++t) {
    for (int s = 0; s < 13; ++s) {
      if (claimed.count({t, s}) != 0 || t == 17) continue;
      EXPECT_EQ(sector_of(now.disk, t, s), sector_of(old.disk, t, s))
          << t << "/" << s;
    }
  }
  if (GetParam() == &woz2_row) {
    // Every track's bit count stays.
    for (int t = 0; t < 35; ++t) {
      const std::size_t entry = 256 + 8 * static_cast<std::size_t>(t) + 4;
      EXPECT_TRUE(std::equal(before.begin() + static_cast<long>(entry),
                             before.begin() + static_cast<long>(entry) + 4,
                             after.begin() + static_cast<long>(entry)));
    }
  }
  if (GetParam() == &nib_row) {
    // Only the gaps of the claimed sectors and the catalog and VTOC
    // sectors' data fields change: outside tracks 17 and those of the
    // claims, every byte stays.
    std::set<int> tracks{17};
    for (const auto& ts : claimed)
      tracks.insert(ts.first);
    for (int t = 0; t < 35; ++t) {
      if (tracks.count(t) != 0) continue;
      EXPECT_TRUE(std::equal(before.begin() + t * 6656,
                             before.begin() + (t + 1) * 6656,
                             after.begin() + t * 6656))
          << t;
    }
    // The new field follows its address field after ten self-syncs.
    const auto [track, sector] = *claimed.begin();
    const auto address =
        encode_address_field(254, static_cast<std::uint8_t>(track),
                             static_cast<std::uint8_t>(sector));
    Bytes prologue{0xD5, 0xAA, 0xB5};
    prologue.insert(prologue.end(), address.begin(), address.end());
    const auto from = after.begin() + track * 6656;
    const auto at =
        std::search(from, from + 6656, prologue.begin(), prologue.end());
    ASSERT_NE(at, from + 6656);
    const Bytes gap(at + 14, at + 14 + 13);
    EXPECT_EQ(gap, (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                          0xFF, 0xD5, 0xAA, 0xAD}));
  }
  expect_run(run({"check", name("old")}), 0, "No problems found.\n", "");
  expect_run(run({"out", name("old"), "NEW"}), 0, "WRITTEN INTO THE GAP\n", "");
}

TEST_P(Dos32NibbleTest, ASectorWithNeitherFieldCannotBeRead) {
  TestImage image(254, 13);
  const PlacedFile placed = image.add_file("GONE", 0x00, dos_text("TEXT\n"));
  Bytes disk = thirteen_sector_file(&nib_row, image);
  // The data sector's address prologue, broken.
  const TrackSector data = placed.data[0];
  const auto address = encode_address_field(254, data.track, data.sector);
  Bytes field{0xD5, 0xAA, 0xB5};
  field.insert(field.end(), address.begin(), address.end());
  const auto from = disk.begin() + data.track * 6656;
  const auto at = std::search(from, from + 6656, field.begin(), field.end());
  ASSERT_NE(at, from + 6656);
  at[2] = 0xFF;
  put(name("old"), disk);
  if (GetParam() != &nib_row) {
    put("old.nib", disk);
    ASSERT_EQ(run_mkdisk({"--from", "old.nib", name("copy")}).status, 38);
    put(name("old"), thirteen_sector_file(GetParam(), image));
    return;
  }
  const std::string unreadable = "Unreadable sector: track " +
                                 std::to_string(data.track) + ", sector " +
                                 std::to_string(data.sector) + ".\n";
  expect_run(run({"out", name("old"), "GONE"}), 38, "", unreadable);
  const RunResult checked = run({"check", name("old")});
  EXPECT_NE(checked.status, 0);
  EXPECT_NE(checked.out.find("cannot be read"), std::string::npos)
      << checked.out;
}

TEST_P(Dos32NibbleTest, MkdiskWritesOnlyTheVtocTrack) {
  expect_run(run_mkdisk({"--sectors", "13", name("blank")}), 0, "", "");
  const Bytes made = file(name("blank"));
  const ThirteenSectorDisk blank =
      decode_thirteen_sector_file(made, GetParam());
  std::set<std::pair<int, int>> expected;
  for (int t = 0; t < 35; ++t) {
    for (int s = 0; s < 13; ++s) {
      if (t != 17) expected.insert({t, s});
    }
  }
  EXPECT_EQ(blank.never_written, expected);
  TestImage image(254, 13);
  EXPECT_EQ(blank.disk, image.bytes);
  if (GetParam() == &woz2_row) {
    EXPECT_EQ(made[20 + 38], 2);  // INFO: 13-sector boot sector format
  }
  expect_run(run({"dir", name("blank")}), 0,
             "\nDisk Volume 254, Free Blocks: 403\n\n\n", "");
  // The sectors a track go round in DOS 3.2's interleave.
  const Bytes nib = [&] {
    expect_run(run_mkdisk({"--sectors", "13", "order.nib"}), 0, "", "");
    return file("order.nib");
  }();
  std::vector<int> order;
  for (std::size_t i = 0; i + 10 < 6656; ++i) {
    if (nib[i] == 0xD5 && nib[i + 1] == 0xAA && nib[i + 2] == 0xB5) {
      order.push_back(((nib[i + 7] << 1) | 1) & nib[i + 8]);
    }
  }
  EXPECT_EQ(order,
            (std::vector<int>{0, 10, 7, 4, 1, 11, 8, 5, 2, 12, 9, 6, 3}));
}

TEST_P(Dos32NibbleTest, ConversionsKeepEverySectorAndItsState) {
  TestImage image = disk_with_every_kind(13);
  for (int s = 0; s < 13; ++s)
    image.poke(0, s, 0, {static_cast<std::uint8_t>(0x40 + s)});
  std::set<std::pair<int, int>> never_written = free_sectors_of(image);
  for (int s = 9; s < 13; ++s)
    never_written.insert({2, s});  // DOS 3.2 leaves these so
  put(name("old"), thirteen_sector_file(GetParam(), image, never_written));
  const ThirteenSectorDisk old =
      decode_thirteen_sector_file(file(name("old")), GetParam());
  EXPECT_EQ(old.never_written, never_written);
  // Between the nibble formats every sector keeps its bytes and its state.
  for (const char* copy : {"copy.nib", "copy.woz"}) {
    SCOPED_TRACE(copy);
    expect_run(run_mkdisk({"--from", name("old"), copy}), 0, "", "");
    const Bytes bytes = file(copy);
    const FormatRow* format = image_format_of(bytes, copy);
    const ThirteenSectorDisk now = decode_thirteen_sector_file(bytes, format);
    EXPECT_EQ(now.disk, old.disk);
    EXPECT_EQ(now.never_written, never_written);
    // And back: the same file as a copy made straight away.
    const std::string again = std::string("again-") + copy;
    expect_run(run_mkdisk({"--from", copy, again}), 0, "", "");
    EXPECT_EQ(file(again), bytes);
  }
  // Through .d13 the bytes stay; a never-written sector becomes zeros.
  expect_run(run_mkdisk({"--from", name("old"), "copy.d13"}), 0, "", "");
  EXPECT_EQ(dos_order_of(path("copy.d13")), old.disk);
  expect_run(run_mkdisk({"--from", "copy.d13", name("back")}), 0, "", "");
  const ThirteenSectorDisk back =
      decode_thirteen_sector_file(file(name("back")), GetParam());
  EXPECT_EQ(back.disk, old.disk);
  EXPECT_TRUE(back.never_written.empty());
  // --boot from a 13-sector nibble master takes its DOS sectors with their
  // state.
  expect_run(
      run_mkdisk({"--sectors", "13", "--boot", name("old"), name("boot")}), 0,
      "", "");
  const ThirteenSectorDisk booted =
      decode_thirteen_sector_file(file(name("boot")), GetParam());
  for (int t = 0; t < 35; ++t) {
    for (int s = 0; s < 13; ++s) {
      const bool kept = t < 3 ? never_written.count({t, s}) != 0 : t != 17;
      EXPECT_EQ(booted.never_written.count({t, s}), kept ? 1u : 0u)
          << t << "/" << s;
      if (t < 3) {
        EXPECT_EQ(sector_of(booted.disk, t, s), sector_of(old.disk, t, s));
      }
    }
  }
}

// Disks made by dfy-mkdisk --sectors 13 in every 13-sector format take the
// same files as one made by dfy-mkdisk, and give them back the same.
TEST_F(Dos32DiskTest, MkdiskDisksHoldFilesAsSixteenSectorOnes) {
  put("text.txt", bytes_of("ONE\nTWO\n"));
  put("code.bin", counting(20000));
  put("prog.bas", bytes_of("10 PRINT \"HI\"\n20 GOTO 10\n"));
  expect_run(run_mkdisk({"new.dsk"}), 0, "", "");
  for (const char* old : {"old.d13", "old.nib", "old.woz"}) {
    expect_run(run_mkdisk({"--sectors", "13", old}), 0, "", "");
  }
  for (const char* image : {"new.dsk", "old.d13", "old.nib", "old.woz"}) {
    SCOPED_TRACE(image);
    expect_run(run({"in", "t", image, "TEXT", "text.txt"}), 0, "", "");
    expect_run(run({"in", "b.4000", image, "CODE", "code.bin"}), 0, "", "");
    expect_run(run({"in", "a", image, "PROG", "prog.bas"}), 0, "", "");
    expect_run(run({"lock", image, "CODE"}), 0, "", "");
    expect_run(run({"check", image}), 0, "No problems found.\n", "");
  }
  const RunResult sixteen = run({"dir", "-j", "new.dsk"});
  for (const char* image : {"old.d13", "old.nib", "old.woz"}) {
    SCOPED_TRACE(image);
    const RunResult listed = run({"dir", "-j", image});
    EXPECT_EQ(without_geometry(listed.out), without_geometry(sixteen.out));
    EXPECT_NE(listed.out.find(
                  "\"free_sectors\":" + std::to_string(403 - 2 - 80 - 2) + ","),
              std::string::npos)
        << listed.out;
    for (const char* name : {"TEXT", "PROG"}) {
      EXPECT_EQ(run({"out", image, name}).out,
                run({"out", "new.dsk", name}).out);
    }
    expect_run(run({"out", image, "CODE", std::string(image) + ".bin"}), 0, "",
               "");
    EXPECT_EQ(file(std::string(image) + ".bin"), counting(20000));
  }
}

INSTANTIATE_TEST_SUITE_P(
    NibbleFormats, Dos32NibbleTest,
    ::testing::Values(&nib_row, &woz1_row, &woz2_row),
    [](const ::testing::TestParamInfo<const FormatRow*>& info) {
      return std::string(format_name(info.param));
    });

}  // namespace
}  // namespace dfy::test
