// Running dfy in a child process: its arguments, standard input and
// limits set, its standard output, standard error and status collected.
#include "support/run_dfy.h"

#include <fcntl.h>
#include <pty.h>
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

void write_all(int fd, const std::string& data) {
  std::size_t written = 0;
  while (written < data.size()) {
    const ssize_t n = write(fd, data.data() + written, data.size() - written);
    if (n <= 0) throw std::runtime_error("cannot fill stdin");
    written += static_cast<std::size_t>(n);
  }
}

// A pseudo-terminal: the near end stays here, the far end becomes one of
// the program's streams.
struct Terminal {
  int near = -1;
  int far = -1;
};

Terminal open_terminal() {
  Terminal t;
  if (openpty(&t.near, &t.far, nullptr, nullptr, nullptr) != 0) {
    throw std::runtime_error("openpty failed");
  }
  return t;
}

// What the program left on a terminal's near end, without waiting.
std::string drain(int fd) {
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  return text;
}

}  // namespace

RunResult run_program(const char* binary, const std::filesystem::path& cwd,
                      const std::vector<std::string>& args,
                      const RunOptions& options) {
  int in_fd = -1;
  if (options.stdin_pipe) {
    // The data must fit the pipe: it is written before the program runs.
    if (options.stdin_data.size() > 32768) {
      throw std::runtime_error("stdin data too long for a pipe");
    }
    int ends[2];
    if (pipe(ends) != 0) throw std::runtime_error("pipe failed");
    write_all(ends[1], options.stdin_data);
    close(ends[1]);
    in_fd = ends[0];
  } else {
    in_fd = memory_file("stdin");
    write_all(in_fd, options.stdin_data);
    lseek(in_fd, 0, SEEK_SET);
  }
  const pid_t writer = options.endless_stdin.empty()
                           ? -1
                           : endless_writer(options.endless_stdin);
  Terminal in_terminal;
  Terminal out_terminal;
  if (options.stdin_terminal) in_terminal = open_terminal();
  if (options.stdout_terminal) out_terminal = open_terminal();
  int stdin_fd = writer >= 0 ? endless_read_end : in_fd;
  if (options.stdin_terminal) stdin_fd = in_terminal.far;
  int out_fd = -1;
  int out_pipe_write = -1;
  if (options.stdout_pipe) {
    int ends[2];
    if (pipe(ends) != 0) throw std::runtime_error("pipe failed");
    out_fd = ends[0];
    out_pipe_write = ends[1];
  } else {
    out_fd = memory_file("stdout");
  }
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
    int stdout_target = out_pipe_write >= 0 ? out_pipe_write : out_fd;
    if (options.stdout_terminal) stdout_target = out_terminal.far;
    if (!options.stdout_path.empty()) {
      const int flags = options.stdout_in_place ? O_RDWR | O_CREAT
                                                : O_WRONLY | O_CREAT | O_TRUNC;
      stdout_target = open(options.stdout_path.c_str(), flags, 0644);
      if (stdout_target < 0) _exit(126);
    }
    if (!options.stdin_path.empty()) {
      stdin_fd = open(options.stdin_path.c_str(), O_RDONLY);
      if (stdin_fd < 0) _exit(126);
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
  if (in_terminal.far >= 0) close(in_terminal.far);
  if (out_terminal.far >= 0) close(out_terminal.far);
  RunResult result;
  if (out_pipe_write >= 0) {
    // Read while the program writes, so that a full pipe cannot stop it.
    close(out_pipe_write);
    char buffer[65536];
    for (;;) {
      const ssize_t n = read(out_fd, buffer, sizeof buffer);
      if (n <= 0) break;
      result.out.append(buffer, static_cast<std::size_t>(n));
    }
    close(out_fd);
  }
  int wait_status = 0;
  waitpid(pid, &wait_status, 0);
  if (writer >= 0) {
    // The writer ends on its first write after the reader has gone.
    kill(writer, SIGPIPE);
    waitpid(writer, nullptr, 0);
  }
  if (out_pipe_write < 0) result.out = slurp(out_fd);
  if (out_terminal.near >= 0) result.out = drain(out_terminal.near);
  if (in_terminal.near >= 0) close(in_terminal.near);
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
