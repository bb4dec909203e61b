// The kinds of file that hold a DOS disk, and the one table of them. Each
// format lives in a file of its own (dos_order.cpp, prodos_order.cpp,
// two_img.cpp, nib.cpp, woz.cpp, d13.cpp) with its layout, its detection, its
// decoding and its encoding; the rest of the program reaches it only
// through its row. A new format is one new file, one enum value and one
// row here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "core/disk_geometry.h"

namespace dfy {

enum class ImageFormat : std::uint8_t {
  dos_order,       // .dsk: 143,360 bytes in DOS logical sector order
  prodos_order,    // .po: the same bytes in ProDOS block order
  two_img_dos,     // .2mg: a 64-byte 2IMG header, then DOS-order data
  two_img_prodos,  // .2mg: a 64-byte 2IMG header, then ProDOS-order data
  nib,             // .nib: 35 tracks of 6,656 disk nibbles
  woz1,            // .woz version 1: bit streams in 6,656-byte track blocks
  woz2,            // .woz version 2: bit streams in 512-byte blocks
  // .po, .hdv: a ProDOS volume of 280 to 65,535 512-byte blocks other
  // than one 143,360-byte disk, block n at offset 512n; blocks only
  block_image,
  // .2mg: a 2IMG header, then such a volume's blocks in ProDOS order
  two_img_blocks,
  d13,  // .d13: 116,480 bytes of a 13-sector disk, no skew
};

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

// One format's functions. They work on the open image (image_state.h):
//   detect  whether the file claims to be of this format (its signature,
//           size or name); the first row that claims it opens it
//   open    reads the format's layout from the file's bytes and gets
//           its sectors ready; returns null, or the line that refuses
//           the file (a damaged or cut-short container, a disk of
//           another kind)
//   sector  the bytes of a DOS logical sector in memory, decoded when
//           first asked for; null when the sector cannot be read
//   store   writes bytes [first, first + count) of a sector, already
//           changed in memory, through to the file; false when a write
//           fails (errno tells why)
//   encode  the file's bytes for a whole disk of a shape the format
//           holds, in `out` (large enough for any format): dfy-mkdisk's
//           blank disks
struct FormatRow {
  ImageFormat format;
  // The --format word of dfy-mkdisk and the "format" of dir -j.
  std::string_view name;
  // The extension dfy-mkdisk reads the format from, with its dot.
  std::string_view extension;
  // Whether dfy-mkdisk's --format word and extension make this row's
  // format (of two rows with one name, the newer or plainer variant).
  bool made_by_name;
  bool (*detect)(const ImageHead& head);
  const char* (*open)();
  std::uint8_t* (*sector)(std::uint16_t track, std::uint16_t sector);
  bool (*store)(std::uint16_t track, std::uint16_t sector, std::uint16_t first,
                std::uint16_t count);
  std::span<const std::uint8_t> (*encode)(DiskData disk, std::uint8_t volume,
                                          const DiskShape& shape,
                                          std::span<std::uint8_t> out);
  // The file holds 512-byte blocks and no DOS disk: it is not read into
  // memory but mapped, its blocks served as they are asked for, and no
  // sector of it can be read.
  bool blocks_only = false;
  // The disks the format holds: by their sectors a track.
  Geometries geometries = Geometries::sixteen;
};

// Each format's functions, defined in its own file and used only through
// its row.
bool detect_dos_order(const ImageHead& head);
const char* open_dos_order();
std::uint8_t* dos_order_sector(std::uint16_t track, std::uint16_t sector);
bool store_dos_order(std::uint16_t track, std::uint16_t sector,
                     std::uint16_t first, std::uint16_t count);
std::span<const std::uint8_t> encode_dos_order(DiskData disk,
                                               std::uint8_t volume,
                                               const DiskShape& shape,
                                               std::span<std::uint8_t> out);

bool detect_prodos_order(const ImageHead& head);
const char* open_prodos_order();
std::uint8_t* prodos_order_sector(std::uint16_t track, std::uint16_t sector);
bool store_prodos_order(std::uint16_t track, std::uint16_t sector,
                        std::uint16_t first, std::uint16_t count);
std::span<const std::uint8_t> encode_prodos_order(DiskData disk,
                                                  std::uint8_t volume,
                                                  const DiskShape& shape,
                                                  std::span<std::uint8_t> out);

bool detect_two_img_dos(const ImageHead& head);
bool detect_two_img_prodos(const ImageHead& head);
const char* open_two_img();
std::uint8_t* two_img_sector(std::uint16_t track, std::uint16_t sector);
bool store_two_img(std::uint16_t track, std::uint16_t sector,
                   std::uint16_t first, std::uint16_t count);
std::span<const std::uint8_t> encode_two_img_dos(DiskData disk,
                                                 std::uint8_t volume,
                                                 const DiskShape& shape,
                                                 std::span<std::uint8_t> out);
std::span<const std::uint8_t> encode_two_img_prodos(
    DiskData disk, std::uint8_t volume, const DiskShape& shape,
    std::span<std::uint8_t> out);

bool detect_nib(const ImageHead& head);
const char* open_nib();
std::uint8_t* nib_sector(std::uint16_t track, std::uint16_t sector);
bool store_nib(std::uint16_t track, std::uint16_t sector, std::uint16_t first,
               std::uint16_t count);
std::span<const std::uint8_t> encode_nib(DiskData disk, std::uint8_t volume,
                                         const DiskShape& shape,
                                         std::span<std::uint8_t> out);

bool detect_block_image(const ImageHead& head);
bool detect_two_img_blocks(const ImageHead& head);
const char* open_block_image();
const char* open_two_img_blocks();
std::uint8_t* no_sector(std::uint16_t track, std::uint16_t sector);
bool store_no_sector(std::uint16_t track, std::uint16_t sector,
                     std::uint16_t first, std::uint16_t count);

bool detect_woz1(const ImageHead& head);
bool detect_woz2(const ImageHead& head);
const char* open_woz();
std::uint8_t* woz_sector(std::uint16_t track, std::uint16_t sector);
bool store_woz(std::uint16_t track, std::uint16_t sector, std::uint16_t first,
               std::uint16_t count);
std::span<const std::uint8_t> encode_woz1(DiskData disk, std::uint8_t volume,
                                          const DiskShape& shape,
                                          std::span<std::uint8_t> out);
std::span<const std::uint8_t> encode_woz2(DiskData disk, std::uint8_t volume,
                                          const DiskShape& shape,
                                          std::span<std::uint8_t> out);

bool detect_d13(const ImageHead& head);
const char* open_d13();
std::uint8_t* d13_sector(std::uint16_t track, std::uint16_t sector);
bool store_d13(std::uint16_t track, std::uint16_t sector, std::uint16_t first,
               std::uint16_t count);
std::span<const std::uint8_t> encode_d13(DiskData disk, std::uint8_t volume,
                                         const DiskShape& shape,
                                         std::span<std::uint8_t> out);

// The formats in the order detection tries them: the signatures first
// (a 2IMG of a volume larger than one disk before the others), a block
// volume by a .po or .hdv name and a size of whole blocks other than one
// disk's, then NIB by its size, .d13 by its size or name, ProDOS order by
// a .po or .hdv name, and DOS order, which claims every file.
inline constexpr std::array<FormatRow, 10> format_table{{
    {ImageFormat::woz1, "woz", ".woz", false, detect_woz1, open_woz, woz_sector,
     store_woz, encode_woz1, false, Geometries::both},
    {ImageFormat::woz2, "woz", ".woz", true, detect_woz2, open_woz, woz_sector,
     store_woz, encode_woz2, false, Geometries::both},
    {ImageFormat::two_img_blocks, "2mg", ".2mg", false, detect_two_img_blocks,
     open_two_img_blocks, no_sector, store_no_sector, encode_two_img_prodos,
     true},
    {ImageFormat::two_img_prodos, "2mg", ".2mg", false, detect_two_img_prodos,
     open_two_img, two_img_sector, store_two_img, encode_two_img_prodos},
    {ImageFormat::two_img_dos, "2mg", ".2mg", true, detect_two_img_dos,
     open_two_img, two_img_sector, store_two_img, encode_two_img_dos},
    {ImageFormat::block_image, "po", ".po", false, detect_block_image,
     open_block_image, no_sector, store_no_sector, encode_prodos_order, true},
    {ImageFormat::nib, "nib", ".nib", true, detect_nib, open_nib, nib_sector,
     store_nib, encode_nib, false, Geometries::both},
    {ImageFormat::d13, "d13", ".d13", true, detect_d13, open_d13, d13_sector,
     store_d13, encode_d13, false, Geometries::thirteen},
    {ImageFormat::prodos_order, "po", ".po", true, detect_prodos_order,
     open_prodos_order, prodos_order_sector, store_prodos_order,
     encode_prodos_order},
    {ImageFormat::dos_order, "dsk", ".dsk", true, detect_dos_order,
     open_dos_order, dos_order_sector, store_dos_order, encode_dos_order},
}};

constexpr const FormatRow& format_row(ImageFormat format) {
  for (const FormatRow& row : format_table) {
    if (row.format == format) return row;
  }
  return format_table.back();
}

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
