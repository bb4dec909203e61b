// PNG files read back with libpng, for the tests of pictures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/test_image.h"

namespace dfy::test {

struct RgbPicture {
  unsigned width = 0;
  unsigned height = 0;
  std::vector<std::uint8_t> rgb;  // 3 bytes a pixel, row by row
  std::string error;              // libpng's message when it failed
};

// Decodes a PNG file of any colour type into 8-bit RGB.
RgbPicture read_png(const Bytes& file);

}  // namespace dfy::test
