// Geometry of a DOS 3.3 disk image and the little-endian field helpers
// shared by every on-disk structure.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace dfy {

// An image is 35 tracks of 16 sectors of 256 bytes in DOS 3.3 logical
// sector order, with no header: sector (T, S) starts at (T * 16 + S) * 256.
inline constexpr std::uint16_t track_count = 35;
inline constexpr std::uint16_t sectors_per_track = 16;
inline constexpr std::uint16_t sector_size = 256;
inline constexpr std::uint32_t image_size =
    std::uint32_t{track_count} * sectors_per_track * sector_size;
static_assert(image_size == 143360);

// Every chain walk (catalog, track/sector lists) gives up once its count
// reaches the number of sectors on the disk.
inline constexpr std::uint16_t walk_limit = track_count * sectors_per_track;

// The VTOC and the catalog live on this track.
inline constexpr std::uint16_t vtoc_track = 17;
inline constexpr std::uint16_t vtoc_sector = 0;

using SectorBuffer = std::array<std::uint8_t, sector_size>;
using SectorSpan = std::span<std::uint8_t, sector_size>;
using ConstSectorSpan = std::span<const std::uint8_t, sector_size>;

// A two-byte link or track/sector pair; 0/0 means "none".
struct TrackSector {
  std::uint8_t track;
  std::uint8_t sector;
};
static_assert(sizeof(TrackSector) == 2);

constexpr bool is_none(TrackSector ts) {
  return ts.track == 0 && ts.sector == 0;
}

// Whether a link or pair names one of the disk's 560 sectors.
constexpr bool on_disk(TrackSector ts) {
  return ts.track < track_count && ts.sector < sectors_per_track;
}

// Numbers wider than a byte are stored low byte first.
constexpr std::uint16_t get_u16le(std::span<const std::uint8_t, 2> field) {
  return static_cast<std::uint16_t>(field[0] | (field[1] << 8));
}
constexpr void put_u16le(std::span<std::uint8_t, 2> field,
                         std::uint16_t value) {
  field[0] = static_cast<std::uint8_t>(value & 0xFF);
  field[1] = static_cast<std::uint8_t>(value >> 8);
}

constexpr std::uint32_t get_u32le(std::span<const std::uint8_t, 4> field) {
  return static_cast<std::uint32_t>(field[0]) |
         (static_cast<std::uint32_t>(field[1]) << 8) |
         (static_cast<std::uint32_t>(field[2]) << 16) |
         (static_cast<std::uint32_t>(field[3]) << 24);
}
constexpr void put_u32le(std::span<std::uint8_t, 4> field,
                         std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i)
    field[i] = static_cast<std::uint8_t>((value >> (8 * i)) & 0xFF);
}

// The same, for a field at a byte offset of a longer structure (a file
// header, a chunk); the field must lie inside `bytes`.
constexpr std::uint16_t get_u16le(std::span<const std::uint8_t> bytes,
                                  std::size_t at) {
  return get_u16le(bytes.subspan(at).first<2>());
}
constexpr std::uint32_t get_u32le(std::span<const std::uint8_t> bytes,
                                  std::size_t at) {
  return get_u32le(bytes.subspan(at).first<4>());
}
constexpr void put_u16le(std::span<std::uint8_t> bytes, std::size_t at,
                         std::uint16_t value) {
  put_u16le(bytes.subspan(at).first<2>(), value);
}
constexpr void put_u32le(std::span<std::uint8_t> bytes, std::size_t at,
                         std::uint32_t value) {
  put_u32le(bytes.subspan(at).first<4>(), value);
}

// A disk structure made only of byte members, viewed as the 256 bytes of
// the sector it is read from or written to.
template <typename Record>
SectorSpan sector_bytes(Record& record) {
  static_assert(sizeof(Record) == sector_size);
  return SectorSpan(reinterpret_cast<std::uint8_t*>(&record), sector_size);
}

}  // namespace dfy
