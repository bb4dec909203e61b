/*
 * Finds strace on the PATH and runs dfy under it, to test or count its system calls. SetUp stores
 * the program's path in strace_ and makes one trial run, skipping the test if either step fails.
 * traced needs that stored path, and count_calls goes through traced and then counts matching
 * lines in the trace file.
 */
#include "support/traced_run.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace dfy::test {

std::string find_strace() {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path != nullptr ? path : "");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    const std::string candidate = folder + "/strace";
    if (!folder.empty() && access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
  }
  return "";
}

void TracedTest::SetUp() {
  strace_ = find_strace();
  if (strace_.empty()) GTEST_SKIP() << "strace is not installed";
  const RunResult probe = traced({"-o", "/dev/null"}, {"--version"});
  if (probe.status != 0) {
    GTEST_SKIP() << "strace cannot trace here: " << probe.err;
  }
}

RunResult TracedTest::traced(std::vector<std::string> options,
                             const std::vector<std::string>& args) {
  options.insert(options.end(),
                 {"-E", "ASAN_OPTIONS=detect_leaks=0", dfy_binary});
  options.insert(options.end(), args.begin(), args.end());
  return run_program(strace_.c_str(), dir, options);
}

int TracedTest::count_calls(const std::string& call,
                            const std::vector<std::string>& args) {
  const RunResult clean =
      traced({"-f", "-o", "calls.txt", "-e", "trace=" + call}, args);
  EXPECT_EQ(clean.status, 0) << clean.err;
  std::ifstream trace(path("calls.txt"));
  int count = 0;
  std::string line;
  while (std::getline(trace, line)) {
    // A call split in the trace by another process shows as "write(... <unfinished ...>" and later
    // "<... write resumed>"; only the first has the name right before the parenthesis, so it
    // counts once.
    if (line.find(call + "(") != std::string::npos) ++count;
  }
  std::remove(path("calls.txt").c_str());
  return count;
}

}  // namespace dfy::test
