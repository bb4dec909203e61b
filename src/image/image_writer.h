// Writes a whole disk, given as its 143,360 bytes in DOS logical order, as
// a file of any of the image formats (each format's encode, through the
// format table).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>

#include "core/disk_geometry.h"
#include "image/image_format.h"

namespace dfy {

// The file's bytes for `disk` in `format`. `volume` goes into every
// address field of the nibble formats and into the 2IMG header. The
// bytes live in one static buffer that the next call reuses.
std::span<const std::uint8_t> encode_image(DiskData disk,
                                           const FormatRow& format,
                                           std::uint8_t volume,
                                           const DiskShape& shape = {});

// The 64-byte header of a 2IMG file of a ProDOS volume of `blocks` blocks
// (more than one disk's), in ProDOS order: the blocks follow it, one after
// another. The bytes live in a static buffer (two_img.cpp).
inline constexpr std::size_t two_img_header_size = 64;
std::span<const std::uint8_t, two_img_header_size> two_img_block_header(
    std::uint32_t blocks);

// Writes encode_image's bytes to `out`; false when the write fails.
bool write_image(std::FILE* out, DiskData disk, const FormatRow& format,
                 std::uint8_t volume, const DiskShape& shape = {});

}  // namespace dfy
