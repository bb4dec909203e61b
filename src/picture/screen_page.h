// The two screen pages a picture file can hold, and how each paints a row
// of the 280 x 192 picture in colour numbers of screen_colours.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace dfy {

inline constexpr std::uint16_t picture_width = 280;
inline constexpr std::uint16_t picture_height = 192;

// Hi-res: 40 bytes a row, 7 pixels a byte. Lo-res: 40 x 48 blocks.
inline constexpr std::uint32_t hires_page_size = 8192;
inline constexpr std::uint32_t lores_page_size = 1024;
// The last rows of each page end this many bytes before the page does:
// a shorter file still holds every row (a hi-res page saved with
// the length $1FF8).
inline constexpr std::uint32_t hires_shown_size = 8184;
inline constexpr std::uint32_t lores_shown_size = 1016;

enum class ScreenPage : std::uint8_t {
  none,   // neither size
  hires,  // 8,184 to 8,192 bytes
  lores,  // 1,016 to 1,024 bytes
};

ScreenPage screen_page_of_size(std::uint32_t size);

using PictureRow = std::span<std::uint8_t, picture_width>;
// A full page of screen memory; bytes past the file's end are zero.
using PageBytes = std::span<const std::uint8_t, hires_page_size>;

// Row y (0 to 191) of the page as colour numbers.
void paint_hires_row(PageBytes page, std::uint16_t y, PictureRow row);
void paint_lores_row(PageBytes page, std::uint16_t y, PictureRow row);

}  // namespace dfy
