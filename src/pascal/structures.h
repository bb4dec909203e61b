// The structures of an Apple Pascal volume: its directory, the volume
// header and the file entries in it, kinds and dates. Numbers wider than a
// byte are little-endian.
//
// Blocks are 512 bytes, reached as ProDOS reaches them. Blocks 0-1 hold the
// boot code; the directory is blocks 2-5, 2,048 bytes of 26-byte records:
//
//   record 0, the volume header
//   offset  width  field
//   0       2      first block     0
//   2       2      next block      6, the first block after the directory
//   4       2      kind            0
//   6       1      name length     1-7
//   7       7      name
//   14      2      block count     of the whole volume
//   16      2      file count      records 1 to this count are files
//   18      2      last access
//   20      2      date set
//   22      4      reserved
//
//   records 1 to the file count, the files in the order they lie on the disk
//   offset  width  field
//   0       2      first block
//   2       2      next block      the block after the file's last
//   4       2      kind            low 4 bits (PascalKind)
//   6       1      name length     1-15
//   7       15     name
//   22      2      bytes used in the last block, 1-512
//   24      2      modification date
//
// A file's data is its blocks first..next-1, the last one cut to its bytes
// used; nothing lies between them. A date word holds the month in bits 0-3,
// the day in bits 4-8 and the year since 1900 in bits 9-15; 0 is no date.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/disk_geometry.h"
#include "image/disk_image.h"

namespace dfy {

// The directory: its blocks and records.
inline constexpr std::uint16_t pascal_directory_block = 2;
inline constexpr std::uint16_t pascal_directory_blocks = 4;
inline constexpr std::uint16_t pascal_directory_end = 6;
inline constexpr std::size_t pascal_directory_size =
    std::size_t{pascal_directory_blocks} * block_size;
inline constexpr std::size_t pascal_record_size = 26;
// Record 0 is the header; the rest of the 2,048 bytes hold 77 files.
inline constexpr std::size_t pascal_most_files =
    pascal_directory_size / pascal_record_size - 1;
static_assert(pascal_most_files == 77);

using PascalDirectory = std::array<std::uint8_t, pascal_directory_size>;

// Fields of every record.
inline constexpr std::size_t pascal_first_block_field = 0;
inline constexpr std::size_t pascal_next_block_field = 2;
inline constexpr std::size_t pascal_kind_field = 4;
inline constexpr std::size_t pascal_name_length_field = 6;
inline constexpr std::size_t pascal_name_field = 7;
// Fields of the volume header.
inline constexpr std::size_t pascal_longest_volume_name = 7;
inline constexpr std::size_t pascal_block_count_field = 14;
inline constexpr std::size_t pascal_file_count_field = 16;
inline constexpr std::size_t pascal_last_access_field = 18;
inline constexpr std::size_t pascal_date_set_field = 20;
inline constexpr std::size_t pascal_reserved_field = 22;
inline constexpr std::size_t pascal_reserved_size = 4;
// Fields of a file entry.
inline constexpr std::size_t pascal_longest_name = 15;
inline constexpr std::size_t pascal_last_bytes_field = 22;
inline constexpr std::size_t pascal_modified_field = 24;

// The block count of a 140K disk.
inline constexpr std::uint16_t pascal_floppy_blocks = 280;

// The kind of a file: the low 4 bits of its kind word.
enum class PascalKind : std::uint8_t {
  untyped = 0,
  bad_blocks = 1,
  code = 2,
  text = 3,
  info = 4,
  data = 5,
  graf = 6,
  foto = 7,
  secure_directory = 8,
};

// The word dir gives a kind ("Textfile"), and the short word of dir -j
// ("text"); kinds 9-15 are "Unknown" and "unknown".
const char* pascal_kind_word(std::uint8_t kind_code);
const char* pascal_kind_short_word(std::uint8_t kind_code);

// A date word decoded. No date (0), a month outside 1-12 or day 0 is not
// valid.
struct PascalDate {
  bool valid;
  std::uint16_t year;  // since 1900, 0-127 as stored
  std::uint8_t month;
  std::uint8_t day;
};
PascalDate decode_pascal_date(std::uint16_t word);

// The record at `index` (0 the header) of the directory.
constexpr std::span<const std::uint8_t, pascal_record_size> pascal_record(
    const PascalDirectory& directory, std::size_t index) {
  return std::span<const std::uint8_t, pascal_directory_size>(directory)
      .subspan(index * pascal_record_size)
      .first<pascal_record_size>();
}

// The volume header, decoded.
struct PascalHeader {
  std::uint16_t first_block;
  std::uint16_t next_block;
  std::uint16_t kind;
  std::uint8_t name_length;  // as stored
  std::array<char, pascal_longest_volume_name> name;
  std::uint16_t block_count;
  std::uint16_t file_count;
  std::uint16_t last_access;
  std::uint16_t date_set;
};
PascalHeader decode_pascal_header(const PascalDirectory& directory);

// Whether the header is a volume header on an image of `image_blocks`
// blocks: first block 0, next block 6, kind 0, a name of 1-7 characters, a
// block count of 280 or the image's, and at most 77 files.
bool is_pascal_header(const PascalHeader& header, std::uint32_t image_blocks);

}  // namespace dfy
