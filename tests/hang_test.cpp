// Runs that must end whatever the input: sources that never end. Each
// run has a generous time limit, so a run that would hang fails the test
// instead of stopping the suite.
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

}  // namespace
}  // namespace dfy::test
