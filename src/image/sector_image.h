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

// The slot of a track that holds each DOS logical sector.
using SectorSkew = std::array<std::uint8_t, max_sectors_per_track>;

// ProDOS order: the slot of each logical sector, two slots to a block.
inline constexpr SectorSkew prodos_order_skew_values{
    0, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 15};

// Defined in dos_order.cpp and prodos_order.cpp.
extern const SectorSkew dos_order_skew;
extern const SectorSkew prodos_order_skew;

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

}  // namespace dfy
