// RapidJSON as the manifests are read with it: every pool and reader is
// handed an allocator over a static buffer with no heap behind it, so
// RapidJSON never makes one of its own and nothing reaches the heap or
// the C++ runtime that new and delete would need. A file that includes
// this is built with -fno-exceptions (CMakeLists.txt), as nothing in the
// reader throws.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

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

// The reader's stack: in-situ parsing keeps strings in the text, and the
// handlers refuse deep nesting, so it stays small.
alignas(8) inline constinit std::array<char, 16 * 1024> manifest_pool_buffer{};

// A reader over that pool, for one parse at a time.
struct ManifestParser {
  NoHeap no_heap;
  ManifestPool pool{manifest_pool_buffer.data(), manifest_pool_buffer.size(),
                    manifest_pool_buffer.size(), &no_heap};
  ManifestReader reader{&pool, 256};
};

// A value as a handler keeps it until its object closes.
enum class ValueKind : std::uint8_t {
  null,
  boolean,
  whole,   // a number without fraction or sign
  number,  // any other number
  string,
  container,
};

struct JsonValue {
  ValueKind kind;
  bool boolean;
  std::uint64_t whole;
  std::string_view text;  // NUL-terminated in the parsed text
};

// The reader's events for values that are no container, each handed to
// Handler::value as one JsonValue: a number that is whole and not negative
// as `whole`, any other as `number`. Keys, objects and arrays stay the
// handler's own.
template <typename Handler>
class ScalarEvents {
 public:
  bool Null() { return self().value({ValueKind::null, false, 0, {}}); }
  bool Bool(bool b) { return self().value({ValueKind::boolean, b, 0, {}}); }
  bool Int(int i) {
    return i >= 0 ? Uint64(static_cast<std::uint64_t>(i)) : other_number();
  }
  bool Uint(unsigned u) { return Uint64(u); }
  bool Int64(std::int64_t i) {
    return i >= 0 ? Uint64(static_cast<std::uint64_t>(i)) : other_number();
  }
  bool Uint64(std::uint64_t u) {
    return self().value({ValueKind::whole, false, u, {}});
  }
  bool Double(double) { return other_number(); }
  bool RawNumber(const char*, rapidjson::SizeType, bool) {
    return other_number();
  }
  bool String(const char* text, rapidjson::SizeType length, bool) {
    return self().value({ValueKind::string, false, 0, {text, length}});
  }

 private:
  Handler& self() { return static_cast<Handler&>(*this); }
  bool other_number() {
    return self().value({ValueKind::number, false, 0, {}});
  }
};

// In-situ parsing, with the text checked as UTF-8.
inline constexpr unsigned manifest_parse_flags =
    rapidjson::kParseInsituFlag | rapidjson::kParseValidateEncodingFlag;

}  // namespace dfy
