// ProDOS order (.po): the same 143,360 bytes with no header, each track
// 16 sector-sized slots, two to a 512-byte ProDOS block. The name tells
// it from DOS order; dos33/sector_order may then read the disk's own
// structure and choose the other order.
#include "image/image_state.h"
#include "image/sector_image.h"

namespace dfy {
namespace {

// A .hdv file of one disk's size is a ProDOS-order disk too.
bool detect(const ImageHead& head) {
  return name_has_extension(head.name, ".po") ||
         name_has_extension(head.name, ".hdv");
}

}  // namespace

const FormatRow prodos_order_row{.name = "po",
                                 .extension = ".po",
                                 .made_by_name = true,
                                 .word_place = 2,
                                 .detect = detect,
                                 .open = open_sector_image,
                                 .sector = sector_image_sector,
                                 .store = store_sector_image,
                                 .encode = encode_sector_image,
                                 .bare_sectors = true,
                                 .variant = {.skew = &prodos_order_skew}};

}  // namespace dfy
