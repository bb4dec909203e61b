// What the sector image formats share (DOS order, ProDOS order and the
// data of a 2IMG file): a track is 16 sector-sized slots in a row, and a
// skew table says which slot holds each DOS logical sector. One table per
// order serves reading and writing.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "core/disk_geometry.h"
#include "image/image_format.h"

namespace dfy {

// DOS order: each logical sector in its own slot.
inline constexpr SectorSkew dos_order_skew{0, 1, 2,  3,  4,  5,  6,  7,
                                           8, 9, 10, 11, 12, 13, 14, 15};

// ProDOS order: the slot of each logical sector, two slots to a block.
inline constexpr SectorSkew prodos_order_skew{0, 14, 13, 12, 11, 10, 9, 8,
                                              7, 6,  5,  4,  3,  2,  1, 15};

// Byte offset of logical sector (track, sector) in data of that order.
constexpr std::uint32_t sector_place(const SectorSkew& skew,
                                     std::uint16_t track,
                                     std::uint16_t sector) {
  return (std::uint32_t{track} * max_sectors_per_track + skew[sector]) *
         sector_size;
}

// The sector in the open image's bytes, its data starting at data_offset.
std::uint8_t* skewed_sector(const SectorSkew& skew, std::uint16_t track,
                            std::uint16_t sector);

// Writes bytes [first, first + count) of the sector through to the file.
bool store_skewed_sector(const SectorSkew& skew, std::uint16_t track,
                         std::uint16_t sector, std::uint16_t first,
                         std::uint16_t count);

// Lays the disk out in `out` (at least 143,360 bytes) in that order.
void lay_out_sectors(const SectorSkew& skew, DiskData disk,
                     std::span<std::uint8_t> out);

// Gets a sector image ready: the file's data from data_offset on, padded
// with 0xFF in memory past the end of a short file.
void pad_sector_data();

// The functions of a headerless sector image in the skew of its row's
// variant (DOS order, ProDOS order), and the sector access of a 2IMG
// file's data in its row's skew.
const char* open_sector_image();
std::uint8_t* sector_image_sector(const FormatRow& row, std::uint16_t track,
                                  std::uint16_t sector);
bool store_sector_image(const FormatRow& row, std::uint16_t track,
                        std::uint16_t sector, std::uint16_t first,
                        std::uint16_t count);
std::span<const std::uint8_t> encode_sector_image(const FormatRow& row,
                                                  DiskData disk,
                                                  std::uint8_t volume,
                                                  const DiskShape& shape,
                                                  std::span<std::uint8_t> out);

}  // namespace dfy
