// fatal_exit: the message as it is, the streams closed and flushed, and a
// run context left as a fresh run finds it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/fatal.h"
#include "core/run_context.h"

namespace dfy {
namespace {

// Carries the status out of fatal_exit as an exception, so the test can go on in the same process
// and look at run_context afterwards.
struct Exited {
  ExitStatus code;
};

[[noreturn]] void throw_exit(ExitStatus code) {
  throw Exited{code};
}

// EXPECT_EXIT runs the call in a child process and matches its stderr. The percent signs would
// come out changed if the message were used as a printf format.
TEST(FatalExitTest, PrintsTheMessageVerbatimAndExitsWithTheStatus) {
  EXPECT_EXIT(fatal_exit(ExitStatus::disk_full, "100% %s %d\n"),
              ::testing::ExitedWithCode(3), "^100% %s %d\n$");
}

TEST(FatalExitTest, ClosesTheStreamsAndResetsTheRunContext) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path();
  const std::filesystem::path out_path = dir / "dfy-fatal-test-out";
  run_context = RunContext{};
  run_context.image = std::tmpfile();
  run_context.input = std::tmpfile();
  run_context.output = std::fopen(out_path.c_str(), "w");
  ASSERT_NE(run_context.output, nullptr);
  // Short enough to sit in the stdio buffer; the test never flushes or closes it, so finding it in
  // the file later shows that fatal_exit did.
  std::fputs("written before the failure", run_context.output);
  // Values unlike a fresh RunContext's, so that a missed reset shows.
  run_context.raw = 1;
  run_context.entry_pos = 1234;
  run_context.target_name.fill('X');

  set_exit_hook(throw_exit);
  try {
    fatal_exit(ExitStatus::out_corrupted_list, "");
    ADD_FAILURE() << "fatal_exit returned";
  } catch (const Exited& e) {
    EXPECT_EQ(e.code, ExitStatus::out_corrupted_list);
  }
  // The hook outlasts the test body unless cleared, and a later fatal_exit would throw with no
  // handler.
  set_exit_hook(nullptr);

  EXPECT_EQ(run_context.image, nullptr);
  EXPECT_EQ(run_context.input, nullptr);
  EXPECT_EQ(run_context.output, nullptr);
  EXPECT_EQ(run_context.raw, 0);
  EXPECT_EQ(run_context.entry_pos, 0u);
  EXPECT_EQ(run_context.target_name[0], 0);
  std::ifstream written(out_path);
  std::string text;
  std::getline(written, text);
  EXPECT_EQ(text, "written before the failure");
  std::filesystem::remove(out_path);
}

}  // namespace
}  // namespace dfy
