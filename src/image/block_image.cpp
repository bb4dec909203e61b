// Block volumes (.po, .hdv): a ProDOS volume of 280 to 65,535 blocks of
// 512 bytes with no header, block n at offset 512n, in a file of any size
// but one 143,360-byte disk's (that is a ProDOS-order disk, which DOS may
// use too). Such a file holds no DOS sectors; its blocks are served from
// the file mapped into memory, never read whole.
#include "image/disk_image.h"
#include "image/image_state.h"
#include "image/sector_image.h"

namespace dfy {
namespace {

bool detect(const ImageHead& head) {
  return (name_has_extension(head.name, ".po") ||
          name_has_extension(head.name, ".hdv")) &&
         head.size != image_size && holds_volume_blocks(head.size);
}

const char* open() {
  return serve_file_blocks(
      0, static_cast<std::uint32_t>(opened.size / block_size));
}

}  // namespace

// dfy-mkdisk never makes one; its encoding is ProDOS order's.
const FormatRow block_image_row{.name = "po",
                                .extension = ".po",
                                .made_by_name = false,
                                .detect = detect,
                                .open = open,
                                .sector = no_sector,
                                .store = store_no_sector,
                                .encode = encode_sector_image,
                                .blocks_only = true,
                                .variant = {.skew = &prodos_order_skew}};

}  // namespace dfy
