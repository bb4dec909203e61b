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

// The bytes that make a sector a DOS VTOC, besides byte 53, which must
// hold the disk's own sectors a track. Byte 3, the release of DOS that
// formatted the disk, is not among them: DOS itself never reads it, and
// disks formatted by other releases hold other values there.
struct SignatureByte {
  std::size_t offset;
  std::uint8_t value;
};
inline constexpr std::array<SignatureByte, 4> vtoc_signature{{
    {offsetof(Vtoc, max_pairs), pairs_per_list},
    {offsetof(Vtoc, tracks_per_disk), track_count},
    {offsetof(Vtoc, bytes_per_sector), sector_size & 0xFF},
    {offsetof(Vtoc, bytes_per_sector) + 1, sector_size >> 8},
}};

// The release byte a blank disk gets, as DOS 3.3 writes it, and as DOS
// 3.2 writes it on a 13-sector disk (in byte 0 as well).
inline constexpr std::uint8_t blank_dos_release = 3;
inline constexpr std::uint8_t blank_dos32_release = 2;

// Whether `vtoc` is the VTOC of a disk of `sectors` sectors a track.
bool vtoc_signature_holds(const Vtoc& vtoc, std::uint16_t sectors);

// Map bit access; the layout of a track's entry lives only here. On a
// 16-sector disk sector s is bit s of the big-endian word in the entry's
// first two bytes (15..8 in byte 0, 7..0 in byte 1); on a 13-sector disk
// it is bit s + 3 (12..5 in byte 0, 4..0 in byte 1 bits 7..3). Tracks
// above 34 and sectors past the disk's last have no bit: they read as in
// use. `sectors` is the disk's sectors a track.
bool sector_is_free(const Vtoc& vtoc, std::uint16_t sectors,
                    std::uint16_t track, std::uint16_t sector);
void set_sector_free(Vtoc& vtoc, std::uint16_t sectors, std::uint16_t track,
                     std::uint16_t sector, bool free);
// The same on the run's disk.
bool sector_is_free(const Vtoc& vtoc, std::uint16_t track,
                    std::uint16_t sector);
void set_sector_free(Vtoc& vtoc, std::uint16_t track, std::uint16_t sector,
                     bool free);

// Number of set bits in the map of the run's VTOC, 0 to 560.
std::uint16_t count_free_sectors();

// Claims a free sector in the run's VTOC, scanning from last_track in the
// stored direction: upward 18..34, then downward 17..0, then 18 again,
// sectors 15 (12 on a 13-sector disk) down to 0 on each track. Sets
// last_track and direction to the claim and counts it in
// sectors_allocated. Ends the run with status 3 only once all 35 tracks
// have been tried in this claim.
void allocate_sector(std::uint16_t& track_out, std::uint16_t& sector_out);

// Marks one sector free in the run's VTOC. A track above 34 or a sector
// past the disk's last (a damaged list) changes nothing.
void free_sector(std::uint16_t track, std::uint16_t sector);

}  // namespace dfy
