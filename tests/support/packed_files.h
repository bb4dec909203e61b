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

}  // namespace dfy::test
