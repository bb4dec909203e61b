// Writing a picture as a PNG file with libpng: an indexed-colour image
// whose rows are painted one at a time into a fixed buffer.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>

#include "picture/screen_colours.h"
#include "picture/screen_page.h"

namespace dfy {

// Paints row y of the picture as palette indices.
using RowPainter = void (*)(std::uint16_t y, PictureRow row);

// Writes a picture_width x picture_height PNG of the palette's colours to
// the stream. Write errors stay on the stream for its close to find.
// Returns null on success, or libpng's message when it gave up.
const char* write_png(std::FILE* stream, RowPainter paint,
                      std::span<const Rgb, screen_colour_count> palette);

}  // namespace dfy
