// gzip through zlib's inflate and deflate with a gzip wrapper (window bits
// 15 + 16). zlib allocates its own state; the data moves through fixed
// buffers.
#include "container/gzip_data.h"

#include <unistd.h>
#include <zlib.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace dfy {
namespace {

constexpr int gzip_window_bits = 15 + 16;
constexpr std::size_t piece_size = std::size_t{1} << 16;

// Compressed bytes read from a file, and compressed bytes made.
std::array<std::uint8_t, piece_size> input_piece;
std::array<std::uint8_t, piece_size> output_piece;

// Where the compressed bytes come from: the next piece, empty at the end;
// false when the read fails.
struct GzipSource {
  int descriptor;  // a file, read with pread from offset 0 on
  std::uint64_t offset;
  std::span<const std::uint8_t> held;  // or bytes in memory (descriptor < 0)
};

bool next_piece(GzipSource& source, std::span<const std::uint8_t>& piece) {
  if (source.descriptor < 0) {
    piece = source.held;
    source.held = {};
    return true;
  }
  for (;;) {
    const ssize_t n =
        pread(source.descriptor, input_piece.data(), input_piece.size(),
              static_cast<off_t>(source.offset));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    source.offset += static_cast<std::uint64_t>(n);
    piece = std::span<const std::uint8_t>(input_piece.data(),
                                          static_cast<std::size_t>(n));
    return true;
  }
}

// The text of a zlib failure, as zlib words it where it does.
const char* zlib_fault(const z_stream& stream, int result) {
  if (stream.msg != nullptr) return stream.msg;
  if (result == Z_MEM_ERROR) return "out of memory";
  return "not a gzip stream";
}

Inflated inflate_from(GzipSource source, std::span<std::uint8_t> out) {
  Inflated result{0, nullptr, false};
  z_stream stream{};
  if (inflateInit2(&stream, gzip_window_bits) != Z_OK) {
    result.fault = "out of memory";
    return result;
  }
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  std::span<const std::uint8_t> piece;
  bool at_end = false;   // the current stream has ended
  bool probing = false;  // `out` is full; inflating into `spare`
  std::uint8_t spare = 0;
  for (;;) {
    if (stream.avail_out == 0) {
      // One byte more tells whether the data goes on past `out`.
      if (probing) {
        result.fault = "more than 8 MiB of data";
        break;
      }
      probing = true;
      stream.next_out = &spare;
      stream.avail_out = 1;
    }
    if (stream.avail_in == 0) {
      if (!next_piece(source, piece)) {
        result.read_failed = true;
        break;
      }
      if (piece.empty()) {
        if (!at_end) result.fault = "cut short";
        break;
      }
      stream.next_in = const_cast<Bytef*>(piece.data());
      stream.avail_in = static_cast<uInt>(piece.size());
    }
    if (at_end) {
      // Another gzip stream may follow the first (as `cat a.gz b.gz`
      // makes); anything else after the end is damage.
      if (stream.next_in[0] != gzip_magic_0) {
        result.fault = "data after the end of the gzip stream";
        break;
      }
      inflateReset(&stream);
      at_end = false;
    }
    const int code = inflate(&stream, Z_NO_FLUSH);
    if (code == Z_STREAM_END) {
      at_end = true;
      continue;
    }
    if (code == Z_OK || code == Z_BUF_ERROR) continue;
    result.fault = zlib_fault(stream, code);
    break;
  }
  result.length = probing
                      ? out.size()
                      : static_cast<std::size_t>(stream.next_out - out.data());
  inflateEnd(&stream);
  return result;
}

}  // namespace

Inflated inflate_gzip_file(int descriptor, std::span<std::uint8_t> out) {
  return inflate_from(GzipSource{descriptor, 0, {}}, out);
}

Inflated inflate_gzip_bytes(std::span<const std::uint8_t> in,
                            std::span<std::uint8_t> out) {
  return inflate_from(GzipSource{-1, 0, in}, out);
}

bool deflate_gzip(std::span<const std::uint8_t> bytes, GzipSink sink,
                  void* context) {
  z_stream stream{};
  if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, gzip_window_bits,
                   8, Z_DEFAULT_STRATEGY) != Z_OK) {
    errno = ENOMEM;
    return false;
  }
  stream.next_in = const_cast<Bytef*>(bytes.data());
  stream.avail_in = static_cast<uInt>(bytes.size());
  bool written = true;
  int code = Z_OK;
  while (written && code != Z_STREAM_END) {
    stream.next_out = output_piece.data();
    stream.avail_out = static_cast<uInt>(output_piece.size());
    code = deflate(&stream, Z_FINISH);
    if (code != Z_OK && code != Z_STREAM_END && code != Z_BUF_ERROR) {
      errno = EIO;
      written = false;
      break;
    }
    const std::size_t made = output_piece.size() - stream.avail_out;
    if (made != 0) written = sink(context, {output_piece.data(), made});
  }
  deflateEnd(&stream);
  return written;
}

bool write_gzip_stream(std::FILE* out, std::span<const std::uint8_t> bytes) {
  const GzipSink to_stream = [](void* file,
                                std::span<const std::uint8_t> piece) {
    return std::fwrite(piece.data(), 1, piece.size(),
                       static_cast<std::FILE*>(file)) == piece.size();
  };
  return deflate_gzip(bytes, to_stream, out) && std::fflush(out) == 0;
}

}  // namespace dfy
