// Several images in one run. Each image is opened, checked and listed as a
// run of its own would; a failure on it comes back here through the exit
// hook, after fatal_exit has closed the image's streams and put the run
// context back into its fresh state, and the next image starts from there.
// Only one image is held at a time, so a run's memory is that of one
// image whatever the count.
#include "cli/image_collection.h"

#include <csetjmp>
#include <cstdio>

#include "cli/front_end.h"
#include "commands/commands.h"
#include "commands/output.h"
#include "core/fatal.h"
#include "core/run_context.h"

namespace dfy {
namespace {

// Where a failed image's fatal_exit comes back to. Nothing between the
// run of one image and fatal_exit holds anything that needs destroying,
// so jumping back over it leaves nothing behind.
std::jmp_buf image_failed;
constinit ExitStatus failed_status = ExitStatus::success;

[[noreturn]] void back_to_collection(ExitStatus code) {
  failed_status = code;
  std::longjmp(image_failed, 1);
}

// The run on one image: success, or the status it failed with.
ExitStatus run_one_image(const CommandRow& row, OptionSet given,
                         const char* name) {
  if (setjmp(image_failed) != 0) return failed_status;
  run_context = RunContext{};
  start_run_context();
  apply_options(given);
  run_on_image(row, name, "");
  run_context = RunContext{};
  return ExitStatus::success;
}

// Puts the failure handling of a single run back: the hook found at the
// start, messages to standard error.
void end_collection(ExitHook saved) {
  set_exit_hook(saved);
  set_failure_messages(FailureMessages::standard_error);
}

// Ends the run at once when what went to standard output did not reach it.
void refuse_failed_stdout(ExitHook saved) {
  if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return;
  end_collection(saved);
  refuse_failed_output(true, "stdout");
}

}  // namespace

ExitStatus run_over_images(const CommandRow& row, OptionSet given, int count,
                           char** names) {
  for (int i = 0; i < count; ++i) {
    // No image is named "" or like an option; such a word is a mistake.
    if (names[i][0] == '-' || names[i][0] == '\0') {
      fatal_exit(row.usage_status, usage_message(row));
    }
  }
  const FailureMessages messages = row.images == Images::as_lines
                                       ? FailureMessages::kept
                                       : FailureMessages::after_output;
  const ExitHook saved = set_exit_hook(back_to_collection);
  ExitStatus first_failure = ExitStatus::success;
  unsigned long with_problems = 0;
  for (int i = 0; i < count; ++i) {
    const char* name = names[i];
    if (row.images != Images::as_lines) {
      // The name line goes out before the image is opened, so that a
      // failed write of it is reported as itself.
      std::fputs(name, stdout);
      std::fputs(":\n", stdout);
      refuse_failed_stdout(saved);
    }
    set_failure_messages(messages);
    const ExitStatus status = run_one_image(row, given, name);
    if (status == ExitStatus::out_write_failed) {
      // The report for stdout is kept, or already on standard error.
      const bool kept = messages == FailureMessages::kept;
      end_collection(saved);
      fatal_exit(status, kept ? kept_failure_message() : "");
    }
    if (status != ExitStatus::success) ++with_problems;
    if (status != ExitStatus::success &&
        status != ExitStatus::check_found_problems) {
      if (first_failure == ExitStatus::success) first_failure = status;
      if (row.images == Images::as_lines) {
        print_dir_json_failure(name, status, kept_failure_message());
      }
    }
    refuse_failed_stdout(saved);
  }
  end_collection(saved);
  if (row.images == Images::checked) {
    print_check_summary(with_problems, static_cast<unsigned long>(count));
  }
  // Standard output is checked by the front end, as after a single run.
  if (first_failure != ExitStatus::success) return first_failure;
  if (with_problems != 0) return ExitStatus::check_found_problems;
  return ExitStatus::success;
}

}  // namespace dfy
