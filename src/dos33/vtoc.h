// The volume table of contents (track 17, sector 0): its layout, its
// signature, and the free-sector map with its counter, allocator and release.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/disk_geometry.h"
#include "core/disk_records.h"

namespace dfy {

inline constexpr std::uint8_t direction_up = 0x01;
inline constexpr std::uint8_t direction_down = 0xFF;
inline constexpr std::uint8_t pairs_per_list = 122;

// The five bytes that make a sector a DOS 3.3 VTOC. Byte 3, the release of
// DOS that formatted the disk, is not among them: DOS itself never reads
// it, and disks formatted by other releases hold other values there.
struct SignatureByte {
  std::size_t offset;
  std::uint8_t value;
};
inline constexpr std::array<SignatureByte, 5> vtoc_signature{{
    {offsetof(Vtoc, max_pairs), pairs_per_list},
    {offsetof(Vtoc, tracks_per_disk), track_count},
    {offsetof(Vtoc, sectors_per_track), sectors_per_track},
    {offsetof(Vtoc, bytes_per_sector), sector_size & 0xFF},
    {offsetof(Vtoc, bytes_per_sector) + 1, sector_size >> 8},
}};

// The release byte a blank disk gets, as DOS 3.3 writes it.
inline constexpr std::uint8_t blank_dos_release = 3;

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
