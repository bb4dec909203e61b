// The boot sector test and the greeting name.
#include "dos33/boot_tracks.h"

namespace dfy {

bool has_dos_boot_sector(DiskBytes disk) {
  return sector_of_disk(disk, 0, 0)[0] == dos_boot_sector_count;
}

void put_greeting(DiskBytes disk, const AppleName& name) {
  const SectorSpan sector =
      sector_of_disk(disk, greeting_sector.track, greeting_sector.sector);
  for (std::size_t i = 0; i < apple_name_length; ++i) {
    sector[greeting_offset + i] = static_cast<std::uint8_t>(name[i] | 0x80);
  }
}

}  // namespace dfy
