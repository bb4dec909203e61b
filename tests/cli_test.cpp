// The command line: argument counts, the type argument, the image and the
// VTOC signature, each checked in its turn.
#include <regex>
#include <string>
#include <vector>

#include "support/dfy_test.h"

namespace dfy::test {
namespace {

const std::string usage =
    "\n"
    "dosferry - utility for transferring files from/to Apple II .dsk images\n"
    "          by the dosferry contributors\n"
    "\n"
    "    Usage:\n"
    "\n"
    "\tdfy dir <dsk_image>\n"
    "\tdfy out [-r] <dsk_image> <dfy_name> [<dest_file>]\n"
    "\tdfy in [-r] <type>[.<hex_addr>] <dsk_image> <dfy_name> [<source>]\n"
    "\tdfy del <dsk_image> <dfy_name>\n"
    "\n"
    "\t-r (raw mode):  Suppress all filetype-dependent processing\n"
    "\t\t\tand copy everything as-is.\n"
    "\n"
    "\t<type>: one of t,i,a,b,s,r,x,y (do not use -)\n"
    "\t<hex_addr>: base address in hex, for type B (binary)\n"
    "\n"
    "\tQuotes may be used around names with spaces, use \\\"\n"
    "\tto include a quote in the name.\n";

const std::string not_dos33 = "Not an Apple DOS 3.3 .dsk image.\n";

using CliTest = DfyTest;

struct StatusCase {
  std::vector<std::string> args;
  int status;
  std::string err;
};

TEST_F(CliTest, UsageErrorsPrintTheUsageTextBeforeOpeningAnything) {
  // None of these images exists: the count is checked first.
  const std::vector<StatusCase> cases{
      {{}, 25, usage},
      {{"DIR", "missing.dsk"},
       25,
       "dfy: \"DIR\" is not a dfy command; did you mean \"dir\"?\n" + usage},
      {{"list", "missing.dsk"},
       25,
       "dfy: \"list\" is not a dfy command; did you mean \"dir\"?\n" + usage},
      {{"dir"}, 18, usage},
      {{"dir", "missing.dsk", "-extra"}, 18, usage},
      {{"out", "missing.dsk"}, 19, usage},
      {{"out", "-r", "missing.dsk"}, 19, usage},
      {{"out", "missing.dsk", "A", "b", "c"}, 19, usage},
      {{"in", "t", "missing.dsk"}, 20, usage},
      {{"in", "q", "missing.dsk"}, 20, usage},
      {{"in", "-r", "t", "missing.dsk"}, 20, usage},
      {{"in", "-r", "t", "missing.dsk", "A", "b", "c"}, 20, usage},
      {{"del", "missing.dsk"}, 24, usage},
      {{"del", "missing.dsk", "A", "B"}, 24, usage},
  };
  for (const StatusCase& c : cases) {
    expect_run(run(c.args), c.status, "", c.err);
  }
}

TEST_F(CliTest, TypeArgumentIsCheckedBeforeTheImage) {
  const std::string letters = "<type>: one of t,i,a,b,s,r,x,y without -\n";
  const std::string address = "Base address applicable to type B only.\n";
  const std::string modifier = "The only modifier for <type> is .<hex_addr>\n";
  const std::vector<StatusCase> cases{
      {{"in", "q", "missing.dsk", "A", "src"}, 21, letters},
      {{"in", "q.300", "missing.dsk", "A", "src"}, 21, letters},
      {{"in", "", "missing.dsk", "A", "src"}, 21, letters},
      {{"in", "-t", "missing.dsk", "A", "src"}, 21, letters},
      {{"in", "-r", "z", "missing.dsk", "A", "src"}, 21, letters},
      {{"in", "t.300", "missing.dsk", "A", "src"}, 22, address},
      {{"in", "A.300", "missing.dsk", "A", "src"}, 22, address},
      {{"in", "tx", "missing.dsk", "A", "src"}, 23, modifier},
      {{"in", "bb", "missing.dsk", "A", "src"}, 23, modifier},
      {{"in", "b,300", "missing.dsk", "A", "src"}, 23, modifier},
      // A load address is 1 to 4 hex digits, maybe after $ or 0x.
      {{"in", "b.", "missing.dsk", "A", "src"}, 23, modifier},
      {{"in", "b.zz", "missing.dsk", "A", "src"}, 23, modifier},
      {{"in", "b.12345", "missing.dsk", "A", "src"}, 23, modifier},
      {{"in", "b.00300", "missing.dsk", "A", "src"}, 23, modifier},
      {{"in", "b.1Fg", "missing.dsk", "A", "src"}, 23, modifier},
      {{"in", "b.$", "missing.dsk", "A", "src"}, 23, modifier},
      {{"in", "b.0x", "missing.dsk", "A", "src"}, 23, modifier},
      {{"in", "b.$$300", "missing.dsk", "A", "src"}, 23, modifier},
      {{"in", "b.$0x300", "missing.dsk", "A", "src"}, 23, modifier},
      {{"in", "b. 300", "missing.dsk", "A", "src"}, 23, modifier},
      {{"in", "b.-300", "missing.dsk", "A", "src"}, 23, modifier},
      {{"in", "b.+300", "missing.dsk", "A", "src"}, 23, modifier},
      {{"in", "b.300h", "missing.dsk", "A", "src"}, 23, modifier},
      {{"in", "-r", "b.zz", "missing.dsk", "A", "src"}, 23, modifier},
  };
  for (const StatusCase& c : cases) {
    expect_run(run(c.args), c.status, "", c.err);
  }
}

TEST_F(CliTest, ImageThatCannotBeOpenedIsReportedByName) {
  expect_run(run({"dir", "missing.dsk"}), 26, "",
             "missing.dsk: No such file or directory\n");
  expect_run(run({"del", "missing.dsk", "A"}), 26, "",
             "missing.dsk: No such file or directory\n");
  // A folder is named for what it is, whichever way it would be opened,
  // by dfy and by dfy-mkdisk.
  std::filesystem::create_directory(path("folder.dsk"));
  const std::string folder = "folder.dsk: Is a directory.\n";
  expect_run(run({"del", "folder.dsk", "A"}), 26, "", folder);
  expect_run(run({"dir", "folder.dsk"}), 26, "", folder);
  expect_run(run({"dir", "-j", "folder.dsk"}), 26, "", folder);
  expect_run(run({"out", "folder.dsk", "A"}), 26, "", folder);
  expect_run(run({"in", "t", "folder.dsk", "A"}, with_stdin("x")), 26, "",
             folder);
  expect_run(run({"check", "folder.dsk"}), 26, "", folder);
  expect_run(run_mkdisk({"--from", "folder.dsk", "new.dsk"}), 26, "", folder);
  EXPECT_FALSE(std::filesystem::exists(path("new.dsk")));
}

TEST_F(CliTest, EachSignatureByteIsChecked) {
  for (int offset : {39, 52, 53, 54, 55}) {
    SCOPED_TRACE("VTOC byte " + std::to_string(offset));
    TestImage image;
    image.vtoc()[static_cast<std::size_t>(offset)] ^= 0x01;
    save(image);
    const Bytes before = file("disk.dsk");
    expect_run(run({"dir", "disk.dsk"}), 27, "", not_dos33);
    expect_run(run({"del", "disk.dsk", "A"}), 27, "", not_dos33);
    EXPECT_EQ(file("disk.dsk"), before);
  }
}

// DOS never reads VTOC byte 3, the release that formatted the disk: any
// value reads, dir -j shows it, and a command that writes keeps it.
TEST_F(CliTest, AnyDosReleaseByteReads) {
  for (int release : {0, 2, 4, 255}) {
    SCOPED_TRACE("VTOC byte 3 holds " + std::to_string(release));
    TestImage image;
    image.vtoc()[3] = static_cast<std::uint8_t>(release);
    image.add_file("HELLO", 0x00, dos_text("HI\n"));
    save(image);
    expect_run(run({"out", "disk.dsk", "HELLO"}), 0, "HI\n", "");
    const RunResult listed = run({"dir", "-j", "disk.dsk"});
    EXPECT_EQ(listed.status, 0);
    EXPECT_NE(listed.out.find("\"volume\":254,\"dos_release\":" +
                              std::to_string(release) + ",\"free_sectors\":"),
              std::string::npos)
        << listed.out;
    expect_run(run({"in", "t", "disk.dsk", "MORE", "/dev/null"}), 0, "", "");
    expect_run(run({"check", "disk.dsk"}), 0, "No problems found.\n", "");
    EXPECT_EQ(file("disk.dsk")[sector_offset(17, 0) + 3], release);
  }
}

TEST_F(CliTest, ShortImagesReadAsFFPastTheirEnd) {
  const Bytes full = TestImage().bytes;
  struct ShortCase {
    std::size_t size;
    int status;
    std::string out;
    std::string err;
  };
  // The free map is past the end too, so every sector counts as free.
  const std::string header = "\nDisk Volume 254, Free Blocks: 560\n\n";
  // A file of another size than a disk's is told what was looked for.
  const std::string none_found =
      "short.dsk: no DOS 3.3, DOS 3.2, ProDOS or Pascal volume found.\n";
  const std::vector<ShortCase> cases{
      {0, 27, "", none_found},
      {69640, 27, "", none_found},  // 8 VTOC bytes, then 0xFF
      {69687, 27, "", none_found},  // ends one byte short of the map
      // The whole VTOC is there, but the catalog sector at 17/15 is past
      // the end: it reads as 0xFF, so no entry is live and its link
      // 255/255 is out of range.
      {69688, 1, header, "seek on .dsk out of range.\n"},
  };
  for (const ShortCase& c : cases) {
    SCOPED_TRACE("image of " + std::to_string(c.size) + " bytes");
    put("short.dsk", Bytes(full.begin(),
                           full.begin() + static_cast<std::ptrdiff_t>(c.size)));
    expect_run(run({"dir", "short.dsk"}), c.status, c.out, c.err);
  }
  put("zero.dsk", Bytes(full.size(), 0));
  expect_run(run({"dir", "zero.dsk"}), 27, "", not_dos33);
}

TEST_F(CliTest, RawFlagCountsOnlyRightAfterTheCommandWord) {
  TestImage image;
  image.add_file("HELLO", 0x00, dos_text("HI\n"));
  save(image);
  // "-r" as argv[2]: raw mode, so standard output is refused.
  expect_run(run({"out", "-r", "disk.dsk", "HELLO"}), 8, "",
             "stdout not allowed for binary output.\n");
  // Anywhere else it is a name: here the destination file.
  expect_run(run({"out", "disk.dsk", "HELLO", "-r"}), 0, "", "");
  EXPECT_EQ(file("-r"), bytes_of("HI\n"));
  // Upper-case R is no flag: "-R" is taken as the image name.
  expect_run(run({"out", "-R", "disk.dsk", "HELLO"}), 26, "",
             "-R: No such file or directory\n");
}

TEST_F(CliTest, AppleNameIsCutToThirtyCharactersWithBitSevenCleared) {
  TestImage image;
  const std::string thirty = "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234";
  image.add_file(thirty, 0x00, dos_text("LONG\n"));
  image.add_file("HI", 0x00, dos_text("SHORT\n"));
  save(image);
  expect_run(run({"out", "disk.dsk", thirty + "EXTRA!!!!!"}), 0, "LONG\n", "");
  // 'H' and 'I' with bit 7 set name the same file.
  expect_run(run({"out", "disk.dsk", "\xC8\xC9"}), 0, "SHORT\n", "");
  // Trailing spaces take part: "HI " pads to the same 30 characters.
  expect_run(run({"out", "disk.dsk", "HI "}), 0, "SHORT\n", "");
  // No file is named "hi"; the one named so ignoring case is taken.
  expect_run(run({"out", "disk.dsk", "hi"}), 0, "SHORT\n", "");
  expect_run(run({"out", "disk.dsk", "H"}), 6, "", "File not found.\n");
}

// --help starts with the usage text, then shows a usage line for every
// command, dfy-mkdisk's too, and says where the rest is told.
TEST_F(CliTest, HelpAndVersionGoToStandardOutput) {
  for (const char* word : {"--help", "-h"}) {
    const RunResult help = run({word, "missing.dsk"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.out.substr(0, usage.size()), usage);
    EXPECT_EQ(run({word}).out, help.out);
    for (const char* line :
         {"\tdfy dir <dsk_image>\n",
          "\tdfy dir -j <dsk_image>\n",
          "\tdfy dir -l <dsk_image>\n",
          "\tdfy out -l <record_length> <dsk_image> <dfy_name> [<dest_file>]\n",
          "\tdfy out -p <dsk_image> <dfy_name> [<dest_file>]\n",
          "\tdfy out -x <dsk_image> <dfy_name> [<dest_file>]\n",
          "\tdfy out -d [--65c02] <dsk_image> <dfy_name> [<dest_file>]\n",
          "\tdfy out [-r] ",
          "\tdfy in [-r] ",
          "\tdfy del <dsk_image>",
          "\tdfy lock [-v] <dsk_image> <dfy_name>\n",
          "\tdfy unlock [-v] <dsk_image> <dfy_name>\n",
          "\tdfy ren <dsk_image> <old_name> <new_name>\n",
          "\tdfy check <dsk_image>\n",
          "\tdfy unpack <dsk_image> <folder>\n",
          "\tdfy pack [--format dsk|po|2mg|nib|woz|d13] <folder> <dsk_image>\n",
          "\tdfy in -f [-r] ",
          "\tdfy vol <dsk_image> [<n>]\n",
          "\tdfy sector <dsk_image> <track> <sector>\n",
          "\tdfy sector -r <dsk_image> <track> <sector> <dest_file|->\n",
          "\tdfy sector -w <dsk_image> <track> <sector> <source_file|->\n",
          "\tdfy-mkdisk ",
          "\tdfy-mkdisk [--format ...] [--sectors ...] --boot ",
          "\tdfy-mkdisk [--format ...] [--sectors ...] --from ",
          "man dfy"}) {
      EXPECT_NE(help.out.find(line), std::string::npos) << line;
    }
  }
  const RunResult version = run({"--version"});
  expect_run(version, 0, std::string("dfy ") + DFY_VERSION + "\n", "");
  EXPECT_TRUE(std::regex_match(version.out,
                               std::regex("dfy [0-9]+\\.[0-9]+\\.[0-9]+\n")))
      << version.out;
  // Every other word still gives the usage on standard error, after a
  // line that names it; an option-like word gets no guess.
  for (const std::string word :
       {"--HELP", "-help", "--helpme", "-H", "-v", "--version2", "-r"}) {
    expect_run(run({word, "missing.dsk"}), 25, "",
               "dfy: \"" + word + "\" is not a dfy command\n" + usage);
  }
  expect_run(run({"help", "missing.dsk"}), 25, "",
             "dfy: \"missing.dsk\" is not a dfy command\n" + usage);
}

}  // namespace
}  // namespace dfy::test
