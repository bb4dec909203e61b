// .d13: a 13-sector disk (DOS 3.2 and older) as 116,480 bytes with no
// header, sector s of track t at (t * 13 + s) * 256, s the sector number
// of its address field: DOS 3.2 has no skew. A file of that size is a
// .d13 whatever its name; a file named .d13 of any other size is one cut
// short or run long, and is refused.
#include <algorithm>
#include <array>
#include <cstdio>

#include "image/image_state.h"

namespace dfy {
namespace {

constexpr std::uint32_t file_size =
    std::uint32_t{track_count} * sectors_per_track_dos32 * sector_size;
static_assert(file_size == 116480);

constexpr std::uint32_t place_in_file(std::uint16_t track,
                                      std::uint16_t sector) {
  return (std::uint32_t{track} * sectors_per_track_dos32 + sector) *
         sector_size;
}

bool detect(const ImageHead& head) {
  return head.size == file_size || name_has_extension(head.name, ".d13");
}

const char* open() {
  if (opened.size != file_size || opened.held != file_size) {
    static std::array<char, 64> line;
    std::snprintf(line.data(), line.size(),
                  "Damaged .d13 image: %llu bytes, not %lu.\n",
                  static_cast<unsigned long long>(opened.size),
                  static_cast<unsigned long>(file_size));
    return line.data();
  }
  opened.data_offset = 0;
  opened.sectors_per_track = sectors_per_track_dos32;
  return nullptr;
}

std::uint8_t* sector_of(const FormatRow&, std::uint16_t track,
                        std::uint16_t sector) {
  if (sector >= sectors_per_track_dos32) return nullptr;
  return file_bytes().data() + place_in_file(track, sector);
}

bool store(const FormatRow&, std::uint16_t track, std::uint16_t sector,
           std::uint16_t first, std::uint16_t count) {
  const std::uint32_t place = place_in_file(track, sector) + first;
  return write_file_bytes(place, file_bytes().subspan(place, count));
}

std::span<const std::uint8_t> encode(const FormatRow&, DiskData disk,
                                     std::uint8_t, const DiskShape&,
                                     std::span<std::uint8_t> out) {
  for (std::uint16_t t = 0; t < track_count; ++t) {
    for (std::uint16_t s = 0; s < sectors_per_track_dos32; ++s) {
      const auto from = disk.begin() + sector_place_index(t, s) * sector_size;
      std::copy(from, from + sector_size, out.begin() + place_in_file(t, s));
    }
  }
  return out.first(file_size);
}

}  // namespace

const FormatRow d13_row{.name = "d13",
                        .extension = ".d13",
                        .made_by_name = true,
                        .word_place = 6,
                        .detect = detect,
                        .open = open,
                        .sector = sector_of,
                        .store = store,
                        .encode = encode,
                        .geometries = Geometries::thirteen};

}  // namespace dfy
