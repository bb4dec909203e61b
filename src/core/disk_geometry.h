// Geometry of a DOS disk image and the little-endian field helpers shared
// by every on-disk structure.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace dfy {

// A disk is 35 tracks of 256-byte sectors: 16 sectors a track on a DOS 3.3
// disk, 13 on a DOS 3.2 one. A DOS 3.3 image holds them in DOS logical
// sector order, with no header: sector (T, S) starts at (T * 16 + S) * 256.
// In memory every disk has that layout, 16 sector places a track, and a
// 13-sector disk leaves places 13 to 15 of each track unused; so a sector's
// place, and the index of its flag in a table of all sectors, is
// T * 16 + S whatever the disk.
inline constexpr std::uint16_t track_count = 35;
inline constexpr std::uint16_t max_sectors_per_track = 16;
inline constexpr std::uint16_t sectors_per_track_dos32 = 13;
inline constexpr std::uint16_t sector_size = 256;
inline constexpr std::uint32_t image_size =
    std::uint32_t{track_count} * max_sectors_per_track * sector_size;
static_assert(image_size == 143360);

// The sectors of the largest disk: the size of every table of sectors.
inline constexpr std::uint16_t max_sector_count =
    track_count * max_sectors_per_track;

// The place of sector (T, S) among a disk's sectors in memory.
constexpr std::size_t sector_place_index(std::uint16_t track,
                                         std::uint16_t sector) {
  return std::size_t{track} * max_sectors_per_track + sector;
}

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

// Whether a link or pair names one of the sectors of a disk with
// `sectors` sectors a track.
constexpr bool on_disk(TrackSector ts, std::uint16_t sectors) {
  return ts.track < track_count && ts.sector < sectors;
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
