// Runs that must end whatever the input: sources that never end, and
// named pipes given where a file that holds bytes must be. Each run has a
// generous time limit, so a run that would hang fails the test instead of
// stopping the suite.
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/dfy_test.h"

namespace dfy::test {
namespace {

using HangTest = DfyTest;

RunOptions endless(const std::string& text) {
  RunOptions options;
  options.endless_stdin = text;
  options.timeout_seconds = hang_timeout_seconds;
  return options;
}

RunOptions limited() {
  RunOptions options;
  options.timeout_seconds = hang_timeout_seconds;
  return options;
}

TEST_F(HangTest, ListingsFromEndlessSourcesEndWithStatus33) {
  struct Case {
    std::string type;
    std::string source;   // a file to read, or "" for the endless stdin
    std::string endless;  // what the endless stdin repeats
  };
  // An endless line stops at its 65,536th character, blank or not. Lines
  // that replace line 10 again and again, delete it or are blank never
  // grow the program: the source stops at the line that takes it past
  // 4,194,304 bytes.
  const std::vector<Case> cases{
      {"a", "/dev/zero", ""},  {"i", "/dev/zero", ""}, {"a", "", "10 PRINT\n"},
      {"i", "", "10 PRINT\n"}, {"a", "", "10\n"},      {"i", "", "10\n"},
      {"a", "", "\n"},         {"i", "", "  \r\n"},    {"a", "", " "},
      {"i", "", "10 REM "},
  };
  constexpr std::size_t longest_listing = 4194304;
  TestImage image;
  image.add_file("OLD", 0x00, dos_text("OLD\n"));
  save(image, "z.dsk");
  for (const Case& c : cases) {
    const bool one_line = c.source == "/dev/zero" || !c.endless.ends_with('\n');
    const std::string err =
        one_line ? (c.source.empty() ? "stdin" : c.source) +
                       ":1: line longer than 65535 characters\n"
                 : "stdin:" +
                       std::to_string(longest_listing / c.endless.size() + 1) +
                       ": listing longer than 4194304 bytes\n";
    SCOPED_TRACE(
        "in " + c.type + " from " +
        (c.source.empty() ? "endless \"" + c.endless + "\"" : c.source));
    std::vector<std::string> args{"in", c.type, "z.dsk", "ZA"};
    if (!c.source.empty()) args.push_back(c.source);
    expect_run(run(args, c.source.empty() ? endless(c.endless) : limited()), 33,
               "", err);
    EXPECT_EQ(file("z.dsk"), image.bytes);
  }
}

TEST_F(HangTest, ListingsUpToTheLongestAreStored) {
  // 4,194,304 bytes of lines replacing line 10 store the last one; the
  // last line's line end is one byte too many.
  const std::string line = "10 PRINT\n";
  std::string listing;
  for (std::size_t i = 0; i < 4194304 / line.size(); ++i)
    listing += line;
  listing += "20 END";
  listing.resize(4194304, ' ');
  for (const char* type : {"a", "i"}) {
    SCOPED_TRACE(type);
    save(TestImage(), "z.dsk");
    expect_run(run({"in", type, "z.dsk", "ZA"}, with_stdin(listing)), 0, "",
               "");
    expect_run(run({"in", type, "z.dsk", "ZB"}, with_stdin(listing + "\n1\n")),
               33, "", "stdin:466034: listing longer than 4194304 bytes\n");
  }
}

// A named pipe with no writer blocks a plain open() for reading forever;
// one opened for reading and writing would give a run's output back to
// it. As image, master, source or manifest it is refused at once, before
// anything is read or written.
class FifoTest : public DfyTest {
 protected:
  FifoTest() {
    TestImage image;
    image.add_file("HELLO", 0x00, dos_text("HELLO\n"));
    save(image, "demo.dsk");
    put("src.txt", bytes_of("NEW\n"));
    if (mkfifo(path("p").c_str(), 0644) != 0) ADD_FAILURE() << "mkfifo";
  }

