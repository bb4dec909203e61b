// RapidJSON as the manifests are read with it: every pool and reader is
// handed an allocator over a static buffer with no heap behind it, so
// RapidJSON never makes one of its own and nothing reaches the heap or
// the C++ runtime that new and delete would need. A file that includes
// this is built with -fno-exceptions (CMakeLists.txt), as nothing in the
// reader throws.
#pragma once

#include <cstddef>

#define RAPIDJSON_NEW(x) nullptr
#define RAPIDJSON_DELETE(x) static_cast<void>(x)
#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

namespace dfy {

// The pool's upstream: it has nothing to give.
struct NoHeap {
  void* Malloc(std::size_t) { return nullptr; }
  void* Realloc(void*, std::size_t, std::size_t) { return nullptr; }
  static void Free(void*) {}
};

using ManifestPool = rapidjson::MemoryPoolAllocator<NoHeap>;
using ManifestReader =
    rapidjson::GenericReader<rapidjson::UTF8<>, rapidjson::UTF8<>,
                             ManifestPool>;

// In-situ parsing, with the text checked as UTF-8.
inline constexpr unsigned manifest_parse_flags =
    rapidjson::kParseInsituFlag | rapidjson::kParseValidateEncodingFlag;

}  // namespace dfy
