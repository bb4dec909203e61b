// The sixteen colours of the Apple II screen as a picture shows them, by
// their lo-res colour numbers; hi-res uses six of them.
#pragma once

#include <array>
#include <cstdint>

namespace dfy {

struct Rgb {
  std::uint8_t red;
  std::uint8_t green;
  std::uint8_t blue;
};

inline constexpr std::size_t screen_colour_count = 16;

inline constexpr std::array<Rgb, screen_colour_count> screen_colours{{
    {0, 0, 0},        // 0 black
    {227, 30, 96},    // 1 magenta
    {96, 78, 189},    // 2 dark blue
    {255, 68, 253},   // 3 purple
    {0, 163, 96},     // 4 dark green
    {156, 156, 156},  // 5 grey
    {20, 207, 253},   // 6 medium blue
    {208, 195, 255},  // 7 light blue
    {96, 114, 3},     // 8 brown
    {255, 106, 60},   // 9 orange
    {156, 156, 156},  // 10 grey
    {255, 160, 208},  // 11 pink
    {20, 245, 60},    // 12 green
    {208, 221, 141},  // 13 yellow
    {114, 255, 208},  // 14 aqua
    {255, 255, 255},  // 15 white
}};

// The colours of hi-res pixels.
enum class HiresColour : std::uint8_t {
  black = 0,
  violet = 3,
  blue = 6,
  orange = 9,
  green = 12,
  white = 15,
};

}  // namespace dfy
