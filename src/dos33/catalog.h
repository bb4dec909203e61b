// The catalog: its sectors, file entries, type codes and names, and the one
// walk through which every command reads it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/disk_geometry.h"
#include "core/disk_records.h"

namespace dfy {

inline constexpr std::uint8_t deleted_marker = 0xFF;
// A deleted entry keeps the track of its first track/sector list in the
// last name byte, where byte 0 held it, so the file can still be found.
inline constexpr std::size_t deleted_list_track_offset =
    offsetof(CatalogEntry, name) + apple_name_length - 1;
static_assert(deleted_list_track_offset == 32);
inline constexpr std::size_t entries_per_catalog_sector = 7;

// Catalog sector: a link to the next catalog sector (0/0 ends the chain)
// and seven entries starting at byte 11.
struct CatalogSector {
  std::uint8_t unused_0;
  TrackSector next;
  std::array<std::uint8_t, 8> unused_3;
  std::array<CatalogEntry, entries_per_catalog_sector> entries;
};
static_assert(sizeof(CatalogSector) == sector_size);
static_assert(offsetof(CatalogSector, next) == 1);
static_assert(offsetof(CatalogSector, entries) == 11);

constexpr std::size_t catalog_entry_offset(std::size_t index) {
  return offsetof(CatalogSector, entries) + index * sizeof(CatalogEntry);
}
static_assert(catalog_entry_offset(6) == 221);

// Type codes in bits 0-6 of the entry's type byte.
enum class FileType : std::uint8_t {
  text = 0x00,
  integer_basic = 0x01,
  applesoft = 0x02,
  binary = 0x04,
  s_type = 0x08,
  relocatable = 0x10,
  x_type = 0x20,
  y_type = 0x40,
};
inline constexpr std::uint8_t locked_flag = 0x80;
inline constexpr std::uint8_t type_code_mask = 0x7F;

constexpr bool entry_is_free_slot(const CatalogEntry& entry) {
  return entry.list_track == deleted_marker || entry.name[0] == 0x00;
}

// Returns 0 to go on with the walk, nonzero to stop at this entry.
using CatalogVisitor = std::uint16_t (*)(const CatalogEntry& entry);

// Walks the catalog chain from the VTOC's link and hands every entry to the
// visitor until one returns nonzero. Then sets entry_pos to that entry and
// returns the result; returns 0 when the chain ends first. Ends the run
// with status 2 once a 559th catalog sector has been read, and with status
// 1 for a link outside the disk. Writes nothing.
std::uint16_t walk_catalog(CatalogVisitor visitor);

// The position of the entry a visitor is being handed, during the call.
EntryPosition visited_position();

// One flag per sector of the disk, indexed by track * 16 + sector.
using SectorFlags = std::array<bool, max_sector_count>;

// Sets the flags of the VTOC and of every catalog sector on the chain from
// the VTOC's link: the sectors that no file may give back to the free map.
// The chain is followed until its end, a link outside the disk, a sector
// already flagged (a loop) or the walk limit; nothing fails and nothing is
// written.
void flag_disk_structures(SectorFlags& flags);

// True for a sector on the disk whose flag is set.
bool is_flagged(const SectorFlags& flags, TrackSector ts);

// Stops at the live entry whose name equals target_name (bit 7 of the disk
// name ignored) and copies it into the run's entry.
std::uint16_t match_name(const CatalogEntry& entry);

// The folded form of a name character: bit 7 cleared, as match_name clears
// it, and an ASCII lower-case letter made upper case.
constexpr std::uint8_t fold_name_char(std::uint8_t c) {
  const auto plain = static_cast<std::uint8_t>(c & 0x7F);
  return plain >= 'a' && plain <= 'z' ? static_cast<std::uint8_t>(plain - 0x20)
                                      : plain;
}

// Whether a live entry's name equals target_name when the case of ASCII
// letters is ignored.
bool name_matches_ignoring_case(const CatalogEntry& entry);

// Stops at the first live entry whose name equals target_name ignoring the
// case of ASCII letters, and copies it into the run's entry.
std::uint16_t match_name_ignoring_case(const CatalogEntry& entry);

// Stops at the first deleted or never-used entry.
std::uint16_t find_free_slot(const CatalogEntry& entry);

}  // namespace dfy
