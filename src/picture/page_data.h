// out -p: the data of a picture file, gathered sector by sector into a
// fixed buffer: the body of a binary file, the raw data of any other type.
#pragma once

#include <cstdint>

#include "picture/screen_page.h"

namespace dfy {

// The sector handler: the sector's 256 bytes, added to the data.
void gather_page_sector();

// The hole handler of a random-access text file: 256 zero bytes.
void gather_page_hole();

// After the walk: the size of the file's data, as `out` gives the body of a
// binary file (the bytes after its 4-byte header, up to its length) and
// `out -r` the data of any other type. A file of no data sector has none.
std::uint32_t page_data_size(bool binary_body);

// The data as a screen page, from its first byte; bytes past its end
// read as zero. Valid after page_data_size.
PageBytes page_data();

}  // namespace dfy
