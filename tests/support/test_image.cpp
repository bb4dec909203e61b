#include "support/test_image.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "dos33/blank_disk.h"

namespace dfy::test {
namespace {

constexpr int map_offset = 56;

}  // namespace

TestImage::TestImage(std::uint8_t volume) : bytes(image_size) {
  for (int t = 0; t < track_count; ++t) {
    for (int s = 0; s < sectors_per_track; ++s) {
      blank_disk_sector(static_cast<std::uint16_t>(t),
                        static_cast<std::uint16_t>(s), volume, sector(t, s));
    }
  }
}

std::span<std::uint8_t, sector_size> TestImage::sector(int track, int s) {
  return std::span<std::uint8_t, sector_size>(
      bytes.data() + sector_offset(track, s), sector_size);
}

void TestImage::poke(int track, int s, int offset,
                     std::initializer_list<std::uint8_t> values) {
  poke(track, s, offset,
       std::span<const std::uint8_t>(values.begin(), values.size()));
}

void TestImage::poke(int track, int s, int offset,
                     std::span<const std::uint8_t> values) {
  if (offset < 0 || offset + values.size() > sector_size) {
    throw std::out_of_range("poke past the end of a sector");
  }
  std::copy(values.begin(), values.end(), sector(track, s).begin() + offset);
}

bool TestImage::is_free(int track, int s) {
  const auto map = vtoc().subspan(map_offset + 4 * track, 2);
  return s >= 8 ? (map[0] >> (s - 8)) & 1 : (map[1] >> s) & 1;
}

void TestImage::set_free(int track, int s, bool free) {
  const auto map = vtoc().subspan(map_offset + 4 * track, 2);
  std::uint8_t& byte = s >= 8 ? map[0] : map[1];
  const auto mask = static_cast<std::uint8_t>(1u << (s >= 8 ? s - 8 : s));
  byte = free ? byte | mask : byte & static_cast<std::uint8_t>(~mask);
}

int TestImage::free_count() {
  int n = 0;
  for (int t = 0; t < track_count; ++t) {
    for (int s = 0; s < sectors_per_track; ++s)
      n += is_free(t, s) ? 1 : 0;
  }
  return n;
}

TrackSector TestImage::take_sector() {
  std::vector<int> order;
  for (int t = 18; t < track_count; ++t)
    order.push_back(t);
  for (int t = 16; t >= 3; --t)
    order.push_back(t);
  for (int t : order) {
    for (int s = 15; s >= 0; --s) {
      if (is_free(t, s)) {
        set_free(t, s, false);
        return {static_cast<std::uint8_t>(t), static_cast<std::uint8_t>(s)};
      }
    }
  }
  throw std::runtime_error("test image is full");
}

void TestImage::write_list(TrackSector at, TrackSector next,
                           const std::vector<TrackSector>& pairs,
                           std::uint16_t sector_offset_value) {
  if (pairs.size() > 122) throw std::out_of_range("too many pairs");
  auto list = sector(at.track, at.sector);
  std::fill(list.begin(), list.end(), std::uint8_t{0});
  list[1] = next.track;
  list[2] = next.sector;
  list[5] = static_cast<std::uint8_t>(sector_offset_value & 0xFF);
  list[6] = static_cast<std::uint8_t>(sector_offset_value >> 8);
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    list[12 + 2 * i] = pairs[i].track;
    list[13 + 2 * i] = pairs[i].sector;
  }
}

EntryPosition TestImage::set_entry(TrackSector catalog, int slot,
                                   std::string_view name, std::uint8_t type,
                                   TrackSector list, std::uint16_t length) {
  const int offset = 11 + 35 * slot;
  Bytes entry(35, 0xA0);
  entry[0] = list.track;
  entry[1] = list.sector;
  entry[2] = type;
  for (std::size_t i = 0; i < name.size() && i < 30; ++i) {
    entry[3 + i] = static_cast<std::uint8_t>(name[i] | 0x80);
  }
  entry[33] = static_cast<std::uint8_t>(length & 0xFF);
  entry[34] = static_cast<std::uint8_t>(length >> 8);
  poke(catalog.track, catalog.sector, offset, entry);
  return static_cast<EntryPosition>(
      sector_offset(catalog.track, catalog.sector) + offset);
}

EntryPosition TestImage::add_entry(std::string_view name, std::uint8_t type,
                                   TrackSector list, std::uint16_t length) {
  for (int s = 15; s >= 1; --s) {
    for (int slot = 0; slot < 7; ++slot) {
      const auto cat = sector(17, s);
      const int offset = 11 + 35 * slot;
      if (cat[offset] == 0xFF || cat[offset + 3] == 0x00) {
        return set_entry({17, static_cast<std::uint8_t>(s)}, slot, name, type,
                         list, length);
      }
    }
  }
  throw std::runtime_error("test catalog is full");
}

PlacedFile TestImage::add_file(std::string_view name, std::uint8_t type,
                               const Bytes& content) {
  PlacedFile placed;
  const std::size_t data_count = (content.size() + 255) / 256;
  const std::size_t list_count =
      std::max<std::size_t>(1, (data_count + 121) / 122);
  for (std::size_t i = 0; i < list_count; ++i) {
    placed.lists.push_back(take_sector());
  }
  for (std::size_t i = 0; i < data_count; ++i) {
    const TrackSector ts = take_sector();
    placed.data.push_back(ts);
    auto out = sector(ts.track, ts.sector);
    const std::size_t begin = i * 256;
    const std::size_t end = std::min(content.size(), begin + 256);
    std::copy(content.begin() + static_cast<std::ptrdiff_t>(begin),
              content.begin() + static_cast<std::ptrdiff_t>(end), out.begin());
  }
  for (std::size_t l = 0; l < list_count; ++l) {
    const std::size_t first = l * 122;
    const std::size_t last = std::min(data_count, first + 122);
    std::vector<TrackSector> pairs(
        placed.data.begin() +
            static_cast<std::ptrdiff_t>(std::min(first, last)),
        placed.data.begin() + static_cast<std::ptrdiff_t>(last));
    const TrackSector next =
        l + 1 < list_count ? placed.lists[l + 1] : TrackSector{0, 0};
    write_list(placed.lists[l], next, pairs, static_cast<std::uint16_t>(first));
  }
  placed.entry_pos =
      add_entry(name, type, placed.lists[0],
                static_cast<std::uint16_t>(list_count + data_count));
  return placed;
}

void TestImage::save(const std::filesystem::path& path) const {
  write_file(path, bytes);
}

Bytes dos_text(std::string_view host_text) {
  Bytes out;
  for (char c : host_text) {
    out.push_back(c == '\n' ? 0x8D
                            : static_cast<std::uint8_t>(
                                  static_cast<unsigned char>(c) | 0x80));
  }
  return out;
}

Bytes binary_content(std::uint16_t address, const Bytes& data) {
  Bytes out;
  append_u16(out, address);
  append_u16(out, static_cast<std::uint16_t>(data.size()));
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

void append_u16(Bytes& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

Bytes bytes_of(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

Bytes read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void write_file(const std::filesystem::path& path, const Bytes& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(content.data()),
            static_cast<std::streamsize>(content.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace dfy::test
