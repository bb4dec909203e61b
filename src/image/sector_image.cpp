// The sector image formats' shared reading, writing and layout.
#include "image/sector_image.h"

#include <algorithm>
#include <cstddef>

#include "image/image_state.h"

namespace dfy {

// The pointer leads into the file's bytes in memory, so changing a sector through it alters them
// at once; store_skewed_sector then writes the changed part out.
std::uint8_t* skewed_sector(const SectorSkew& skew, std::uint16_t track,
                            std::uint16_t sector) {
  return file_bytes().data() + opened.data_offset +
         sector_place(skew, track, sector);
}

bool store_skewed_sector(const SectorSkew& skew, std::uint16_t track,
                         std::uint16_t sector, std::uint16_t first,
                         std::uint16_t count) {
  // `first` counts from the sector's start: with data_offset 0, a sector at 3584, first 16 and
  // count 4, bytes 3600 to 3603 are written.
  const std::uint32_t place =
      opened.data_offset + sector_place(skew, track, sector) + first;
  return write_file_bytes(place, file_bytes().subspan(place, count));
}

void lay_out_sectors(const SectorSkew& skew, DiskData disk,
                     std::span<std::uint8_t> out) {
  // The source runs in DOS logical order, so track 17 sector 0 is read from 272 * 256 = 69632; the
  // skew affects only the destination, which counts from the start of `out` with no data_offset
  // added.
  for (std::uint16_t t = 0; t < track_count; ++t) {
    for (std::uint16_t s = 0; s < max_sectors_per_track; ++s) {
      const auto from =
          disk.begin() +
          (std::size_t{t} * max_sectors_per_track + s) * sector_size;
      std::copy(from, from + sector_size,
                out.begin() + sector_place(skew, t, s));
    }
  }
}

const char* open_sector_image() {
  // Set before padding, which works out the end of the sector data from it.
  opened.data_offset = 0;
  pad_sector_data();
  return nullptr;
}

std::uint8_t* sector_image_sector(const FormatRow& row, std::uint16_t track,
                                  std::uint16_t sector) {
  // The skew is followed without a test, so a row that uses these functions must set variant.skew.
  return skewed_sector(*row.variant.skew, track, sector);
}

bool store_sector_image(const FormatRow& row, std::uint16_t track,
                        std::uint16_t sector, std::uint16_t first,
                        std::uint16_t count) {
  return store_skewed_sector(*row.variant.skew, track, sector, first, count);
}

std::span<const std::uint8_t> encode_sector_image(const FormatRow& row,
                                                  DiskData disk, std::uint8_t,
                                                  const DiskShape&,
                                                  std::span<std::uint8_t> out) {
  lay_out_sectors(*row.variant.skew, disk, out);
  // A view into `out`, valid only as long as that buffer, which must hold at least image_size
  // bytes.
  return out.first(image_size);
}

void pad_sector_data() {
  const std::uint32_t end = opened.data_offset + image_size;
  if (opened.in_memory < end) {
    // The old length is kept because the fill starts there: 143,104 bytes at offset 0 gain 256
    // bytes of FF. Data already long enough is left alone.
    const std::uint32_t from = opened.in_memory;
    opened.in_memory = end;
    std::fill(file_bytes().begin() + from, file_bytes().end(), 0xFF);
  }
}

}  // namespace dfy
