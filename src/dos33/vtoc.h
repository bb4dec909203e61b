// The volume table of contents (track 17, sector 0): its layout, its
// signature, and the free-sector map with its counter, allocator and release.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "dos33/disk_geometry.h"

namespace dfy {

// VTOC layout. Bytes not named here are never read or changed; they go back
// to the disk exactly as they were read.
//
//   offset  width  field
//   1       1      catalog_track      first catalog sector
//   2       1      catalog_sector
//   3       1      dos_release        must be 3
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

inline constexpr std::uint8_t direction_up = 0x01;
inline constexpr std::uint8_t direction_down = 0xFF;
inline constexpr std::uint8_t pairs_per_list = 122;

// The six bytes that make a sector a DOS 3.3 VTOC.
struct SignatureByte {
  std::size_t offset;
  std::uint8_t value;
};
inline constexpr std::array<SignatureByte, 6> vtoc_signature{{
    {offsetof(Vtoc, dos_release), 3},
    {offsetof(Vtoc, max_pairs), pairs_per_list},
    {offsetof(Vtoc, tracks_per_disk), track_count},
    {offsetof(Vtoc, sectors_per_track), sectors_per_track},
    {offsetof(Vtoc, bytes_per_sector), sector_size & 0xFF},
    {offsetof(Vtoc, bytes_per_sector) + 1, sector_size >> 8},
}};

// Map bit access; the byte order of a track's entry lives only here.
// Tracks above 34 and sectors above 15 have no bit: they read as in use.
bool sector_is_free(const Vtoc& vtoc, std::uint16_t track,
                    std::uint16_t sector);
void set_sector_free(Vtoc& vtoc, std::uint16_t track, std::uint16_t sector,
                     bool free);

// Number of set bits in the map of the run's VTOC, 0 to 560.
std::uint16_t count_free_sectors();

// Claims a free sector in the run's VTOC, scanning from last_track in the
// stored direction: upward 18..34, then downward 17..0, then 18 again,
// sectors 15 down to 0 on each track. Sets last_track and direction to the
// claim and counts it in sectors_allocated. Ends the run with status 3 only
// once all 35 tracks have been tried in this claim.
void allocate_sector(std::uint16_t& track_out, std::uint16_t& sector_out);

// Marks one sector free in the run's VTOC. A track above 34 or a sector
// above 15 (a damaged list) changes nothing.
void free_sector(std::uint16_t track, std::uint16_t sector);

}  // namespace dfy
