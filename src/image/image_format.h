// The kinds of file that hold a DOS 3.3 disk.
#pragma once

#include <cstdint>

namespace dfy {

enum class ImageFormat : std::uint8_t {
  dos_order,       // .dsk: 143,360 bytes in DOS logical sector order
  prodos_order,    // .po: the same bytes in ProDOS block order
  two_img_dos,     // .2mg: a 64-byte 2IMG header, then DOS-order data
  two_img_prodos,  // .2mg: a 64-byte 2IMG header, then ProDOS-order data
  nib,             // .nib: 35 tracks of 6,656 disk nibbles
  woz1,            // .woz version 1: bit streams in 6,656-byte track blocks
  woz2,            // .woz version 2: bit streams in 512-byte blocks
};

}  // namespace dfy
