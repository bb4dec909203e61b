// Where DOS 3.3's logical sectors lie in a ProDOS-order image: each track
// is 16 sector-sized slots, two to a 512-byte ProDOS block, and logical
// sector s of the track is in slot prodos_position_of_logical[s].
#pragma once

#include <array>
#include <cstdint>

#include "core/disk_geometry.h"

namespace dfy {

inline constexpr std::array<std::uint8_t, sectors_per_track>
    prodos_position_of_logical{0, 14, 13, 12, 11, 10, 9, 8,
                               7, 6,  5,  4,  3,  2,  1, 15};

// Byte offset of DOS logical sector (track, sector) in a ProDOS-order image.
constexpr std::uint32_t prodos_order_offset(std::uint16_t track,
                                            std::uint16_t sector) {
  return (std::uint32_t{track} * sectors_per_track +
          prodos_position_of_logical[sector]) *
         sector_size;
}

}  // namespace dfy
