// The shipped sample disk: its script rebuilds it byte for byte, and the
// README's worked session gives, command by command, what it shows.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/dfy_test.h"
#include "support/png_pixels.h"

namespace dfy::test {
namespace {

const std::filesystem::path source_dir = DFY_SOURCE_DIR;

using SampleTest = DfyTest;

TEST_F(SampleTest, ScriptRebuildsTheShippedDisk) {
  const RunResult r =
      run_program("/bin/bash", dir,
                  {(source_dir / "samples/make-demo.sh").string(),
                   DFY_BINARY_DIR, "demo.dsk"});
  expect_run(r, 0, "", "");
  EXPECT_EQ(file("demo.dsk"), read_file(source_dir / "samples/demo.dsk"));
}

struct SessionStep {
  std::vector<std::string> args;  // after "dfy"
  std::string shown;              // the lines below the command
};

// The ```console blocks of the README: "$ dfy ..." lines and what follows
// each of them up to the next command.
std::vector<SessionStep> readme_session() {
  std::ifstream readme(source_dir / "README.md");
  std::vector<SessionStep> steps;
  std::string line;
  bool in_console = false;
  while (std::getline(readme, line)) {
    if (!in_console) {
      in_console = line == "```console";
      continue;
    }
    if (line == "```") {
      in_console = false;
    } else if (line.rfind("$ dfy ", 0) == 0) {
      std::istringstream words(line.substr(6));
      SessionStep step;
      for (std::string word; words >> word;)
        step.args.push_back(word);
      steps.push_back(step);
    } else if (!steps.empty()) {
      steps.back().shown += line + "\n";
    }
  }
  return steps;
}

TEST_F(SampleTest, ReadmeSessionShowsWhatDfyPrints) {
  std::filesystem::copy_file(source_dir / "samples/demo.dsk", path("demo.dsk"));
  std::filesystem::create_directories(path("samples/src"));
  std::filesystem::copy_file(source_dir / "samples/src/readme.txt",
                             path("samples/src/readme.txt"));
  const std::vector<SessionStep> steps = readme_session();
  ASSERT_GE(steps.size(), 10u);
  for (const SessionStep& step : steps) {
    const RunResult r = run(step.args);
    EXPECT_EQ(r.out + r.err, step.shown);
    EXPECT_EQ(r.status == 0, r.err.empty());
  }
  EXPECT_EQ(file("beep.bin"), (Bytes{0xA9, 0x87, 0x20, 0xED, 0xFD, 0x60}));
  EXPECT_EQ(file("shapes.bin").size(), 256u);
  // The README shows the shipped picture: the same pixels as the session's.
  const RgbPicture made = read_png(file("picture.png"));
  const RgbPicture shipped =
      read_png(read_file(source_dir / "samples/picture.png"));
  EXPECT_EQ(made.error, "");
  EXPECT_EQ(made.width, 280u);
  EXPECT_EQ(made.height, 192u);
  EXPECT_EQ(made.rgb, shipped.rgb);
  // After the import and the delete, only the deleted entry's first byte
  // and nothing in the map differ from the shipped disk.
  Bytes expected = read_file(source_dir / "samples/demo.dsk");
  const Bytes now = file("demo.dsk");
  const std::size_t notes_entry = sector_offset(17, 15) + 11 + 6 * 35;
  EXPECT_EQ(now[notes_entry], 0xFF);
  EXPECT_EQ(sector_of(now, 17, 0), sector_of(expected, 17, 0));
}

}  // namespace
}  // namespace dfy::test
