// What the format files share while an image is open: the file's bytes,
// read once when it was opened, the decoded disk of a nibble image, and
// the checked write that stores changed bytes in the file. Only the files
// of src/image include this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>

#include "core/disk_geometry.h"
#include "image/image_format.h"

namespace dfy {

// Largest file held (8 MiB; a WOZ file of a 5.25-inch disk is usually
// under 300 KiB).
inline constexpr std::size_t max_file_size = std::size_t{1} << 23;

struct OpenImage {
  std::FILE* file;  // the image file itself
  int descriptor;
  const FormatRow* row;  // null while no image is open
  // Bytes of the file held in file_bytes(); a sector image shorter than
  // its data is padded with 0xFF in memory, as a short image reads.
  std::uint32_t held;
  // Bytes of file_bytes() in use: those held, and a sector image's padding.
  std::uint32_t in_memory;
  // The file's size: its length for a regular file, else the bytes read.
  std::uint64_t size;
  // Sector images: where the disk's 143,360 bytes start in the file.
  std::uint32_t data_offset;
  // Set by the first failed write and by a sector that cannot be read:
  // nothing more reaches the file.
  bool writes_stopped;
  // The byte cursor of sector access (a DOS-order offset), the bytes
  // written since the last store ([dirty_begin, dirty_end), empty when
  // equal) and the position of the stream view.
  std::uint32_t position;
  std::uint32_t dirty_begin;
  std::uint32_t dirty_end;
  std::uint32_t stream_position;
  // The sector the cursor is in (index track * 16 + sector, plus one; 0:
  // none yet) and its bytes, null when it cannot be read.
  std::uint32_t cursor_sector;
  std::uint8_t* cursor_bytes;
  // While set, the cursor works on the staged copy of the disk.
  bool staging;
  // The file's bytes were given in memory (a container's contents): writes
  // change them there, nothing reaches a file, and the container writes
  // the whole file when the run has succeeded.
  bool in_memory_only;
  // In memory only: whether a write changed the bytes, and the file's
  // length with them (a write past the end of a short file lengthens it).
  bool changed;
  std::uint32_t file_length;
  // The row detection chose from the file's name and header, before the
  // disk's structure chose a sector order.
  const FormatRow* named_row;
  // The name (of a container, that of the file inside) ends in .dsk or
  // .do, as a DOS-order disk image's does.
  bool dsk_name;
  // A block volume: its first block in memory (the file mapped, or its
  // bytes read), and the number of blocks.
  const std::uint8_t* blocks;
  std::uint32_t block_count;
  // The file's mapping, when it is mapped.
  void* mapping;
  std::size_t mapping_length;
  // Sectors a track of the disk: 16, or 13 on a DOS 3.2 disk (set by the
  // format's open).
  std::uint16_t sectors_per_track = max_sectors_per_track;
};
extern constinit OpenImage opened;

// The whole file as read when it was opened (sector images: padded to the
// end of their data).
std::span<std::uint8_t> file_bytes();

// The disk of a nibble image in DOS logical order, as far as decoded.
std::span<std::uint8_t, image_size> decoded_disk();

// Serves the blocks of a block volume: `count` blocks of 512 bytes from
// byte `offset` of the file, which must lie inside it. The file is mapped
// into memory (its pages read as they are used), or, when it cannot be
// mapped (a pipe), taken from the bytes read. Returns null, or the line
// that refuses the file.
const char* serve_file_blocks(std::uint64_t offset, std::uint32_t count);

// Whether `length` bytes are a whole number of blocks, 280 to 65,535 of
// them: the size of a block volume.
bool holds_volume_blocks(std::uint64_t length);

// The sector functions of a file of blocks only: no sector can be read,
// and none written (EROFS).
std::uint8_t* no_sector(const FormatRow& row, std::uint16_t track,
                        std::uint16_t sector);
bool store_no_sector(const FormatRow& row, std::uint16_t track,
                     std::uint16_t sector, std::uint16_t first,
                     std::uint16_t count);

// Writes `bytes` at `offset` of the file with a seek and write(2) calls;
// false, with errno set, when a call fails or writes nothing.
bool write_file_bytes(std::uint64_t offset,
                      std::span<const std::uint8_t> bytes);

}  // namespace dfy
