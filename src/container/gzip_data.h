// gzip streams (RFC 1952) through zlib: a whole file inflated into memory,
// and bytes deflated into a gzip stream handed out in pieces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>

namespace dfy {

// The two signature bytes every gzip stream starts with.
inline constexpr std::uint8_t gzip_magic_0 = 0x1F;
inline constexpr std::uint8_t gzip_magic_1 = 0x8B;

constexpr bool has_gzip_magic(std::span<const std::uint8_t> head) {
  return head.size() >= 2 && head[0] == gzip_magic_0 && head[1] == gzip_magic_1;
}

struct Inflated {
  // Bytes of `out` filled.
  std::size_t length;
  // Null when the whole stream was read; else the reason the stream is
  // refused (no capital, no full stop): damaged, cut short, or holding
  // more than `out` takes.
  const char* fault;
  // A read of the file failed (errno tells why); fault is then null.
  bool read_failed;
};

// Inflates the gzip stream (or streams, one after another) of the open
// file `descriptor`, read from its start, into `out`. A stream holding
// more than out.size() bytes stops there: only one byte more is inflated
// to tell it, so a compressed bomb costs no more than `out`.
Inflated inflate_gzip_file(int descriptor, std::span<std::uint8_t> out);

// Inflates the gzip stream held in `in` into `out`, as above.
Inflated inflate_gzip_bytes(std::span<const std::uint8_t> in,
                            std::span<std::uint8_t> out);

// Where deflate_gzip sends the compressed stream, one piece at a time;
// returns false (errno set) when a piece cannot be written.
using GzipSink = bool (*)(void* sink, std::span<const std::uint8_t> piece);

// Compresses `bytes` into one gzip stream and sends it to `sink` in
// pieces of at most 64 KiB; false when the sink fails (errno set).
bool deflate_gzip(std::span<const std::uint8_t> bytes, GzipSink sink,
                  void* context);

// Writes `bytes` as a gzip stream to `out` and flushes it; false when a
// write fails.
bool write_gzip_stream(std::FILE* out, std::span<const std::uint8_t> bytes);

}  // namespace dfy
