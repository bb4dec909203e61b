// Text, binary and raw extraction.
#include "convert/extract.h"

#include <array>

namespace dfy {
namespace {

constexpr std::uint8_t dos_return = 0x0D;
constexpr std::size_t binary_header_size = 4;

}  // namespace

void extract_text(const FileView& file, std::FILE* out) {
  // Written a piece (at most a sector) at a time.
  std::array<std::uint8_t, sector_size> text;
  for (std::size_t offset = 0; offset < file.size();) {
    std::span<const std::uint8_t> piece = file.piece(offset);
    piece = piece.first(std::min<std::size_t>(piece.size(), sector_size));
    std::size_t length = 0;
    for (const std::uint8_t byte : piece) {
      // The end test sees the whole byte: 0x80 is text, written as 0x00.
      if (byte == 0x00) {
        fwrite_unlocked(text.data(), 1, length, out);
        return;
      }
      const auto low = static_cast<std::uint8_t>(byte & 0x7F);
      text[length++] = low == dos_return ? std::uint8_t{'\n'} : low;
    }
    fwrite_unlocked(text.data(), 1, length, out);
    offset += piece.size();
  }
}

void extract_binary(const FileView& file, std::FILE* out) {
  if (file.size() < binary_header_size) return;
  std::array<std::uint8_t, binary_header_size> header{};
  file.copy(0, header);
  const std::size_t length =
      static_cast<std::size_t>(header[2] | (header[3] << 8));
  const std::size_t end = std::min(file.size(), binary_header_size + length);
  for (std::size_t offset = binary_header_size; offset < end;) {
    const std::span<const std::uint8_t> piece = file.piece(offset);
    const std::size_t n = std::min(piece.size(), end - offset);
    for (std::size_t i = 0; i < n; ++i)
      putc_unlocked(piece[i], out);
    offset += n;
  }
}

void extract_raw(const FileView& file, std::FILE* out) {
  for (std::size_t offset = 0; offset < file.size();) {
    const std::span<const std::uint8_t> piece = file.piece(offset);
    for (const std::uint8_t byte : piece)
      putc_unlocked(byte, out);
    offset += piece.size();
  }
}

}  // namespace dfy
