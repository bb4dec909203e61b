// The screen pages' memory layout and colour rules.
#include "picture/screen_page.h"

#include "picture/screen_colours.h"

namespace dfy {
namespace {

constexpr std::uint16_t bytes_per_row = 40;
constexpr std::uint16_t hires_pixels_per_byte = 7;
constexpr std::uint16_t lores_block_width = 7;
constexpr std::uint16_t lores_block_height = 4;
constexpr std::uint8_t palette_bit = 0x80;

// Rows are interleaved: eight rows of a text line are 1024 bytes apart,
// eight text lines of a third 128 bytes apart, the thirds 40 bytes apart.
constexpr std::uint32_t hires_row_start(std::uint16_t y) {
  return (y % 8) * 1024u + ((y / 8) % 8) * 128u + (y / 64) * 40u;
}
static_assert(hires_row_start(191) + bytes_per_row == hires_shown_size);

constexpr std::uint32_t lores_text_row_start(std::uint16_t r) {
  return (r % 8) * 128u + (r / 8) * 40u;
}
static_assert(lores_text_row_start(23) + bytes_per_row == lores_shown_size);

// The colour a lit pixel has alone: by its column's parity and its byte's
// palette bit.
constexpr HiresColour own_colour(std::uint16_t x, bool second_palette) {
  if (x % 2 == 0) {
    return second_palette ? HiresColour::blue : HiresColour::violet;
  }
  return second_palette ? HiresColour::orange : HiresColour::green;
}

}  // namespace

ScreenPage screen_page_of_size(std::uint32_t size) {
  if (size >= hires_shown_size && size <= hires_page_size) {
    return ScreenPage::hires;
  }
  if (size >= lores_shown_size && size <= lores_page_size) {
    return ScreenPage::lores;
  }
  return ScreenPage::none;
}

// A lit pixel beside a lit one is white, a lit pixel alone has its own
// colour, and an unlit pixel between two lit ones takes its left
// neighbour's own colour; every other pixel is black. Pixels past the
// edges are unlit.
void paint_hires_row(PageBytes page, std::uint16_t y, PictureRow row) {
  const auto bytes = page.subspan(hires_row_start(y), bytes_per_row);
  // Lit flags and palette bits with one unlit pixel past each edge.
  std::array<bool, picture_width + 2> lit{};
  std::array<bool, picture_width> second_palette{};
  for (std::uint16_t x = 0; x < picture_width; ++x) {
    const std::uint8_t byte = bytes[x / hires_pixels_per_byte];
    lit[x + 1] = ((byte >> (x % hires_pixels_per_byte)) & 1) != 0;
    second_palette[x] = (byte & palette_bit) != 0;
  }
  for (std::uint16_t x = 0; x < picture_width; ++x) {
    const bool left = lit[x];
    const bool right = lit[x + 2];
    HiresColour colour = HiresColour::black;
    if (lit[x + 1]) {
      colour =
          left || right ? HiresColour::white : own_colour(x, second_palette[x]);
    } else if (left && right) {
      colour = own_colour(x - 1, second_palette[x - 1]);
    }
    row[x] = static_cast<std::uint8_t>(colour);
  }
}

// Each byte is two blocks of a column: its low four bits the upper block,
// its high four bits the lower one.
void paint_lores_row(PageBytes page, std::uint16_t y, PictureRow row) {
  const std::uint16_t block_row = y / lores_block_height;
  const auto bytes =
      page.subspan(lores_text_row_start(block_row / 2), bytes_per_row);
  const int shift = block_row % 2 == 0 ? 0 : 4;
  for (std::uint16_t x = 0; x < picture_width; ++x) {
    row[x] = static_cast<std::uint8_t>((bytes[x / lores_block_width] >> shift) &
                                       0x0F);
  }
}

}  // namespace dfy
