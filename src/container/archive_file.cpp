// Archives through libarchive: its readers of zip, 7z, RAR and tar, with
// the gzip, bzip2, xz and zstd filters, on the archive's file. libarchive
// allocates its own state; members are read into the image's buffer.
#include "container/archive_file.h"

#include <archive.h>
#include <archive_entry.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "container/gzip_data.h"
#include "image/disk_image.h"
#include "image/image_format.h"

namespace dfy {
namespace {

constexpr std::size_t largest_member = std::size_t{1} << 23;  // 8 MiB
constexpr std::size_t read_block_size = std::size_t{1} << 16;

// The sizes of a whole sector or nibble image, and the signatures of the
// container formats, by which a member is taken for an image.
constexpr std::array<std::size_t, 3> image_sizes{143360, 116480, 232960};
constexpr std::array<std::string_view, 3> image_signatures{"WOZ1", "WOZ2",
                                                           "2IMG"};
// Names of image files, for telling which refused members to report.
constexpr std::array<std::string_view, 7> image_extensions{
    ".dsk", ".do", ".po", ".nib", ".woz", ".2mg", ".d13"};

struct ArchiveSignature {
  std::size_t offset;
  std::string_view bytes;
};
constexpr std::array<ArchiveSignature, 8> archive_signatures{{
    {0, {"PK\x03\x04", 4}},
    {0, {"PK\x05\x06", 4}},  // a zip without members
    {0, {"7z\xBC\xAF\x27\x1C", 6}},
    {0, {"Rar!\x1A\x07", 6}},
    {0, {"BZh", 3}},
    {0,
     {"\xFD"
      "7zXZ\x00",
      6}},
    {0, {"\x28\xB5\x2F\xFD", 4}},
    {257, {"ustar", 5}},
}};

struct ArchiveState {
  struct archive* reader;
  struct archive_entry* entry;
  bool damaged;
};
constinit ArchiveState state{};

std::array<char, PATH_MAX + 160> refusal_line{};
std::array<char, PATH_MAX> inner_name{};
// A gzip member's own bytes, while they are inflated into the image's
// buffer.
std::array<std::uint8_t, largest_member> packed_member;

bool starts_with(std::span<const std::uint8_t> bytes, std::size_t offset,
                 std::string_view magic) {
  return bytes.size() >= offset + magic.size() &&
         std::memcmp(bytes.data() + offset, magic.data(), magic.size()) == 0;
}

bool has_archive_magic(std::span<const std::uint8_t> head) {
  for (const ArchiveSignature& sig : archive_signatures) {
    if (starts_with(head, sig.offset, sig.bytes)) return true;
  }
  return false;
}

bool looks_like_image(std::span<const std::uint8_t> bytes) {
  for (const std::size_t size : image_sizes) {
    if (bytes.size() == size) return true;
  }
  for (const std::string_view magic : image_signatures) {
    if (starts_with(bytes, 0, magic)) return true;
  }
  return false;
}

bool has_image_name(const char* name) {
  const char* inner = name;
  std::array<char, PATH_MAX> bare{};
  if (name_has_extension(name, ".gz")) {
    std::snprintf(bare.data(), bare.size(), "%s", name);
    bare[std::strlen(bare.data()) - 3] = '\0';
    inner = bare.data();
  }
  for (const std::string_view extension : image_extensions) {
    if (name_has_extension(inner, extension)) return true;
  }
  return false;
}

// An absolute path, or one with a ".." step, would lead out of a folder
// the archive were unpacked into.
bool leaves_its_folder(const char* path) {
  if (path[0] == '/') return true;
  std::string_view rest = path;
  while (!rest.empty()) {
    const std::size_t slash = rest.find('/');
    const std::string_view step = rest.substr(0, slash);
    if (step == "..") return true;
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  return false;
}

// The reason libarchive gives, without a full stop of its own.
const char* reason_of(struct archive* reader) {
  static std::array<char, 256> reason;
  const char* text = reader != nullptr ? archive_error_string(reader) : nullptr;
  std::snprintf(reason.data(), reason.size(), "%s",
                text != nullptr ? text : "unreadable");
  std::size_t n = std::strlen(reason.data());
  while (n > 0 && (reason[n - 1] == '.' || reason[n - 1] == '\n'))
    reason[--n] = '\0';
  return reason.data();
}

LoadedMember refuse_member(const char* format, const char* subject) {
  std::snprintf(refusal_line.data(), refusal_line.size(), format, subject);
  return {MemberKind::refused, 0, false, ""};
}

// Reads the member's data into `out`; the count, or -1 when a read fails
// (the archive is then damaged), or out.size() + 1 when it holds more.
long long read_member_data(std::span<std::uint8_t> out) {
  std::size_t got = 0;
  for (;;) {
    if (got == out.size()) {
      std::uint8_t spare = 0;
      const la_ssize_t n = archive_read_data(state.reader, &spare, 1);
      if (n < 0) return -1;
      return n == 0 ? static_cast<long long>(got)
                    : static_cast<long long>(got) + 1;
    }
    const la_ssize_t n =
        archive_read_data(state.reader, out.data() + got, out.size() - got);
    if (n < 0) return -1;
    if (n == 0) return static_cast<long long>(got);
    got += static_cast<std::size_t>(n);
  }
}

}  // namespace

bool is_archive_file(int descriptor, std::span<const std::uint8_t> head) {
  if (has_archive_magic(head)) return true;
  if (!has_gzip_magic(head)) return false;
  std::array<std::uint8_t, 512> start{};
  const Inflated inflated = inflate_gzip_file(descriptor, start);
  return !inflated.read_failed &&
         has_archive_magic(
             std::span<const std::uint8_t>(start.data(), inflated.length));
}

bool open_archive(int descriptor) {
  close_archive();
  refusal_line[0] = '\0';
  state.reader = archive_read_new();
  if (state.reader == nullptr) {
    std::snprintf(refusal_line.data(), refusal_line.size(),
                  "Damaged archive: out of memory.\n");
    return false;
  }
  archive_read_support_format_zip(state.reader);
  archive_read_support_format_7zip(state.reader);
  archive_read_support_format_rar(state.reader);
  archive_read_support_format_rar5(state.reader);
  archive_read_support_format_tar(state.reader);
  archive_read_support_filter_gzip(state.reader);
  archive_read_support_filter_bzip2(state.reader);
  archive_read_support_filter_xz(state.reader);
  archive_read_support_filter_zstd(state.reader);
  if (lseek(descriptor, 0, SEEK_SET) != 0 ||
      archive_read_open_fd(state.reader, descriptor, read_block_size) !=
          ARCHIVE_OK) {
    std::snprintf(refusal_line.data(), refusal_line.size(),
                  "Damaged archive: %s.\n", reason_of(state.reader));
    close_archive();
    return false;
  }
  return true;
}

const char* next_archive_member() {
  if (state.reader == nullptr || state.damaged) return nullptr;
  for (;;) {
    const int code = archive_read_next_header(state.reader, &state.entry);
    if (code == ARCHIVE_EOF) return nullptr;
    if (code != ARCHIVE_OK && code != ARCHIVE_WARN) {
      state.damaged = true;
      std::snprintf(refusal_line.data(), refusal_line.size(),
                    "Damaged archive: %s.\n", reason_of(state.reader));
      return nullptr;
    }
    if (archive_entry_filetype(state.entry) != AE_IFREG) continue;
    const char* path = archive_entry_pathname(state.entry);
    if (path == nullptr) path = archive_entry_pathname_utf8(state.entry);
    if (path == nullptr) continue;
    return path;
  }
}

bool archive_damaged() {
  return state.damaged;
}

LoadedMember load_archive_member(bool named) {
  const char* path = archive_entry_pathname(state.entry);
  if (path == nullptr) path = archive_entry_pathname_utf8(state.entry);
  if (path == nullptr) path = "";
  // Members that cannot be read are reported when they could be images.
  const bool reported = named || has_image_name(path);
  if (named && leaves_its_folder(path)) {
    return refuse_member("Archive member outside the archive's folder: %s.\n",
                         path);
  }
  if (archive_entry_is_encrypted(state.entry)) {
    if (!reported) return {MemberKind::not_image, 0, false, ""};
    return refuse_member("Encrypted archive member: %s.\n", path);
  }
  if (archive_entry_size_is_set(state.entry) &&
      archive_entry_size(state.entry) >
          static_cast<la_int64_t>(largest_member)) {
    if (!reported) return {MemberKind::not_image, 0, false, ""};
    return refuse_member("Archive member larger than 8 MiB: %s.\n", path);
  }
  const std::span<std::uint8_t> buffer = image_file_buffer();
  const long long got = read_member_data(buffer.first(largest_member));
  if (got < 0) {
    state.damaged = true;
    if (!reported) return {MemberKind::not_image, 0, false, ""};
    std::snprintf(refusal_line.data(), refusal_line.size(),
                  "Damaged archive member %s: %s.\n", path,
                  reason_of(state.reader));
    return {MemberKind::refused, 0, false, ""};
  }
  if (static_cast<std::size_t>(got) > largest_member) {
    if (!reported) return {MemberKind::not_image, 0, false, ""};
    return refuse_member("Archive member larger than 8 MiB: %s.\n", path);
  }
  LoadedMember member{MemberKind::image, static_cast<std::size_t>(got), false,
                      path};
  std::snprintf(inner_name.data(), inner_name.size(), "%s", path);
  if (has_gzip_magic(buffer.first(member.length))) {
    std::memcpy(packed_member.data(), buffer.data(), member.length);
    const Inflated inflated = inflate_gzip_bytes(
        std::span<const std::uint8_t>(packed_member.data(), member.length),
        buffer.first(largest_member));
    if (inflated.fault != nullptr) {
      if (!reported) return {MemberKind::not_image, 0, false, ""};
      std::snprintf(refusal_line.data(), refusal_line.size(),
                    "Damaged gzip file: %s.\n", inflated.fault);
      return {MemberKind::refused, 0, false, ""};
    }
    member.length = inflated.length;
    member.compressed = true;
    if (name_has_extension(inner_name.data(), ".gz")) {
      inner_name[std::strlen(inner_name.data()) - 3] = '\0';
    }
  }
  member.inner_name = inner_name.data();
  if (named) return member;
  if (!looks_like_image(buffer.first(member.length))) {
    return {MemberKind::not_image, 0, false, ""};
  }
  if (leaves_its_folder(path)) {
    return refuse_member("Archive member outside the archive's folder: %s.\n",
                         path);
  }
  return member;
}

void close_archive() {
  if (state.reader != nullptr) archive_read_free(state.reader);
  state = ArchiveState{};
}

const char* archive_refusal() {
  return refusal_line.data();
}

}  // namespace dfy
