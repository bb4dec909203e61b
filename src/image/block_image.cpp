// Block volumes (.po, .hdv): a ProDOS volume of 280 to 65,535 blocks of
// 512 bytes with no header, block n at offset 512n, in a file of any size
// but one 143,360-byte disk's (that is a ProDOS-order disk, which DOS may
// use too). Such a file holds no DOS sectors; its blocks are served from
// the file mapped into memory, never read whole.
#include <cerrno>

#include "image/disk_image.h"
#include "image/image_state.h"

namespace dfy {
namespace {

constexpr std::uint64_t fewest_blocks = image_size / block_size;
constexpr std::uint64_t most_blocks = 65535;

}  // namespace

bool holds_volume_blocks(std::uint64_t length) {
  return length % block_size == 0 && length / block_size >= fewest_blocks &&
         length / block_size <= most_blocks;
}

bool detect_block_image(const ImageHead& head) {
  return (name_has_extension(head.name, ".po") ||
          name_has_extension(head.name, ".hdv")) &&
         head.size != image_size && holds_volume_blocks(head.size);
}

const char* open_block_image() {
  return serve_file_blocks(
      0, static_cast<std::uint32_t>(opened.size / block_size));
}

std::uint8_t* no_sector(std::uint16_t, std::uint16_t) {
  return nullptr;
}

bool store_no_sector(std::uint16_t, std::uint16_t, std::uint16_t,
                     std::uint16_t) {
  errno = EROFS;
  return false;
}

}  // namespace dfy
