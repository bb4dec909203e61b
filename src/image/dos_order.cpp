// DOS order (.dsk, .do): the disk's 143,360 bytes with no header, logical
// sector s of track t at (t * 16 + s) * 256. It is the format of any file
// no other format claims; a short file reads as 0xFF past its end.
#include "image/image_state.h"
#include "image/sector_image.h"

namespace dfy {
namespace {

bool detect(const ImageHead&) {
  return true;
}

}  // namespace

const FormatRow dos_order_row{.name = "dsk",
                              .extension = ".dsk",
                              .made_by_name = true,
                              .word_place = 1,
                              .detect = detect,
                              .open = open_sector_image,
                              .sector = sector_image_sector,
                              .store = store_sector_image,
                              .encode = encode_sector_image,
                              .bare_sectors = true,
                              .variant = {.skew = &dos_order_skew}};

}  // namespace dfy
