// The folder's files and the work file of pack.
#include "folder/pack_work.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "commands/output.h"
#include "core/fatal.h"
#include "core/run_context.h"
#include "host/regular_file.h"

namespace dfy {
namespace {

// Room for a folder's name and the longest path a manifest names in it.
constexpr std::size_t path_capacity = 4096 + 1024;
// The longest path inside the folder that check_pack_folder_name reserves room for.
constexpr std::size_t longest_relative = 1000;
// One shared buffer: each pack_source_path call overwrites it, and after open_folder_file
// run_context.host_name points into it.
constinit std::array<char, path_capacity> host_path{};
constinit std::array<char, path_capacity> work_path{};

// The run's cleanup takes no argument, so the path has to be found in static storage.
void remove_work_file() {
  std::remove(work_path.data());
}

}  // namespace

void check_pack_folder_name() {
  // The 2 covers the slash and the terminating NUL: with 5120 bytes of room, a folder name of up
  // to 4118 bytes passes.
  if (std::strlen(run_context.folder_name) + longest_relative + 2 >
      host_path.size()) {
    errno = ENAMETOOLONG;
    report_file_error(run_context.folder_name);
    fatal_exit(ExitStatus::in_read_failed, "");
  }
}

const char* pack_source_path(const char* relative) {
  const int made = std::snprintf(host_path.data(), host_path.size(), "%s/%s",
                                 run_context.folder_name, relative);
  // snprintf returns the length it wanted without the NUL, so a result equal to the buffer's size
  // already means a cut path.
  if (made < 0 || static_cast<std::size_t>(made) >= host_path.size()) {
    errno = ENAMETOOLONG;
    report_file_error(run_context.folder_name);
    fatal_exit(ExitStatus::in_read_failed, "");
  }
  return host_path.data();
}

const char* folder_file_problem(const char* relative, off_t& size) {
  struct stat status {};
  if (lstat(pack_source_path(relative), &status) != 0) {
    // Only a missing file is left for the caller to word; any other failure of lstat ends the run
    // here.
    if (errno != ENOENT) {
      report_file_error(host_path.data());
      fatal_exit(ExitStatus::in_read_failed, "");
    }
    return "is missing";
  }
  if (S_ISLNK(status.st_mode)) return "is a symbolic link";
  if (!S_ISREG(status.st_mode)) return "is not a regular file";
  size = status.st_size;
  return nullptr;
}

void open_folder_file(const char* relative, const char* mode) {
  run_context.host_name = pack_source_path(relative);
  // O_NOFOLLOW makes the open itself refuse a link as the last part of the path, whatever an
  // earlier folder_file_problem call found.
  const int fd =
      open_regular_file(run_context.host_name, O_RDONLY | O_NOFOLLOW, false);
  if (fd >= 0) run_context.input = fdopen(fd, mode);
  if (fd < 0 || run_context.input == nullptr) {
    // When fdopen fails, the descriptor still belongs to this function.
    if (fd >= 0) close(fd);
    report_file_error(run_context.host_name);
    fatal_exit(ExitStatus::in_read_failed, "");
  }
}

[[noreturn]] void image_failed(const char* name) {
  report_file_error(name);
  fatal_exit(ExitStatus::image_write_failed, "");
}

std::FILE* create_work_file(const char* target) {
  return create_work_file_ending(target, "");
}

std::FILE* create_work_file_ending(const char* target, const char* ending) {
  const char* slash = std::strrchr(target, '/');
  // The slash is counted in: "out/disk.po" gives 4 and the base "disk.po", so process 1234 first
  // tries "out/.disk.po.1234-0.tmp". Without a slash the length is 0 and "%.*s" prints nothing.
  const int folder_length =
      slash == nullptr ? 0 : static_cast<int>(slash - target + 1);
  const char* base = target + folder_length;
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    const int length =
        std::snprintf(work_path.data(), work_path.size(),
                      "%.*s.%s.%ld-%u.tmp%s", folder_length, target, base,
                      static_cast<long>(getpid()), attempt, ending);
    if (length < 0 || static_cast<std::size_t>(length) >= work_path.size()) {
      errno = ENAMETOOLONG;
      image_failed(target);
    }
    // The "x" makes creation fail with EEXIST when the name is taken, which moves the loop to the
    // next number.
    std::FILE* file = std::fopen(work_path.data(), "wbx");
    if (file != nullptr) {
      // Set only once the file is ours, so the cleanup cannot remove a file that already had the
      // name.
      run_context.cleanup = remove_work_file;
      return file;
    }
    if (errno != EEXIST) image_failed(target);
  }
  image_failed(target);
}

const char* work_file_path() {
  return work_path.data();
}

void rename_onto_target(const char* target) {
  int renamed =
      renameat2(AT_FDCWD, work_path.data(), AT_FDCWD, target, RENAME_NOREPLACE);
  if (renamed != 0 && errno == EINVAL) {
    // A file system without that rename: a new link fails just as well
    // when the target exists.
    renamed = link(work_path.data(), target);
    // After the link both names lead to the same file, so dropping the work name completes the
    // rename.
    if (renamed == 0) std::remove(work_path.data());
  }
  if (renamed == 0) {
    run_context.cleanup = nullptr;
    return;
  }
  // Both the rename and the link report an existing target this way.
  if (errno == EEXIST) {
    std::fprintf(stderr, "%s: already exists.\n", target);
    fatal_exit(ExitStatus::destination_exists, "");
  }
  image_failed(target);
}

}  // namespace dfy
