// The on-disk records the run context carries: a catalog file entry, the
// Apple file name it holds, and the volume table of contents.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/disk_geometry.h"

namespace dfy {

inline constexpr std::size_t apple_name_length = 30;

// A file name as the run holds it: 30 characters, bit 7 clear, padded with
// spaces. On the disk the same characters are stored with bit 7 set.
using AppleName = std::array<std::uint8_t, apple_name_length>;

// File entry, 35 bytes, the same layout on the disk and in memory:
//
//   offset  width  field
//   0       1      list_track   first track/sector list; 0xFF = deleted
//   1       1      list_sector
//   2       1      type         FileType code in bits 0-6, locked in bit 7
//   3       30     name         bit 7 set, padded with 0xA0
//   33      2      length       sectors, little-endian
//
// Byte 0 and byte 3 alone decide the entry's state: deleted when byte 0 is
// 0xFF, never used when byte 3 is 0x00, otherwise live.
struct CatalogEntry {
  std::uint8_t list_track;
  std::uint8_t list_sector;
  std::uint8_t type;
  std::array<std::uint8_t, apple_name_length> name;
  std::array<std::uint8_t, 2> length;
};
static_assert(sizeof(CatalogEntry) == 35);
static_assert(offsetof(CatalogEntry, type) == 2);
static_assert(offsetof(CatalogEntry, name) == 3);
static_assert(offsetof(CatalogEntry, length) == 33);

// Byte offset of an entry in the image.
using EntryPosition = std::uint32_t;

// VTOC layout. Bytes not named here are never read or changed; they go back
// to the disk exactly as they were read.
//
//   offset  width  field
//   1       1      catalog_track      first catalog sector
//   2       1      catalog_sector
//   3       1      dos_release        DOS release that formatted the disk
//   6       1      volume
//   39      1      max_pairs          pairs per track/sector list; must be 122
//   48      1      last_track         track of the allocator's last claim
//   49      1      direction          1 = towards higher tracks, else lower
//   52      1      tracks_per_disk    must be 35
//   53      1      sectors_per_track  must be 16
//   54      2      bytes_per_sector   little-endian; must be 256
//   56      140    free_map           4 bytes per track 0-34
//
// Free-sector map entry of track t (offset 56 + 4t): byte 0 holds sectors
// 15..8 (bit s-8), byte 1 sectors 7..0 (bit s); bytes 2 and 3 are unused.
// A set bit means the sector is free.
struct Vtoc {
  std::uint8_t unused_0;
  std::uint8_t catalog_track;
  std::uint8_t catalog_sector;
  std::uint8_t dos_release;
  std::array<std::uint8_t, 2> unused_4;
  std::uint8_t volume;
  std::array<std::uint8_t, 32> unused_7;
  std::uint8_t max_pairs;
  std::array<std::uint8_t, 8> unused_40;
  std::uint8_t last_track;
  std::uint8_t direction;
  std::array<std::uint8_t, 2> unused_50;
  std::uint8_t tracks_per_disk;
  std::uint8_t sectors_per_track;
  std::array<std::uint8_t, 2> bytes_per_sector;
  std::array<std::uint8_t, 4 * track_count> free_map;
  std::array<std::uint8_t, 60> unused_196;
};
static_assert(sizeof(Vtoc) == sector_size);
static_assert(offsetof(Vtoc, catalog_track) == 1);
static_assert(offsetof(Vtoc, catalog_sector) == 2);
static_assert(offsetof(Vtoc, dos_release) == 3);
static_assert(offsetof(Vtoc, volume) == 6);
static_assert(offsetof(Vtoc, max_pairs) == 39);
static_assert(offsetof(Vtoc, last_track) == 48);
static_assert(offsetof(Vtoc, direction) == 49);
static_assert(offsetof(Vtoc, tracks_per_disk) == 52);
static_assert(offsetof(Vtoc, sectors_per_track) == 53);
static_assert(offsetof(Vtoc, bytes_per_sector) == 54);
static_assert(offsetof(Vtoc, free_map) == 56);

}  // namespace dfy
