// fatal_exit: the only failure path of a run.
#include "core/fatal.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "core/run_context.h"

namespace dfy {
namespace {

constinit ExitHook exit_hook = nullptr;

}  // namespace

void fatal_exit(ExitStatus code, const char* message) {
  std::fprintf(stderr, "%s", message);
  // What a command already wrote stays written: closing flushes it.
  close_stream(run_context.image);
  close_stream(run_context.input);
  close_stream(run_context.output);
  run_context = RunContext{};
  if (exit_hook != nullptr) {
    exit_hook(code);
    std::abort();  // a hook that returns breaks its contract
  }
  std::exit(static_cast<int>(code));
}

void set_exit_hook(ExitHook hook) {
  exit_hook = hook;
}

void report_file_error(const char* name) {
  // A stream error flag can outlive the errno of the call that set it.
  if (errno == 0) errno = EIO;
  std::perror(name);
}

}  // namespace dfy
