// The boot tracks of a DOS 3.3 disk: tracks 0-2, where a bootable disk
// keeps DOS itself, and the name of the program DOS runs when it boots.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/disk_records.h"
#include "dos33/whole_disk.h"

namespace dfy {

inline constexpr std::uint16_t boot_track_count = 3;

// Track 0 sector 0 of a disk that boots starts with the number of sectors
// the boot ROM loads, 1 for DOS 3.3.
inline constexpr std::uint8_t dos_boot_sector_count = 0x01;

// The greeting program's name: 30 bytes at 0x75 to 0x92 of track 1
// sector 9, bit 7 set, padded with 0xA0.
inline constexpr TrackSector greeting_sector{1, 9};
inline constexpr std::size_t greeting_offset = 0x75;
static_assert(greeting_offset + apple_name_length - 1 == 0x92);

// Whether the disk's track 0 sector 0 starts as a DOS 3.3 boot sector; on
// a 13-sector disk, whose boot sector DOS 3.2 keeps in its 5-and-3 form,
// whether it holds anything but zeros.
bool has_dos_boot_sector(DiskBytes disk,
                         std::uint16_t sectors = max_sectors_per_track);

// Writes `name` (bit 7 clear, space padded) as the disk's greeting.
void put_greeting(DiskBytes disk, const AppleName& name);

}  // namespace dfy
