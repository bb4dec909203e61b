// The image formats behind the sector access functions. A DOS-order image
// is used as it is; every other format is shown to the rest of the program
// as a stream of the disk's 143,360 bytes in DOS logical order, kept in a
// copy made when the image is opened. Each write to that stream is stored
// in the file at once, in the file's own format.
#pragma once

#include <cstdint>
#include <cstdio>

#include "image/image_format.h"

namespace dfy {

enum class ImageOpening : std::uint8_t {
  dos_order,   // `image` is left as it is
  translated,  // `image` now reads and writes through the file's format
  refused,     // a 2IMG or WOZ that holds no usable DOS 3.3 disk
};

// Finds the format of the image just opened as `image` ("rb" or, when
// `for_update`, "rb+") from its first bytes, its size and its name, in
// this order: WOZ, 2IMG, NIB by its size, ProDOS order by a name ending
// in ".po" (either case), else DOS order. For a translated format,
// `image` is replaced by the stream in DOS order, which owns the file.
ImageOpening open_image_format(std::FILE*& image, const char* name,
                               bool for_update);

// The format found by the last open_image_format.
ImageFormat image_format();

// The descriptor of the image file itself, for comparing it with other
// files: fileno of the stream in DOS order, of the file behind the stream
// otherwise.
int image_file_number(std::FILE* image);

// Whether the sector can be read: always for sector images; for nibble
// images, when its address and data fields were found and its data
// checksum held.
bool sector_readable(std::uint16_t track, std::uint16_t sector);

// Drops every later write to a translated image, for a run that ends on a
// sector it cannot read.
void stop_image_writes();

}  // namespace dfy
