// The boot sector test and the greeting name.
#include "dos33/boot_tracks.h"

#include <algorithm>

namespace dfy {

bool has_dos_boot_sector(DiskBytes disk, std::uint16_t sectors) {
  const SectorSpan boot = sector_of_disk(disk, 0, 0);
  if (sectors != max_sectors_per_track) {
    return std::any_of(boot.begin(), boot.end(),
                       [](std::uint8_t b) { return b != 0; });
  }
  return boot[0] == dos_boot_sector_count;
}

void put_greeting(DiskBytes disk, const AppleName& name) {
  const SectorSpan sector =
      sector_of_disk(disk, greeting_sector.track, greeting_sector.sector);
  for (std::size_t i = 0; i < apple_name_length; ++i) {
    sector[greeting_offset + i] = static_cast<std::uint8_t>(name[i] | 0x80);
  }
}

}  // namespace dfy