  RunResult run_limited(const std::vector<std::string>& args) {
    return run(args, limited());
  }
};

TEST_F(FifoTest, APipeAsImageIsRefusedByEveryCommand) {
  const std::vector<std::vector<std::string>> commands{
      {"dir", "p"},
      {"dir", "-j", "p"},
      {"dir", "-l", "p"},
      {"check", "p"},
      {"out", "p", "HELLO"},
      {"out", "-r", "p", "HELLO", "x.raw"},
      {"out", "-l", "10", "p", "HELLO"},
      {"out", "-p", "p", "HELLO", "x.png"},
      {"out", "-x", "p", "HELLO"},
      {"out", "-d", "p", "HELLO"},
      {"in", "t", "p", "NEW", "src.txt"},
      {"in", "-f", "t", "p", "NEW", "src.txt"},
      {"del", "p", "HELLO"},
      {"lock", "p", "HELLO"},
      {"unlock", "p", "HELLO"},
      {"ren", "p", "HELLO", "BYE"},
      {"vol", "p"},
      {"vol", "p", "7"},
      {"unpack", "p", "folder"},
      {"sector", "p", "17", "0"},
      {"sector", "-r", "p", "17", "0", "x.raw"},
      {"sector", "-w", "p", "17", "0", "src.txt"},
  };
  for (const std::vector<std::string>& args : commands) {
    expect_run(run_limited(args), 26, "", "p: not a regular file.\n");
  }
  EXPECT_FALSE(std::filesystem::exists(path("x.raw")));
  EXPECT_FALSE(std::filesystem::exists(path("x.png")));
  EXPECT_FALSE(std::filesystem::exists(path("folder")));
  // dfy-mkdisk's master and source.
  for (const char* option : {"--boot", "--from"}) {
    expect_run(run_mkdisk({option, "p", "new.dsk"}, limited()), 26, "",
               "p: not a regular file.\n");
    EXPECT_FALSE(std::filesystem::exists(path("new.dsk")));
  }
}

TEST_F(FifoTest, APipeAmongSeveralImagesGetsItsErrorAndTheRunGoesOn) {
  const std::string listing = run({"dir", "demo.dsk"}).out;
  const std::string long_listing = run({"dir", "-l", "demo.dsk"}).out;
  const std::string json = run({"dir", "-j", "demo.dsk"}).out;
  ASSERT_NE(listing, "");
  const std::vector<std::string> images{"demo.dsk", "p", "demo.dsk"};
  const std::string err = "p: not a regular file.\n";
  struct Case {
    std::vector<std::string> words;
    std::string out;
    std::string err;
  };
  const std::vector<Case> cases{
      {{"dir"}, "demo.dsk:\n" + listing + "p:\ndemo.dsk:\n" + listing, err},
      {{"dir", "-l"},
       "demo.dsk:\n" + long_listing + "p:\ndemo.dsk:\n" + long_listing,
       err},
      {{"dir", "-j"},
       json +
           R"({"image":"p","error":{"status":26,)"
           R"("message":"p: not a regular file."}})"
           "\n" +
           json,
       ""},
      {{"check"},
       "demo.dsk:\nNo problems found.\np:\ndemo.dsk:\nNo problems found.\n"
       "1 of 3 images have problems.\n",
       err},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.words;
    args.insert(args.end(), images.begin(), images.end());
    expect_run(run_limited(args), 26, c.out, c.err);
  }
}

TEST_F(FifoTest, APipeInAFolderIsRefusedByPack) {
  std::filesystem::create_directory(path("src"));
  put("src/a.txt", bytes_of("A\n"));
  // The manifest itself.
  if (mkfifo(path("src/disk.json").c_str(), 0644) != 0) ADD_FAILURE();
  expect_run(run_limited({"pack", "src", "new.dsk"}), 26, "",
             "src/disk.json: not a regular file.\n");
  EXPECT_FALSE(std::filesystem::exists(path("new.dsk")));
  // A file or the boot tracks it names.
  std::filesystem::remove(path("src/disk.json"));
  if (mkfifo(path("src/f").c_str(), 0644) != 0) ADD_FAILURE();
  put("src/disk.json",
      bytes_of(R"({"files": [{"name": "A", "type": "T", "file": "f"}]})"));
  expect_run(run_limited({"pack", "src", "new.dsk"}), 41, "",
             "src/disk.json: file 1 (\"A\"): file \"f\" is not a regular "
             "file\n");
  put("src/disk.json", bytes_of(R"({"boot": "f", "files": []})"));
  expect_run(run_limited({"pack", "src", "new.dsk"}), 41, "",
             "src/disk.json: boot file \"f\" is not a regular file\n");
  EXPECT_FALSE(std::filesystem::exists(path("new.dsk")));
}

}  // namespace
}  // namespace dfy::test
