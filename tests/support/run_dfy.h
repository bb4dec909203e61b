// Runs the built dfy as its users do: a separate process in a folder of
// the test's own, with given arguments and standard input.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace dfy::test {

struct RunResult {
  std::string out;
  std::string err;
  int status;  // exit status, or 128 + signal number
};

struct RunOptions {
  std::string stdin_data;
  // Standard input is this file, opened for reading (`< file`), when not
  // empty; stdin_data is then not used.
  std::string stdin_path;
  // Standard output goes to this file instead of being captured.
  std::string stdout_path;
  // stdout_path is opened for reading and writing and not truncated, as
  // the shell's `1<>file` opens it.
  bool stdout_in_place = false;
  // Largest file offset the process may write (RLIMIT_FSIZE); -1 for none.
  long file_size_limit = -1;
  // When not empty, standard input is a pipe that this text is written to
  // over and over, as long as the process reads it (`yes` in a shell);
  // stdin_data is then not used.
  std::string endless_stdin;
  // Seconds after which the process is killed with SIGALRM (status 142),
  // for runs that must not hang; 0 for no limit.
  unsigned timeout_seconds = 0;
  // Standard input is a pipe that holds stdin_data, not a file.
  bool stdin_pipe = false;
  // Standard output is a pipe, read as the program writes it.
  bool stdout_pipe = false;
  // Standard input or output is a terminal (a pseudo-terminal's far end);
  // what the program writes to it comes back in `out`.
  bool stdin_terminal = false;
  bool stdout_terminal = false;
};

// A generous limit for a run that would hang if a source were read on to
// its end or a file opened that never opens: one that ends at all ends
// within a second.
inline constexpr unsigned hang_timeout_seconds = 60;
inline constexpr int status_timed_out = 128 + 14;

inline RunOptions with_stdin(std::string data) {
  RunOptions options;
  options.stdin_data = std::move(data);
  return options;
}

// Runs a program of the build (dfy_binary or mkdisk_binary).
RunResult run_program(const char* binary, const std::filesystem::path& cwd,
                      const std::vector<std::string>& args,
                      const RunOptions& options = {});

extern const char* const dfy_binary;
extern const char* const mkdisk_binary;

// The command line of a run, for failure messages.
std::string command_line(const std::vector<std::string>& args);

}  // namespace dfy::test
