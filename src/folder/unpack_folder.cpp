// The work folder of unpack and its rename onto the target.
#include "folder/unpack_folder.h"

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "commands/host_names.h"
#include "commands/output.h"
#include "core/fatal.h"
#include "core/json_text.h"
#include "core/run_context.h"

namespace dfy {
namespace {

constexpr std::size_t path_capacity = 4096 + 1024;
constinit std::array<char, path_capacity> work_folder{};
constinit std::array<char, path_capacity> host_path{};
constinit std::array<char, path_capacity> shown_path{};
constinit std::FILE* manifest = nullptr;
constinit std::array<char, path_capacity> manifest_path{};

[[noreturn]] void folder_failed(const char* name) {
  report_file_error(name);
  fatal_exit(ExitStatus::out_write_failed, "");
}

[[noreturn]] void refuse_existing(const char* target) {
  std::fprintf(stderr, "%s: already exists.\n", target);
  fatal_exit(ExitStatus::destination_exists, "");
}

int remove_one(const char* path, const struct stat*, int, struct FTW*) {
  std::remove(path);
  return 0;
}

// Everything in the work folder is this run's own: the folder was made
// new, under a name no other run takes, and links in it are removed, not
// followed.
void remove_work_folder() {
  nftw(work_folder.data(), remove_one, 16, FTW_DEPTH | FTW_PHYS);
}

}  // namespace

void begin_unpack_folder() {
  const char* target = run_context.folder_name;
  struct stat existing {};
  if (lstat(target, &existing) == 0) refuse_existing(target);
  // The work folder's name: the target's last name after a dot, in the
  // target's parent, the target's own trailing slashes aside.
  std::size_t length = std::strlen(target);
  while (length > 1 && target[length - 1] == '/')
    --length;
  std::size_t base = length;
  while (base > 0 && target[base - 1] != '/')
    --base;
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    const int made = std::snprintf(
        work_folder.data(), work_folder.size(), "%.*s.%.*s.%ld-%u.tmp",
        static_cast<int>(base), target, static_cast<int>(length - base),
        target + base, static_cast<long>(getpid()), attempt);
    // Every path inside it must fit the path buffer as well.
    if (made < 0 || static_cast<std::size_t>(made) + 1024 > path_capacity) {
      errno = ENAMETOOLONG;
      folder_failed(target);
    }
    if (mkdir(work_folder.data(), 0777) == 0) {
      run_context.cleanup = remove_work_folder;
      return;
    }
    if (errno != EEXIST) folder_failed(target);
  }
  folder_failed(target);
}

const char* unpack_path(const char* relative) {
  const int made = std::snprintf(host_path.data(), host_path.size(), "%s/%s",
                                 work_folder.data(), relative);
  if (made < 0 || static_cast<std::size_t>(made) >= host_path.size()) {
    errno = ENAMETOOLONG;
    folder_failed(run_context.folder_name);
  }
  return host_path.data();
}

const char* unpack_shown_path(const char* relative) {
  std::snprintf(shown_path.data(), shown_path.size(), "%s/%s",
                run_context.folder_name, relative);
  return shown_path.data();
}

void make_unpack_subfolder(const char* relative) {
  if (mkdir(unpack_path(relative), 0777) != 0) {
    folder_failed(unpack_shown_path(relative));
  }
}

void open_unpack_file(const char* relative, const char* mode) {
  run_context.output = std::fopen(unpack_path(relative), mode);
  run_context.host_name = unpack_shown_path(relative);
  if (run_context.output == nullptr) folder_failed(run_context.host_name);
}

void open_unpack_manifest() {
  const char* name = manifest_file_name;
  std::snprintf(manifest_path.data(), manifest_path.size(), "%s",
                unpack_shown_path(name));
  manifest = std::fopen(unpack_path(name), "w");
  if (manifest == nullptr) folder_failed(manifest_path.data());
}

void close_unpack_manifest(std::size_t entries) {
  ManifestSink out;
  put_text(out, entries == 0 ? "]\n}\n" : "\n  ]\n}\n");
  const bool failed = std::ferror(manifest) != 0;
  const bool closed = std::fclose(manifest) == 0;
  manifest = nullptr;
  refuse_failed_output(failed || !closed, manifest_path.data());
}

void ManifestSink::put(char c) {
  putc_unlocked(c, manifest);
}

void put_hex_byte(ManifestSink& out, std::uint8_t byte) {
  constexpr std::string_view hex = "0123456789abcdef";
  out.put(hex[byte >> 4]);
  out.put(hex[byte & 0x0F]);
}

void finish_unpack_folder() {
  const char* target = run_context.folder_name;
  int renamed = renameat2(AT_FDCWD, work_folder.data(), AT_FDCWD, target,
                          RENAME_NOREPLACE);
  if (renamed != 0 && errno == EINVAL) {
    // A file system without that rename: a folder is renamed over only an
    // empty folder, and one that appeared meanwhile is looked for first.
    struct stat existing {};
    if (lstat(target, &existing) == 0) refuse_existing(target);
    renamed = rename(work_folder.data(), target);
  }
  if (renamed == 0) {
    run_context.cleanup = nullptr;
    return;
  }
  if (errno == EEXIST || errno == ENOTEMPTY) refuse_existing(target);
  folder_failed(target);
}

}  // namespace dfy
