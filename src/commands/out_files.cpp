// out with a pattern: every file it matches, each converted as out converts
// it, into a folder under the host name unpack would give it. The names
// are made, and checked to be new, before anything is written; a file
// whose copy fails is removed, so each host file is whole or absent.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <string_view>

#include "commands/host_names.h"
#include "commands/json_text.h"
#include "commands/name_patterns.h"
#include "commands/out_file.h"
#include "commands/out_files.h"
#include "core/fatal.h"
#include "core/run_context.h"
#include "types/file_types.h"

namespace dfy {
namespace {

// Whether out writes the file as it lies (raw): with -r, and for every
// type that out converts to no host form.
bool copied_raw(const CatalogEntry& entry) {
  const FileTypeRow* row = file_type_row(entry.type);
  return run_context.raw != 0 || row == nullptr || row->converter == nullptr;
}

// The extension of the form out writes.
const char* out_extension(const CatalogEntry& entry) {
  if (copied_raw(entry)) return ".raw";
  switch (static_cast<FileType>(entry.type & type_code_mask)) {
    case FileType::text:
      return ".txt";
    case FileType::applesoft:
      return ".bas";
    case FileType::integer_basic:
      return ".int";
    case FileType::binary:
      return ".bin";
    default:
      return ".raw";
  }
}

constinit const char* folder = ".";
constinit std::array<char, PATH_MAX + 64> host_path{};

// The host file of name `name` in the folder; the current folder's files
// go by their names alone.
const char* path_of(const char* name) {
  if (std::string_view(folder) == ".") return name;
  const bool slash = std::string_view(folder).ends_with('/');
  std::snprintf(host_path.data(), host_path.size(), "%s%s%s", folder,
                slash ? "" : "/", name);
  return host_path.data();
}

// The folder must be there: out makes files, not folders.
void refuse_missing_folder() {
  struct stat status {};
  if (stat(folder, &status) != 0) {
    report_file_error(folder);
    fatal_exit(ExitStatus::out_open_failed, "");
  }
  if (!S_ISDIR(status.st_mode)) {
    errno = ENOTDIR;
    report_file_error(folder);
    fatal_exit(ExitStatus::out_open_failed, "");
  }
  if (std::string_view(folder).size() + 64 > host_path.size()) {
    errno = ENAMETOOLONG;
    report_file_error(folder);
    fatal_exit(ExitStatus::out_open_failed, "");
  }
}

[[noreturn]] void refuse_existing(const char* path) {
  std::fprintf(stderr, "%s: already exists.\n", path);
  fatal_exit(ExitStatus::destination_exists, "");
}

// The file being written, removed when its copy fails.
constinit std::array<char, PATH_MAX + 64> writing{};

void remove_unfinished_file() {
  std::remove(writing.data());
}

}  // namespace

bool out_matching_files() {
  const std::span<const MatchedFile> files =
      match_files_or_refuse(ExitStatus::out_not_found);
  if (files.empty()) return false;
  // The destination names the folder; left out, it is the current one.
  const bool left_out =
      run_context.output != nullptr && run_context.stream_named == 0;
  folder = left_out ? "." : run_context.host_name;
  run_context.output = nullptr;
  run_context.stream_named = 0;
  refuse_missing_folder();

  clear_host_names();
  const std::size_t first = host_name_count();
  for (const MatchedFile& file : files) {
    AppleName shown{};
    const std::size_t length = shown_name(file.entry.name, shown);
    take_host_name(std::span<const std::uint8_t>(shown.data(), length),
                   out_extension(file.entry));
  }
  for (std::size_t i = first; i < host_name_count(); ++i) {
    struct stat status {};
    const char* path = path_of(host_name_at(i));
    if (lstat(path, &status) == 0) refuse_existing(path);
  }

  const std::uint16_t raw = run_context.raw;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const MatchedFile& file = files[i];
    take_matched_file(file);
    run_context.file_type = file.entry.type & type_code_mask;
    run_context.raw = copied_raw(file.entry) ? 1 : 0;
    const char* path = path_of(host_name_at(first + i));
    std::snprintf(writing.data(), writing.size(), "%s", path);
    // Made here, new, so that a failed copy removes nothing but its own.
    const int made = open(writing.data(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (made < 0) {
      if (errno == EEXIST) refuse_existing(writing.data());
      report_file_error(writing.data());
      fatal_exit(ExitStatus::out_open_failed, "");
    }
    close(made);
    run_context.cleanup = remove_unfinished_file;
    run_context.host_name = writing.data();
    write_out_file();
    run_context.cleanup = nullptr;
    run_context.raw = raw;
  }
  return true;
}

}  // namespace dfy
