// Runs of dfy under strace, which makes a chosen system call fail or the
// process be killed at it: the tests of what a stopped run leaves behind.
#pragma once

#include <string>
#include <vector>

#include "support/dfy_test.h"

namespace dfy::test {

// The strace program on the PATH, or empty text when there is none.
std::string find_strace();

// A test that runs dfy under strace; skipped where there is no strace or
// tracing is forbidden (no ptrace in a sandbox).
class TracedTest : public DfyTest {
 protected:
  void SetUp() override;

  // dfy under strace with the given strace options. The leak checker of a
  // sanitized build cannot work under a tracer and is turned off.
  RunResult traced(std::vector<std::string> options,
                   const std::vector<std::string>& args);

  // How many times the run calls `call` when nothing fails.
  int count_calls(const std::string& call,
                  const std::vector<std::string>& args);

  std::string strace_;
};

}  // namespace dfy::test
