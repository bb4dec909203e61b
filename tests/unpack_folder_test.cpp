// unpack fills its folder under a work name and renames it when whole: a
// run killed at any write, or just before the rename, leaves no folder
// under the target's name, or the complete one.
#include <filesystem>
#include <map>
#include <string>

#include "support/traced_run.h"

namespace dfy::test {
namespace {

namespace fs = std::filesystem;

// Every file under `folder`, by its path from there.
std::map<std::string, Bytes> tree_of(const fs::path& folder) {
  std::map<std::string, Bytes> tree;
  for (const auto& item : fs::recursive_directory_iterator(folder)) {
    if (item.is_regular_file()) {
      tree[fs::relative(item.path(), folder).string()] = read_file(item.path());
    }
  }
  return tree;
}

TestImage three_file_disk() {
  TestImage image;
  image.add_file("NOTES", 0x00, dos_text("FIRST LINE\nSECOND\n"));
  image.add_file("CODE", 0x04, binary_content(0x0300, Bytes(700, 0xA9)));
  image.add_file("DATA", 0x04, binary_content(0x2000, Bytes(3000, 0x11)));
  return image;
}

using UnpackFolderTest = TracedTest;

TEST_F(UnpackFolderTest, AKilledRunLeavesNoTargetOrTheWholeFolder) {
  save(three_file_disk());
  expect_run(run({"unpack", "disk.dsk", "whole"}), 0, "", "");
  const std::map<std::string, Bytes> whole = tree_of(path("whole"));
  ASSERT_EQ(whole.size(), 4u);  // three files and disk.json

  const std::vector<std::string> args = {"unpack", "disk.dsk", "out"};
  const int writes = count_calls("write", args);
  fs::remove_all(path("out"));
  ASSERT_GT(writes, 3);
  // A kill at each write, and at the rename that ends the run.
  for (int n = 1; n <= writes + 1; ++n) {
    SCOPED_TRACE("killed at call " + std::to_string(n));
    const std::string inject =
        n <= writes ? "inject=write:signal=KILL:when=" + std::to_string(n)
                    : "inject=rename,renameat,renameat2:signal=KILL";
    const RunResult killed =
        traced({"-f", "-o", "/dev/null", "-e",
                n <= writes ? "trace=write" : "trace=rename,renameat,renameat2",
                "-e", inject},
               args);
    EXPECT_NE(killed.status, 0);
    EXPECT_FALSE(fs::exists(path("out")));
    // What is left is a work folder under a dot name, which a new run
    // passes by.
    expect_run(run(args), 0, "", "");
    EXPECT_EQ(tree_of(path("out")), whole);
    fs::remove_all(path("out"));
  }
}

TEST_F(UnpackFolderTest, AFailedRunRemovesItsWorkFolder) {
  save(three_file_disk());
  RunOptions limited;
  limited.file_size_limit = 1024;
  const RunResult result = run({"unpack", "disk.dsk", "out"}, limited);
  EXPECT_EQ(result.status, 28);
  EXPECT_EQ(result.err, "out/DATA.bin: File too large\n");
  std::vector<std::string> left;
  for (const auto& item : fs::directory_iterator(dir)) {
    left.push_back(item.path().filename().string());
  }
  EXPECT_EQ(left, std::vector<std::string>{"disk.dsk"});
}

}  // namespace
}  // namespace dfy::test
