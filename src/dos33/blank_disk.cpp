// Blank disk layout, shared by the disk maker and the test image builder.
#include "dos33/blank_disk.h"

#include <algorithm>

#include "dos33/catalog.h"
#include "dos33/vtoc.h"

namespace dfy {
namespace {

constexpr bool track_in_use_when_blank(std::uint16_t track) {
  return track <= 2 || track == vtoc_track;
}

}  // namespace

void blank_disk_sector(std::uint16_t track, std::uint16_t sector,
                       std::uint8_t volume, SectorSpan out,
                       std::uint16_t sectors) {
  std::fill(out.begin(), out.end(), std::uint8_t{0});
  if (track != vtoc_track) return;

  if (sector == vtoc_sector) {
    Vtoc vtoc{};
    vtoc.catalog_track = vtoc_track;
    vtoc.catalog_sector =
        static_cast<std::uint8_t>(blank_catalog_first_sector(sectors));
    vtoc.volume = volume;
    vtoc.last_track = vtoc_track;
    vtoc.direction = direction_up;
    auto bytes = sector_bytes(vtoc);
    for (const SignatureByte& sig : vtoc_signature) {
      bytes[sig.offset] = sig.value;
    }
    vtoc.sectors_per_track = static_cast<std::uint8_t>(sectors);
    if (sectors == max_sectors_per_track) {
      vtoc.dos_release = blank_dos_release;
    } else {
      vtoc.unused_0 = blank_dos32_release;
      vtoc.dos_release = blank_dos32_release;
    }
    for (std::uint16_t t = 0; t < track_count; ++t) {
      if (track_in_use_when_blank(t)) continue;
      for (std::uint16_t s = 0; s < sectors; ++s) {
        set_sector_free(vtoc, sectors, t, s, true);
      }
    }
    std::copy(bytes.begin(), bytes.end(), out.begin());
    return;
  }

  // Catalog sector s links to s - 1; sector 1 ends the chain.
  CatalogSector catalog{};
  if (sector >= sectors) return;
  if (sector > 1) {
    catalog.next = {static_cast<std::uint8_t>(vtoc_track),
                    static_cast<std::uint8_t>(sector - 1)};
  }
  auto bytes = sector_bytes(catalog);
  std::copy(bytes.begin(), bytes.end(), out.begin());
}

}  // namespace dfy
