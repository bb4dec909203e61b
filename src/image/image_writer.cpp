// The whole-disk writer: one buffer, large enough for the largest file
// any format writes (a WOZ 2 of 35 tracks is under 256 KiB).
#include "image/image_writer.h"

#include <array>

namespace dfy {
namespace {

std::array<std::uint8_t, std::size_t{1} << 18> file_buffer;

}  // namespace

std::span<const std::uint8_t> encode_image(DiskData disk,
                                           const FormatRow& format,
                                           std::uint8_t volume,
                                           const DiskShape& shape) {
  return format.encode(format, disk, volume, shape, file_buffer);
}

bool write_image(std::FILE* out, DiskData disk, const FormatRow& format,
                 std::uint8_t volume, const DiskShape& shape) {
  const auto bytes = encode_image(disk, format, volume, shape);
  return std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size() &&
         std::fflush(out) == 0;
}

}  // namespace dfy
