// The fixture of tests that run dfy: a temporary folder of its own, runs
// of dfy and dfy-mkdisk in it, and the checks of a run.
#include "support/dfy_test.h"

#include <stdlib.h>

namespace dfy::test {

DfyTest::DfyTest() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "dfy-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("mkdtemp failed");
  }
  dir = pattern;
}

DfyTest::~DfyTest() {
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
}

RunResult DfyTest::run(const std::vector<std::string>& args,
                       const RunOptions& options) {
  trace_.reset();
  trace_ = std::make_unique<::testing::ScopedTrace>(
      __FILE__, __LINE__, "in " + dir.string() + ": " + command_line(args));
  return run_program(dfy_binary, dir, args, options);
}

RunResult DfyTest::run_mkdisk(const std::vector<std::string>& args,
                              const RunOptions& options) {
  trace_.reset();
  trace_ = std::make_unique<::testing::ScopedTrace>(
      __FILE__, __LINE__,
      "in " + dir.string() + ": dfy-mkdisk" + command_line(args).substr(3));
  return run_program(mkdisk_binary, dir, args, options);
}

void expect_run(const RunResult& result, int status, const std::string& out,
                const std::string& err) {
  EXPECT_EQ(result.status, status);
  EXPECT_EQ(result.out, out);
  EXPECT_EQ(result.err, err);
}

Bytes sector_of(const Bytes& image, int track, int sector) {
  const auto begin =
      image.begin() + static_cast<std::ptrdiff_t>(sector_offset(track, sector));
  return Bytes(begin, begin + 256);
}

}  // namespace dfy::test
