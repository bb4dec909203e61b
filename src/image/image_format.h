// The kinds of file that hold a DOS disk, and the one table of them. Each
// format lives in a file of its own (dos_order.cpp, prodos_order.cpp,
// two_img.cpp, block_image.cpp, nib.cpp, woz.cpp, d13.cpp) with its layout,
// its detection, its decoding and its encoding, and exports only its row;
// the rest of the program reaches it only through that row, and tells one
// format from another by its row (its address or its fields). A new format
// is one new file, its row's line in the table here and the build file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "core/disk_geometry.h"

namespace dfy {

// A whole disk, its 143,360 bytes in DOS logical order (on a 13-sector
// disk, places 13 to 15 of each track are not part of it).
using DiskData = std::span<const std::uint8_t, image_size>;

// What a new file must know of the disk it holds besides its bytes: its
// sectors a track, and on a 13-sector disk the sectors that were never
// written, which a nibble image gives no data field (by place T * 16 + S;
// null: every sector has its data field).
using SectorMarks = std::array<bool, max_sector_count>;
struct DiskShape {
  std::uint16_t sectors_per_track = max_sectors_per_track;
  const SectorMarks* never_written = nullptr;
};

// The disks a format can hold: by their sectors a track.
enum class Geometries : std::uint8_t {
  sixteen = 1,
  thirteen = 2,
  both = 3,
};
constexpr bool holds_geometry(Geometries held, std::uint16_t sectors) {
  return (static_cast<unsigned>(held) &
          (sectors == max_sectors_per_track ? 1u : 2u)) != 0;
}

// What detection looks at: the file's first bytes (at least its first
// 8 KiB, or the whole file when shorter), its size and its name.
struct ImageHead {
  std::span<const std::uint8_t> bytes;
  std::uint64_t size;
  std::string_view name;
};

// The slot of a track that holds each DOS logical sector, in a file that
// lays a track out as 16 sector-sized slots in a row.
using SectorSkew = std::array<std::uint8_t, max_sectors_per_track>;

// What tells apart two formats that share one set of functions.
struct FormatVariant {
  // Sector images (DOS order, ProDOS order, their 2IMG files): the slot
  // of each logical sector.
  const SectorSkew* skew = nullptr;
  // WOZ: the version, 1 or 2.
  std::uint8_t woz_version = 0;
};

struct FormatRow;

// One format's functions. They work on the open image (image_state.h),
// whose row is the format's own:
//   detect  whether the file claims to be of this format (its signature,
//           size or name); the first row that claims it opens it
//   open    reads the format's layout from the file's bytes and gets
//           its sectors ready; returns null, or the line that refuses
//           the file (a damaged or cut-short container, a disk of
//           another kind)
//   sector  the bytes of a DOS logical sector in memory, decoded when
//           first asked for; null when the sector cannot be read (`row`
//           is the format's own, whose variant the function reads)
//   store   writes bytes [first, first + count) of a sector, already
//           changed in memory, through to the file; false when a write
//           fails (errno tells why)
//   encode  the file's bytes, in the row's variant, for a whole disk of a
//           shape the format holds, in `out` (large enough for any
//           format): dfy-mkdisk's blank disks
using EncodeDisk = std::span<const std::uint8_t> (*)(
    const FormatRow& row, DiskData disk, std::uint8_t volume,
    const DiskShape& shape, std::span<std::uint8_t> out);

struct FormatRow {
  // The --format word of dfy-mkdisk and the "format" of dir -j.
  std::string_view name;
  // The extension dfy-mkdisk reads the format from, with its dot.
  std::string_view extension;
  // Whether dfy-mkdisk's --format word and extension make this row's
  // format (of two rows with one name, the newer or plainer variant).
  bool made_by_name;
  // The place of that word in the list of the usage texts (1 first).
  std::uint8_t word_place = 0;
  bool (*detect)(const ImageHead& head);
  const char* (*open)();
  std::uint8_t* (*sector)(const FormatRow& row, std::uint16_t track,
                          std::uint16_t sector);
  bool (*store)(const FormatRow& row, std::uint16_t track, std::uint16_t sector,
                std::uint16_t first, std::uint16_t count);
  EncodeDisk encode;
  // The file holds 512-byte blocks and no DOS disk: it is not read into
  // memory but mapped, its blocks served as they are asked for, and no
  // sector of it can be read.
  bool blocks_only = false;
  // The file holds the disk's nibbles as a drive reads them (NIB, WOZ):
  // a sector whose data field is damaged can be written anew, and a
  // 13-sector disk's sectors that were never written have no data field.
  bool holds_nibbles = false;
  // The file is a bare sector image of one disk, in DOS or ProDOS order
  // (no header): its size alone tells it a disk, and its catalog may show
  // that it holds the other of the two orders.
  bool bare_sectors = false;
  // The disks the format holds: by their sectors a track.
  Geometries geometries = Geometries::sixteen;
  FormatVariant variant = {};
};

// The longest --format word a row may have (what dir -j makes room for).
inline constexpr std::size_t longest_format_word = 8;

// Each format's row, the one thing its file exports (its functions are
// the file's own).
extern const FormatRow woz1_row;            // woz.cpp
extern const FormatRow woz2_row;            // woz.cpp
extern const FormatRow two_img_blocks_row;  // two_img.cpp
extern const FormatRow two_img_prodos_row;  // two_img.cpp
extern const FormatRow two_img_dos_row;     // two_img.cpp
extern const FormatRow block_image_row;     // block_image.cpp
extern const FormatRow nib_row;             // nib.cpp
extern const FormatRow d13_row;             // d13.cpp
extern const FormatRow prodos_order_row;    // prodos_order.cpp
extern const FormatRow dos_order_row;       // dos_order.cpp

// The formats in the order detection tries them: the signatures first
// (a 2IMG of a volume larger than one disk before the others), a block
// volume by a .po or .hdv name and a size of whole blocks other than one
// disk's, then NIB by its size, .d13 by its size or name, ProDOS order by
// a .po or .hdv name, and DOS order, which claims every file.
inline constexpr std::array<const FormatRow*, 10> format_table{
    &woz1_row,
    &woz2_row,
    &two_img_blocks_row,
    &two_img_prodos_row,
    &two_img_dos_row,
    &block_image_row,
    &nib_row,
    &d13_row,
    &prodos_order_row,
    &dos_order_row};

// Whether `name` ends in `extension` (".po"), letters in either case.
constexpr bool name_has_extension(std::string_view name,
                                  std::string_view extension) {
  if (name.size() < extension.size()) return false;
  const std::string_view end = name.substr(name.size() - extension.size());
  for (std::size_t i = 0; i < end.size(); ++i) {
    const char c = end[i];
    const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
    if (lower != extension[i]) return false;
  }
  return true;
}

}  // namespace dfy
