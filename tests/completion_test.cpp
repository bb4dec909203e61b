// The bash completion script: registered for dfy, it completes command
// words, options, images by extension and the Apple names of the image
// typed already. Each case runs bash on the script, with the built dfy
// first on the PATH, and calls the completion as bash would.
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/dfy_test.h"

namespace dfy::test {
namespace {

using CompletionTest = DfyTest;

const std::string script = std::string(DFY_SOURCE_DIR) + "/completion/dfy";

bool have_bash() {
  return access("/bin/bash", X_OK) == 0;
}

// Runs a bash script in the test's folder after sourcing the completion.
RunResult bash(const std::filesystem::path& dir, const std::string& body) {
  const std::string text =
      "PATH='" + std::string(DFY_BINARY_DIR) + "':$PATH\n" + "source '" +
      script + "'\n" +
      "t() { COMP_WORDS=(\"$@\"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1));\n"
      "  _dfy; for w in \"${COMPREPLY[@]}\"; do printf '%s|' \"$w\"; done;\n"
      "  echo; }\n" +
      body;
  return run_program("/bin/bash", dir, {"-c", text});
}

TEST_F(CompletionTest, IsRegisteredForDfy) {
  if (!have_bash()) GTEST_SKIP() << "no bash";
  expect_run(bash(dir, "complete -p dfy\n"), 0,
             "complete -o filenames -F _dfy dfy\n", "");
}

TEST_F(CompletionTest, CompletesWordsOptionsImagesAndNames) {
  if (!have_bash()) GTEST_SKIP() << "no bash";
  TestImage image;
  image.add_file("README", 0x00, dos_text("X\n"));
  image.add_file("HELLO", 0x02, {0x01, 0x00});
  image.add_file("HELP ME", 0x00, dos_text("X\n"));
  save(image, "demo.dsk");
  save(image, "other.WOZ", &woz2_row);
  put("notes.txt", bytes_of("x"));
  std::filesystem::create_directory(path("sub"));
  struct Case {
    std::string words;  // the words typed, the last one being completed
    std::string offered;
  };
  const std::vector<Case> cases{
      {"dfy unl", "unlock|"},
      {"dfy unp", "unpack|"},
      {"dfy he", "help|"},
      {"dfy --v", "--version|"},
      {"dfy help o", "out|"},
      {"dfy in -", "-f|-r|--help|"},
      {"dfy del -", "-v|--help|"},
      {"dfy dir ''", "demo.dsk|other.WOZ|sub|"},
      {"dfy check o", "other.WOZ|"},
      {"dfy out -r ''", "demo.dsk|other.WOZ|sub|"},
      {"dfy out demo.dsk HE", "HELLO|HELP ME|"},
      {"dfy out -l 8 demo.dsk R", "README|"},
      {"dfy lock -v other.WOZ ''", "README|HELLO|HELP ME|"},
      {"dfy ren demo.dsk H", "HELLO|HELP ME|"},
      {"dfy in t demo.dsk R", "README|"},
      {"dfy in -f b demo.dsk R", "README|"},
      {"dfy in ''", "t|b|a|i|s|r|x|y|"},
      {"dfy in t ''", "demo.dsk|other.WOZ|sub|"},
      // Host files after the Apple name; no names of a missing image.
      {"dfy out demo.dsk README n", "notes.txt|"},
      {"dfy out missing.dsk ''", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words);
    const RunResult r = bash(dir, "t " + c.words + "\n");
    EXPECT_EQ(r.status, 0) << r.err;
    std::string offered = r.out;
    if (!offered.empty()) offered.pop_back();
    // Files come in the order the folder lists them.
    if (c.offered.find("demo.dsk") != std::string::npos ||
        c.offered.find("notes") != std::string::npos) {
      const auto sorted = [](const std::string& list) {
        std::vector<std::string> items;
        std::size_t start = 0;
        for (std::size_t bar;
             (bar = list.find('|', start)) != std::string::npos;
             start = bar + 1) {
          items.push_back(list.substr(start, bar - start));
        }
        std::sort(items.begin(), items.end());
        return items;
      };
      EXPECT_EQ(sorted(offered), sorted(c.offered));
    } else {
      EXPECT_EQ(offered, c.offered);
    }
  }
}

}  // namespace
}  // namespace dfy::test
