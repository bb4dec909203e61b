// The open image: the one interface through which sector access reads and
// writes sectors, whatever the file's format. The file is read once when
// it is opened and its sectors are served from memory; every changed
// sector is written through to the file, in the file's own format, when
// sector access stores its bytes. Opening an image resets every bit of
// image state, and closing it (also from fatal_exit) leaves none behind.
#pragma once

#include <cstdint>
#include <cstdio>

#include "core/disk_geometry.h"
#include "image/image_format.h"

namespace dfy {

enum class ImageOpening : std::uint8_t {
  opened,   // `image` is now the image's stream view
  refused,  // the file is no disk dfy reads: image_refusal() says why
  failed,   // the file could not be read into memory (errno tells why)
};

// Reads the image just opened as `image` ("rb" or, when `for_update`,
// "rb+") and finds its format: the first row of format_table that claims
// the file. A name ending in .d13 is refused as a 13-sector disk. When
// opened, `image` is replaced by a stream that owns the file: closing it
// stores any bytes not yet stored, closes the file and forgets the image.
// The stream reads the disk's bytes in DOS logical order (for tests and
// tools); writes go through sector access only.
ImageOpening open_image_format(std::FILE*& image, const char* name,
                               bool for_update);

// The buffer a container fills with the bytes of the image file it holds
// (the file_data of every open image, 8 MiB), then handed to
// open_image_bytes. Asking for it forgets any open image.
std::span<std::uint8_t> image_file_buffer();

// Opens the image whose file's `length` bytes are already in
// image_file_buffer(), as open_image_format opens a file: its format from
// the bytes and `name` (the name of the file inside the container).
// `image` is the container's file, or null; when opened it is replaced by
// the stream view, whose close closes it. Writes change the bytes in
// memory only; the container writes them out (image_file_contents) once
// the run has succeeded.
ImageOpening open_image_bytes(std::FILE*& image, std::size_t length,
                              const char* name, bool for_update);

// An image opened from memory: whether a write changed its bytes, and the
// file's bytes as they stand (its length grows with a write past the end
// of a short sector image).
bool image_file_changed();
std::span<const std::uint8_t> image_file_contents();

// The line that refused the last image, ending in a newline.
const char* image_refusal();

// The format of the open image (DOS order when none is open).
const FormatRow& image_format();

// Sectors a track of the open image's disk: 16, or 13 on a DOS 3.2 disk
// (16 when none is open).
std::uint16_t image_sectors_per_track();

// The image file's size in bytes (for a file that is not a regular file,
// the bytes read from it).
std::uint64_t image_file_size();

// Whether the image is named and sized as a DOS-order disk image: a file
// (of a container, the file inside) of 143,360 bytes whose name ends in
// .dsk or .do, letters in either case.
bool image_is_dsk_file();

// The descriptor of the image file itself, for comparing it with other
// files: the file behind the stream view.
int image_file_number(std::FILE* image);

// Whether the sector can be read: always for sector images; for nibble
// images, when its address and data fields were found and its data
// checksum held.
bool sector_readable(std::uint16_t track, std::uint16_t sector);

// Makes a sector that cannot be read writable when the image can take a
// whole new sector there: a nibble image's sector whose address and data
// fields were found but whose data checksum failed (revive_nibble_sector).
// False when it cannot; true for a readable sector.
bool revive_sector(std::uint16_t track, std::uint16_t sector);

// Whether the sector of a 13-sector nibble image has an address field and
// no data field: DOS 3.2 never wrote it (it reads as zeros). False for
// every other image.
bool sector_never_written(std::uint16_t track, std::uint16_t sector);

// Drops every later write, for a run that ends on a sector it cannot read.
void stop_image_writes();

// The sector's 256 bytes in memory; the sector must be readable.
ConstSectorSpan image_sector(std::uint16_t track, std::uint16_t sector);

// The byte cursor of sector access, at a DOS-order offset of the disk
// (track * 4096 + sector * 256 + byte). Reads past the disk's end give
// 0xFF. A write changes the byte in memory at once; image_store sends the
// bytes written since the last store through to the file, each sector in
// one write, and returns false (errno set) when a write fails, after
// which nothing more reaches the file.
void image_seek(std::uint32_t offset);
std::uint32_t image_tell();
std::uint8_t image_get();
// Fills `bytes` from the cursor on, as that many image_get calls would.
void image_get_span(std::span<std::uint8_t> bytes);
void image_put(std::uint8_t value);
bool image_store();

// Staging: from begin_image_staging on, the cursor and image_sector work
// on a copy of the disk in memory that starts as zeros, and stores send
// nothing to the file, until end_image_staging. The copy's sectors stay
// readable with staged_sector after the end. Opening or closing the image
// ends staging too.
void begin_image_staging();
void end_image_staging();
ConstSectorSpan staged_sector(std::uint16_t track, std::uint16_t sector);

// Blocks: a ProDOS volume's 512-byte units. A 16-sector disk has 280:
// block n is track n / 8, its two halves the sectors that ProDOS order
// keeps at places 2(n mod 8) and 2(n mod 8) + 1 of the track, in whatever
// format the disk is held. A block volume has the file's own count; a
// 13-sector disk has none.
inline constexpr std::uint16_t block_size = 512;
using BlockSpan = std::span<std::uint8_t, block_size>;

std::uint32_t image_block_count();

// Whether the image's file holds the block's bytes: a sector image cut
// short holds fewer blocks than the disk has (its missing sectors read as
// 0xFF, which is no data); and how many blocks it holds.
bool image_block_held(std::uint32_t block);

// The DOS logical sector of track block / 8 that holds half `half` (0 or
// 1) of block `block` of a 16-sector disk, as ProDOS order places it.
std::uint16_t block_half_sector(std::uint32_t block, std::uint32_t half);
std::uint32_t image_blocks_held();

// Copies block `block` (below image_block_count()) into `out`; false when
// a half of it cannot be read (a nibble image).
bool read_image_block(std::uint32_t block, BlockSpan out);

// Replaces block `block` (below image_block_count()) with `bytes`, through
// to the file: on a disk of sectors, as two sector writes of the image's
// own format (a nibble image re-encodes their data fields, a sector whose
// data checksum fails gets a new field as revive_sector gives it), or on
// a file of sectors at their places, when both halves change, as one
// write from the first half's place to the end of the other's; on a
// block volume, at the block's place in the file. False when the block is
// outside the image, a half of it cannot be written (a nibble sector with
// no data field), or a write fails (errno tells why; nothing more reaches
// the file). A block volume in memory only (a container's) changes there.
// A half (or a block volume's block) that already holds its bytes is not
// written.
bool write_image_block(std::uint32_t block,
                       std::span<const std::uint8_t, block_size> bytes);

// Whether the block can be read, without copying it: always on a block
// volume or a sector image; on a nibble image, when both its sectors can.
bool image_block_readable(std::uint32_t block);

// The same for a 143,360-byte sector image open to a choice of order, as
// the block reads in `order`.
bool read_image_block_in_order(const FormatRow& order, std::uint32_t block,
                               BlockSpan out);

// Whether the image holds DOS sectors: false for a block volume, which
// holds none.
bool image_holds_sectors();

// The format the file's name and header gave, before the disk's structure
// chose a sector order.
const FormatRow& image_named_format();

// Sector order of a plain sector image: whether the open image is a
// 143,360-byte DOS- or ProDOS-order file, whose order the disk's own
// structure may decide; a sector as it reads in either of those two
// orders; and the order to use from now on, for reading and writing.
bool sector_order_open_to_choice();
ConstSectorSpan sector_in_order(const FormatRow& order, std::uint16_t track,
                                std::uint16_t sector);
void use_sector_order(const FormatRow& order);

}  // namespace dfy
