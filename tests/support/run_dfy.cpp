// Running dfy in a child process: its arguments, standard input and
// limits set, its standard output, standard error and status collected.
#include "support/run_dfy.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <stdexcept>

#if !defined(DFY_BINARY) || !defined(DFY_MKDISK_BINARY)
#error "DFY_BINARY and DFY_MKDISK_BINARY must name the built programs"
#endif

namespace dfy::test {

const char* const dfy_binary = DFY_BINARY;
const char* const mkdisk_binary = DFY_MKDISK_BINARY;

namespace {

int memory_file(const char* name) {
  const int fd = memfd_create(name, 0);
  if (fd < 0) throw std::runtime_error("memfd_create failed");
  return fd;
}

std::string slurp(int fd) {
  std::string text;
  lseek(fd, 0, SEEK_SET);
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  return text;
}

// The read end of the pipe of an endless standard input, for the run
// being started.
int endless_read_end = -1;

// Starts a process that writes `text` into a new pipe until its reader
// is gone; the pipe's read end goes into endless_read_end.
pid_t endless_writer(const std::string& text) {
  int ends[2];
  if (pipe(ends) != 0) throw std::runtime_error("pipe failed");
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    signal(SIGPIPE, SIG_DFL);
    close(ends[0]);
    // Whole copies of the text, 64 KiB or more at a time.
    std::string chunk;
    while (chunk.size() < 65536)
      chunk += text;
    for (;;) {
      std::size_t done = 0;
      while (done < chunk.size()) {
        const ssize_t n =
            write(ends[1], chunk.data() + done, chunk.size() - done);
        if (n <= 0) _exit(0);
        done += static_cast<std::size_t>(n);
      }
    }
  }
  close(ends[1]);
  endless_read_end = ends[0];
  return pid;
}

}  // namespace

RunResult run_program(const char* binary, const std::filesystem::path& cwd,
                      const std::vector<std::string>& args,
                      const RunOptions& options) {
  const int in_fd = memory_file("stdin");
  std::size_t written = 0;
  while (written < options.stdin_data.size()) {
    const ssize_t n = write(in_fd, options.stdin_data.data() + written,
                            options.stdin_data.size() - written);
    if (n <= 0) throw std::runtime_error("cannot fill stdin");
    written += static_cast<std::size_t>(n);
  }
  lseek(in_fd, 0, SEEK_SET);
  const pid_t writer = options.endless_stdin.empty()
                           ? -1
                           : endless_writer(options.endless_stdin);
  const int stdin_fd = writer >= 0 ? endless_read_end : in_fd;
  const int out_fd = memory_file("stdout");
  const int err_fd = memory_file("stderr");

  std::vector<std::string> argv_text{binary};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argv_text)
    argv.push_back(a.data());
  argv.push_back(nullptr);

  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    int stdout_target = out_fd;
    if (!options.stdout_path.empty()) {
      const int flags = options.stdout_in_place ? O_RDWR | O_CREAT
                                                : O_WRONLY | O_CREAT | O_TRUNC;
      stdout_target = open(options.stdout_path.c_str(), flags, 0644);
      if (stdout_target < 0) _exit(126);
    }
    dup2(stdin_fd, 0);
    dup2(stdout_target, 1);
    dup2(err_fd, 2);
    if (chdir(cwd.c_str()) != 0) _exit(126);
    if (options.file_size_limit >= 0) {
      const rlimit limit{static_cast<rlim_t>(options.file_size_limit),
                         static_cast<rlim_t>(options.file_size_limit)};
      setrlimit(RLIMIT_FSIZE, &limit);
      // Writes past the limit then fail with EFBIG instead of a signal.
      signal(SIGXFSZ, SIG_IGN);
    }
    if (options.timeout_seconds != 0) alarm(options.timeout_seconds);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(in_fd);
  if (writer >= 0) close(endless_read_end);
  int wait_status = 0;
  waitpid(pid, &wait_status, 0);
  if (writer >= 0) {
    // The writer ends on its first write after the reader has gone.
    kill(writer, SIGPIPE);
    waitpid(writer, nullptr, 0);
  }
  RunResult result;
  result.out = slurp(out_fd);
  result.err = slurp(err_fd);
  result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status)
                                         : 128 + WTERMSIG(wait_status);
  return result;
}

std::string command_line(const std::vector<std::string>& args) {
  std::string line = "dfy";
  for (const std::string& a : args)
    line += " '" + a + "'";
  return line;
}

}  // namespace dfy::test
