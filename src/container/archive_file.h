// Archives of images (.zip, .tar, .tar.gz, .7z, ...), read through
// libarchive. Members are read into memory only, never onto the host's
// file system; an image inside an archive is read-only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace dfy {

// Whether a file's first bytes (up to 512) are those of an archive dfy
// reads: zip, 7z, RAR, tar (the "ustar" magic), or tar compressed with
// bzip2, xz or zstd. A gzip stream is an archive when the tar magic is in
// the first bytes it inflates to (.tar.gz); `descriptor` is the file.
bool is_archive_file(int descriptor, std::span<const std::uint8_t> head);

// What one member turned out to be.
enum class MemberKind : std::uint8_t {
  not_image,  // skipped in a collection
  image,      // its file's bytes are in image_file_buffer()
  refused,    // archive_refusal() says why (a member that looks like an
              // image but is encrypted, too large, damaged or outside
              // the archive's folder)
};

struct LoadedMember {
  MemberKind kind;
  std::size_t length;      // bytes of image_file_buffer() in use
  bool compressed;         // the member was a gzip stream, now inflated
  const char* inner_name;  // the member's path, without .gz when inflated
};

// The archive being read: opened on `descriptor` (a file at its start,
// which stays the caller's). false when not even its first member can be
// read: archive_refusal() says why.
bool open_archive(int descriptor);
// The next member: its path as the archive lists it, or null at the end
// of the archive, or when the archive turns out damaged
// (archive_damaged() then tells, archive_refusal() says why).
const char* next_archive_member();
bool archive_damaged();
// Reads the current member into image_file_buffer() and sorts it. A
// member `named` on the command line is read as a file whatever it holds;
// others must look like an image (by size, WOZ or 2IMG signature, each
// possibly a gzip stream).
LoadedMember load_archive_member(bool named);
void close_archive();

// The line that refused the archive or a member, ending in a newline.
const char* archive_refusal();

}  // namespace dfy
