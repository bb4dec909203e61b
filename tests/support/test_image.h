// Builds DOS 3.3 and DOS 3.2 (13-sector) images for tests: a blank
// initialised disk, files placed anywhere, and any byte damaged on purpose.
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <set>
#include <span>
#include <string_view>
#include <vector>

#include "core/disk_geometry.h"
#include "dos33/catalog.h"
#include "image/image_format.h"

namespace dfy::test {

using Bytes = std::vector<std::uint8_t>;

// Where add_file put a file.
struct PlacedFile {
  EntryPosition entry_pos;
  std::vector<TrackSector> lists;
  std::vector<TrackSector> data;
};

class TestImage {
 public:
  // A blank disk from the project's own blank layout; `sectors` a track:
  // 16, or 13 for a DOS 3.2 disk.
  explicit TestImage(std::uint8_t volume = 254, int sectors = 16);

  // The disk in memory as DOS 3.3 lays out its 560 sectors, sector (T, S)
  // at sector_offset(T, S); a 13-sector disk leaves sectors 13-15 of each
  // track zero.
  Bytes bytes;
  int sectors_per_track = 16;

  std::span<std::uint8_t, sector_size> sector(int track, int sector);
  std::span<std::uint8_t, sector_size> vtoc() { return sector(17, 0); }
  // Overwrites bytes of a sector from `offset` on.
  void poke(int track, int sector, int offset,
            std::initializer_list<std::uint8_t> values);
  void poke(int track, int sector, int offset, std::span<const std::uint8_t>);

  // The free-sector map of the VTOC.
  bool is_free(int track, int sector);
  void set_free(int track, int sector, bool free);
  int free_count();
  // Takes the next free sector (tracks 18..34, then 16..3, sectors 15..0,
  // or 12..0) and marks it in use.
  TrackSector take_sector();

  // Writes a track/sector list sector.
  void write_list(TrackSector at, TrackSector next,
                  const std::vector<TrackSector>& pairs,
                  std::uint16_t sector_offset = 0);
  // Writes a catalog entry into a slot of a catalog sector.
  EntryPosition set_entry(TrackSector catalog, int slot, std::string_view name,
                          std::uint8_t type, TrackSector list,
                          std::uint16_t length);
  // Writes an entry into the first free slot of the blank catalog chain.
  EntryPosition add_entry(std::string_view name, std::uint8_t type,
                          TrackSector list, std::uint16_t length);
  // Places a whole file: its content cut into 256-byte data sectors (the
  // last one zero filled), its lists, and its entry with the length
  // counting lists and data. Sectors come from take_sector.
  PlacedFile add_file(std::string_view name, std::uint8_t type,
                      const Bytes& content);

  // Saves the disk as a .dsk (16 sectors) or .d13 (13 sectors) file.
  void save(const std::filesystem::path& path) const;
  // Saves the disk as a file of `format`, made by the program's own image
  // writer; `volume` goes into the address fields and the 2IMG header.
  void save(const std::filesystem::path& path, const FormatRow* format,
            std::uint8_t volume = 254) const;
};

// Every format a disk can be saved in.
inline constexpr const FormatRow* all_image_formats[] = {
    &dos_order_row, &prodos_order_row, &two_img_dos_row, &two_img_prodos_row,
    &nib_row,       &woz1_row,         &woz2_row};
// Every format a 13-sector disk can be saved in.
inline constexpr const FormatRow* all_13_sector_formats[] = {
    &d13_row, &nib_row, &woz1_row, &woz2_row};
// A short name for test output and file names ("dsk", "po", "2mg-dos",
// "2mg-po", "nib", "woz1", "woz2", "d13").
const char* format_name(const FormatRow* format);
// A file name extension dfy reads the format from (".dsk", ".po", ".2mg",
// ".nib", ".woz", ".d13").
const char* format_extension(const FormatRow* format);

// The format of an image file, decided as dfy decides it: WOZ and 2IMG by
// their headers, NIB by its size, .d13 by its size, ProDOS order by a name
// ending in .po (either case), DOS order otherwise.
const FormatRow* image_format_of(const Bytes& file,
                                 const std::filesystem::path& name);

// The disk an image file holds, as its 143,360 bytes in DOS logical order.
// Nibble images are decoded independently of the program's readers: each
// sector is found by its address field and its data field is decoded with
// the 6-and-2 codec (the tests' own 5-and-3 decoder for a 13-sector disk,
// whose never-written sectors read as zeros). Throws std::runtime_error naming
// the first sector that cannot be found or decoded.
Bytes decode_image(const Bytes& file, const FormatRow* format);
// decode_image of a file, in the format image_format_of gives it.
Bytes dos_order_of(const std::filesystem::path& path);

// Where the 343 nibbles of a sector's data field (after its prologue)
// start in a nibble image: for NIB a byte offset into the file, for WOZ
// the offset of the first nibble's first bit from the start of the file,
// in bits (the bit is bit 7 - offset % 8 of byte offset / 8). Throws when
// the sector is not found. For damaging a sector on purpose.
std::size_t data_field_position(const Bytes& file, const FormatRow* format,
                                int track, int sector);
// Flips one bit of a nibble image: a byte offset and bit (0-7, 7 the top
// bit) for NIB, a bit offset as data_field_position gives for WOZ. A WOZ
// file's CRC is recomputed so that only the track data is damaged.
void flip_bit(Bytes& file, const FormatRow* format, std::size_t position,
              int bit = 0);

// The CRC-32 of WOZ files (zlib's), continuing `crc` (0 to start).
std::uint32_t crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc = 0);

// A 13-sector disk as DOS 3.2 writes one, encoded by the tests alone:
// `image` (a 13-sector TestImage) as a NIB or WOZ file (woz1, woz2) of
// address fields with the prologue D5 AA B5, in DOS 3.2's physical
// interleave, and 5-and-3 data fields; the sectors in `never_written`
// (track, sector) have an address field and no data field, as DOS 3.2's
// INIT leaves them. WOZ self-syncs are nine bits long.
Bytes thirteen_sector_file(
    const FormatRow* format, const TestImage& image,
    const std::set<std::pair<int, int>>& never_written = {},
    std::uint8_t volume = 254);
// The other way, with the tests' own 5-and-3 decoder: the disk in memory
// layout (sectors 13-15 of each track zero) and the sectors that have no
// data field. Throws when a sector is missing or fails its checksum.
struct ThirteenSectorDisk {
  Bytes disk;
  std::set<std::pair<int, int>> never_written;
};
ThirteenSectorDisk decode_thirteen_sector_file(const Bytes& file,
                                               const FormatRow* format);

// DOS text: bit 7 set on every character, '\n' stored as 0x8D.
Bytes dos_text(std::string_view host_text);
// A binary file's content: load address and length header, then the data.
Bytes binary_content(std::uint16_t address, const Bytes& data);
// Little-endian helpers for building contents.
void append_u16(Bytes& out, std::uint16_t value);
Bytes bytes_of(std::string_view text);

Bytes read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const Bytes& content);

// Byte offset of sector (track, sector) in an image.
constexpr std::size_t sector_offset(int track, int sector) {
  return static_cast<std::size_t>((track * 16 + sector) * 256);
}

}  // namespace dfy::test
