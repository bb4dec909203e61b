// Opening a host file without blocking, and the check of its kind.
#include "host/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>

#include "core/fatal.h"

namespace dfy {
namespace {

[[noreturn]] void refuse_kind(const char* name, const char* kind) {
  static std::array<char, PATH_MAX + 32> message;
  std::snprintf(message.data(), message.size(), "%s: %s\n", name, kind);
  fatal_exit(ExitStatus::image_open_failed, message.data());
}

constexpr const char* folder_kind = "Is a directory.";

// Closes the descriptor and returns -1 with the errno of the failure.
int give_up(int fd) {
  const int saved = errno;
  close(fd);
  errno = saved;
  return -1;
}

}  // namespace

int open_regular_file(const char* name, int flags, bool block_device_too) {
  const int fd = open(name, flags | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // A folder cannot be opened for writing at all.
    if (errno == EISDIR) refuse_kind(name, folder_kind);
    return -1;
  }
  struct stat status {};
  if (fstat(fd, &status) != 0) return give_up(fd);
  const bool taken =
      S_ISREG(status.st_mode) || (block_device_too && S_ISBLK(status.st_mode));
  if (!taken) {
    close(fd);
    refuse_kind(name,
                S_ISDIR(status.st_mode) ? folder_kind : "not a regular file.");
  }
  // F_SETFL takes the status flags alone (the access mode and the flags
  // of the open itself are kept), so the caller's flags are those to set.
  if (fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return give_up(fd);
  return fd;
}

}  // namespace dfy
