// Compressed and archived files for tests: gzip streams made and read
// with zlib, and archives made with libarchive's writer.
#pragma once

#include <string>
#include <vector>

#include "support/test_image.h"

namespace dfy::test {

// A gzip stream of `bytes` (one stream, zlib's default level).
Bytes gzip(const Bytes& bytes);
// The bytes of a gzip stream; throws std::runtime_error when it is damaged.
Bytes gunzip(const Bytes& stream);

// One member of an archive: its path as the archive lists it, and bytes.
struct Member {
  std::string path;
  Bytes bytes;
};

enum class ArchiveKind { zip, tar, tar_gz, seven_zip };

// An archive of the members in that order, made with libarchive's writer.
// `passphrase`, when not empty, encrypts the members of a zip.
Bytes make_archive(ArchiveKind kind, const std::vector<Member>& members,
                   const std::string& passphrase = "");

}  // namespace dfy::test
