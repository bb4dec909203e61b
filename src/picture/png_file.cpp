// The one file that calls libpng. libpng reports an error by calling the
// error function, which must not return; it jumps back to write_png, which
// frees libpng's structures and hands the message on, so a failure never
// passes through libpng's own frames on its way out.
#include "picture/png_file.h"

#include <png.h>

#include <array>
#include <csetjmp>
#include <cstring>

namespace dfy {
namespace {

// libpng's message of the last error.
constinit std::array<char, 200> error_text{};

[[noreturn]] void on_error(png_structp png, png_const_charp message) {
  std::strncpy(error_text.data(), message, error_text.size() - 1);
  png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

// Bytes go to the stream as they are; a failed write sets its error flag.
void write_bytes(png_structp png, png_bytep data, png_size_t length) {
  std::fwrite(data, 1, length, static_cast<std::FILE*>(png_get_io_ptr(png)));
}

void flush_bytes(png_structp) {}

// One row of palette indices, a byte each; libpng packs them to 4 bits.
constinit std::array<std::uint8_t, picture_width> row_buffer{};

void write_rows(png_structp png, png_infop info, std::FILE* stream,
                RowPainter paint,
                std::span<const Rgb, screen_colour_count> palette) {
  png_set_write_fn(png, stream, write_bytes, flush_bytes);
  png_set_IHDR(png, info, picture_width, picture_height, 4,
               PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  std::array<png_color, screen_colour_count> colours{};
  for (std::size_t i = 0; i < colours.size(); ++i) {
    colours[i] = {palette[i].red, palette[i].green, palette[i].blue};
  }
  png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
  png_write_info(png, info);
  png_set_packing(png);
  for (std::uint16_t y = 0; y < picture_height; ++y) {
    paint(y, row_buffer);
    png_write_row(png, row_buffer.data());
  }
  png_write_end(png, info);
}

}  // namespace

const char* write_png(std::FILE* stream, RowPainter paint,
                      std::span<const Rgb, screen_colour_count> palette) {
  error_text[0] = '\0';
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr,
                                            on_error, on_warning);
  if (png == nullptr) return "cannot start libpng";
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return "cannot start libpng";
  }
  // Nothing with a destructor lives in this frame, and png and info are
  // not changed after the jump point.
  if (setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_write_struct(&png, &info);
    return error_text.data();
  }
  write_rows(png, info, stream, paint, palette);
  png_destroy_write_struct(&png, &info);
  return nullptr;
}

}  // namespace dfy
