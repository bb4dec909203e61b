// Laying out a new Apple Pascal volume, as pack makes one: the boot
// blocks, the files' blocks where their entries say, and the directory
// (blocks 2-5) built from the header and the entries in the order given.
// What no file covers stays zero. The volume is built in one buffer that
// holds the largest volume a block count can name; nothing here reads a
// host file or ends the run.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/disk_geometry.h"
#include "pascal/structures.h"

namespace dfy {

// The name fields as stored: the length byte, then the name's bytes and
// whatever follows them in the field.
using PascalVolumeNameField =
    std::array<std::uint8_t, 1 + pascal_longest_volume_name>;
using PascalNameField = std::array<std::uint8_t, 1 + pascal_longest_name>;

// The volume header's fields that are the volume's own (its first block,
// next block and kind are always 0, 6 and 0; its file count is the
// entries').
struct PascalLayoutHeader {
  PascalVolumeNameField name;
  std::uint16_t block_count;
  std::uint16_t last_access;
  std::uint16_t date_set;
  std::array<std::uint8_t, pascal_reserved_size> reserved;
};

// One file entry as stored.
struct PascalLayoutFile {
  PascalNameField name;
  std::uint16_t kind_word;
  std::uint16_t first_block;
  std::uint16_t next_block;
  std::uint16_t last_bytes;
  std::uint16_t modified;
};

// The fewest and most blocks of a volume pack makes: one 140K disk, and a
// block count's largest.
inline constexpr std::uint32_t pascal_fewest_layout_blocks =
    pascal_floppy_blocks;
inline constexpr std::uint32_t pascal_most_layout_blocks = 0xFFFF;

// What keeps an entry from being laid out on a volume of `block_count`
// blocks, beside the entries before it: the first fault found.
enum class PascalLayoutFault : std::uint8_t {
  none,
  in_directory,       // its first block lies in blocks 0-5
  outside,            // its first or next block lies past the volume
  next_before_first,  // its next block comes before its first
  bad_last_bytes,     // its last block's byte count is not 1-512
  overlaps,           // its blocks are an earlier entry's too
};
struct PascalLayoutCheck {
  PascalLayoutFault fault;
  std::size_t other;  // with `overlaps`, the earlier entry's index
};
PascalLayoutCheck check_pascal_layout_file(
    std::span<const PascalLayoutFile> files, std::size_t index,
    std::uint32_t block_count);

// The bytes of the directory left after the records of `files` entries.
constexpr std::size_t pascal_directory_room(std::size_t files) {
  return pascal_directory_size - (files + 1) * pascal_record_size;
}

// Starts a volume of `block_count` blocks (pascal_fewest_layout_blocks to
// pascal_most_layout_blocks), every byte zero.
void begin_pascal_volume(std::uint32_t block_count);

// `count` blocks of the volume from block `first` (inside it), to fill.
std::span<std::uint8_t> pascal_volume_blocks(std::uint32_t first,
                                             std::uint32_t count);

// Writes blocks 2-5: the header with the entries' count, the entries in
// order, then `rest` (at most pascal_directory_room bytes), zeros after.
void lay_out_pascal_directory(const PascalLayoutHeader& header,
                              std::span<const PascalLayoutFile> files,
                              std::span<const std::uint8_t> rest);

// The whole volume.
std::span<const std::uint8_t> pascal_volume_bytes();

// A volume of 280 blocks as the 143,360 bytes of a disk in DOS logical
// order, each block's halves in the sectors ProDOS order places them.
void pascal_volume_as_disk(std::span<std::uint8_t, image_size> disk);

}  // namespace dfy
