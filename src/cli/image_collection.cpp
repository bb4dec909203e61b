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
#include "container/container.h"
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

// What a run over several images keeps from one image to the next.
struct CollectionRun {
  const CommandRow* row;
  OptionSet given;
  FailureMessages messages;
  ExitHook saved;
  ExitStatus first_failure;
  unsigned long with_problems;
  unsigned long images;
};

// One image of the run: its name line, its run, and its failure.
void run_named_image(CollectionRun& run, const char* name) {
  const CommandRow& row = *run.row;
  ++run.images;
  if (row.images != Images::as_lines) {
    // The name line goes out before the image is opened, so that a
    // failed write of it is reported as itself.
    std::fputs(name, stdout);
    std::fputs(":\n", stdout);
    refuse_failed_stdout(run.saved);
  }
  set_failure_messages(run.messages);
  const ExitStatus status = run_one_image(row, run.given, name);
  if (status == ExitStatus::out_write_failed) {
    // The report for stdout is kept, or already on standard error.
    const bool kept = run.messages == FailureMessages::kept;
    end_collection(run.saved);
    fatal_exit(status, kept ? kept_failure_message() : "");
  }
  if (status != ExitStatus::success) ++run.with_problems;
  if (status != ExitStatus::success &&
      status != ExitStatus::check_found_problems) {
    if (run.first_failure == ExitStatus::success) run.first_failure = status;
    if (row.images == Images::as_lines) {
      print_dir_json_failure(name, status, kept_failure_message());
    }
  }
  refuse_failed_stdout(run.saved);
}

void run_member(const char* name, void* run) {
  run_named_image(*static_cast<CollectionRun*>(run), name);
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
  CollectionRun run{&row,
                    given,
                    row.images == Images::as_lines
                        ? FailureMessages::kept
                        : FailureMessages::after_output,
                    set_exit_hook(back_to_collection),
                    ExitStatus::success,
                    0,
                    0};
  const ExitHook saved = run.saved;
  for (int i = 0; i < count; ++i) {
    // An archive is a collection of its own: each image member in turn.
    if (names_an_archive(names[i])) {
      visit_archive_images(names[i], run_member, &run);
    } else {
      run_named_image(run, names[i]);
    }
  }
  const ExitStatus first_failure = run.first_failure;
  const unsigned long with_problems = run.with_problems;
  end_collection(saved);
  if (row.images == Images::checked) {
    print_check_summary(with_problems, run.images);
  }
  // Standard output is checked by the front end, as after a single run.
  if (first_failure != ExitStatus::success) return first_failure;
  if (with_problems != 0) return ExitStatus::check_found_problems;
  return ExitStatus::success;
}

}  // namespace dfy
