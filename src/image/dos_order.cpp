// DOS order (.dsk, .do): the disk's 143,360 bytes with no header, logical
// sector s of track t at (t * 16 + s) * 256. It is the format of any file
// no other format claims; a short file reads as 0xFF past its end.
#include <algorithm>

#include "image/image_state.h"
#include "image/sector_image.h"

namespace dfy {

const SectorSkew dos_order_skew{0, 1, 2,  3,  4,  5,  6,  7,
                                8, 9, 10, 11, 12, 13, 14, 15};

bool detect_dos_order(const ImageHead&) {
  return true;
}

const char* open_dos_order() {
  opened.data_offset = 0;
  pad_sector_data();
  return nullptr;
}

std::uint8_t* dos_order_sector(std::uint16_t track, std::uint16_t sector) {
  return skewed_sector(dos_order_skew, track, sector);
}

bool store_dos_order(std::uint16_t track, std::uint16_t sector,
                     std::uint16_t first, std::uint16_t count) {
  return store_skewed_sector(dos_order_skew, track, sector, first, count);
}

std::span<const std::uint8_t> encode_dos_order(DiskData disk, std::uint8_t,
                                               const DiskShape&,
                                               std::span<std::uint8_t> out) {
  std::copy(disk.begin(), disk.end(), out.begin());
  return out.first(image_size);
}

}  // namespace dfy
