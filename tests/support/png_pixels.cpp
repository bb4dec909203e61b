// Decoding with libpng's simplified reading interface.
#include "support/png_pixels.h"

#include <png.h>

namespace dfy::test {

RgbPicture read_png(const Bytes& file) {
  RgbPicture picture;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&image, file.data(), file.size()) == 0) {
    picture.error = image.message;
    return picture;
  }
  // PNG_IMAGE_SIZE depends on the format, so the format is set first: 3 bytes a pixel, 18 for a 3
  // x 2 picture.
  image.format = PNG_FORMAT_RGB;
  picture.rgb.resize(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr) ==
      0) {
    // A failed read hands back no half-decoded pixels, and width and height stay 0.
    picture.error = image.message;
    picture.rgb.clear();
    return picture;
  }
  picture.width = image.width;
  picture.height = image.height;
  return picture;
}

}  // namespace dfy::test
