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
                       std::uint8_t volume, SectorSpan out) {
  std::fill(out.begin(), out.end(), std::uint8_t{0});
  if (track != vtoc_track) return;

  if (sector == vtoc_sector) {
    Vtoc vtoc{};
    vtoc.catalog_track = vtoc_track;
    vtoc.catalog_sector = blank_catalog_first_sector;
    vtoc.volume = volume;
    vtoc.last_track = vtoc_track;
    vtoc.direction = direction_up;
    vtoc.dos_release = blank_dos_release;
    auto bytes = sector_bytes(vtoc);
    for (const SignatureByte& sig : vtoc_signature) {
      bytes[sig.offset] = sig.value;
    }
    for (std::uint16_t t = 0; t < track_count; ++t) {
      if (track_in_use_when_blank(t)) continue;
      for (std::uint16_t s = 0; s < sectors_per_track; ++s) {
        set_sector_free(vtoc, t, s, true);
      }
    }
    std::copy(bytes.begin(), bytes.end(), out.begin());
    return;
  }

  // Catalog sector s links to s - 1; sector 1 ends the chain.
  CatalogSector catalog{};
  if (sector > 1) {
    catalog.next = {static_cast<std::uint8_t>(vtoc_track),
                    static_cast<std::uint8_t>(sector - 1)};
  }
  auto bytes = sector_bytes(catalog);
  std::copy(bytes.begin(), bytes.end(), out.begin());
}

}  // namespace dfy
