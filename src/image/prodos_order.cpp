// ProDOS order (.po): the same 143,360 bytes with no header, each track
// 16 sector-sized slots, two to a 512-byte ProDOS block. The name tells
// it from DOS order; dos33/sector_order may then read the disk's own
// structure and choose the other order.
#include "image/image_state.h"
#include "image/sector_image.h"

namespace dfy {

const SectorSkew prodos_order_skew = prodos_order_skew_values;

// A .hdv file of one disk's size is a ProDOS-order disk too.
bool detect_prodos_order(const ImageHead& head) {
  return name_has_extension(head.name, ".po") ||
         name_has_extension(head.name, ".hdv");
}

const char* open_prodos_order() {
  opened.data_offset = 0;
  pad_sector_data();
  return nullptr;
}

std::uint8_t* prodos_order_sector(std::uint16_t track, std::uint16_t sector) {
  return skewed_sector(prodos_order_skew, track, sector);
}

bool store_prodos_order(std::uint16_t track, std::uint16_t sector,
                        std::uint16_t first, std::uint16_t count) {
  return store_skewed_sector(prodos_order_skew, track, sector, first, count);
}

std::span<const std::uint8_t> encode_prodos_order(DiskData disk, std::uint8_t,
                                                  const DiskShape&,
                                                  std::span<std::uint8_t> out) {
  lay_out_sectors(prodos_order_skew, disk, out);
  return out.first(image_size);
}

}  // namespace dfy
