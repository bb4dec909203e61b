// The Apple Pascal volume of the open image: finding it, its facts, its
// files as plain records with the faults found in them, finding a file by
// the name a user typed, and gathering a file's bytes. The directory is
// read once, when the volume is found; nothing here writes to the image or
// ends the run.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "pascal/structures.h"

namespace dfy {

// Faults of one entry, each a bit of PascalFile::faults.
enum class PascalFault : std::uint8_t {
  // The name length is 0 or more than 15; the name shown is cut to 15.
  bad_name_length,
  // The next block lies before the first: the file has no blocks.
  next_before_first,
  // The first block lies in the boot blocks or the directory (0-5).
  in_directory,
  // The first block or the next lies past the volume's end.
  outside,
  // The first block lies before the previous entry's first block.
  out_of_order,
  // Some of the file's blocks are an earlier entry's too.
  overlaps,
  // The last block's byte count is 0 or more than 512.
  bad_last_bytes,
};

constexpr std::uint16_t fault_bit(PascalFault fault) {
  return static_cast<std::uint16_t>(1u << static_cast<unsigned>(fault));
}

// One file entry, decoded, with the faults the walk found in it.
struct PascalFile {
  std::uint8_t record;  // 1 to the file count
  // The name's bytes as stored, at most 15 of them.
  std::array<char, pascal_longest_name> name;
  std::uint8_t name_shown;   // bytes of `name` in use
  std::uint8_t name_length;  // as stored
  std::uint16_t kind_word;   // the whole word
  std::uint8_t kind_code;    // its low 4 bits (PascalKind)
  std::uint16_t first_block;
  std::uint16_t next_block;
  std::uint16_t last_bytes;  // bytes used in the last block, as stored
  // The blocks first..next-1 (0 when next lies before first), and the
  // bytes they hold: every block whole but the last, which holds
  // last_bytes (512 when that is more).
  std::uint16_t blocks;
  std::uint32_t length;
  std::uint16_t modified_word;
  PascalDate modified;
  std::uint16_t faults;  // fault_bit of each fault found
  // With `overlaps`, the first earlier record it overlaps; with
  // `out_of_order`, the record before it.
  std::uint8_t overlapped;
  std::uint8_t previous;

  bool has(PascalFault fault) const { return (faults & fault_bit(fault)) != 0; }
  std::string_view shown_name() const {
    return std::string_view(name.data(), name_shown);
  }
};

struct PascalVolume {
  PascalHeader header;
  // Blocks of the volume: the header's count, or the image's when it holds
  // fewer.
  std::uint32_t total_blocks;
  // Free space as Pascal counts it: the blocks that neither the boot
  // blocks and directory (0-5) nor any file cover, that is the gaps
  // between files and after the last one; and the longest run of them.
  std::uint32_t free_blocks;
  std::uint32_t largest_free;
  // Entries read: the header's file count, or fewer when a directory
  // block cannot be read (a nibble image); that block, or 0.
  std::uint8_t files_read;
  std::uint16_t unreadable_block;
};

extern constinit PascalVolume pascal_volume;

// Whether the open image holds a Pascal volume: block 2 starts with a
// volume header (structures.h). A 143,360-byte sector image is read in the
// order its name gives first, then in the other, and the order that shows
// the header is used from then on. Reads blocks 2-5 once, decodes the
// files and fills pascal_volume.
bool find_pascal_volume();

// The directory's 2,048 bytes as read when the volume was found (zeros
// from a block that could not be read on).
const PascalDirectory& pascal_directory();

// The volume's name as stored (1-7 characters).
std::string_view pascal_volume_name();

// The files in directory order: records 1 to pascal_volume.files_read.
std::span<const PascalFile> pascal_files();

// Finding the file a user named: the first entry whose name is `typed`
// exactly; failing that, the one entry whose name equals it ignoring the
// case of ASCII letters. Several such entries, and no exact one, find
// none: `several` says so, and names them through pascal_files().
enum class PascalLookup : std::uint8_t { found, none, several };
struct PascalFound {
  PascalLookup lookup;
  const PascalFile* file;  // when found
};
PascalFound find_pascal_file(std::string_view typed);

// Whether `name` equals `typed` ignoring the case of ASCII letters.
bool pascal_name_matches(std::string_view name, std::string_view typed);

// Gathering a file's bytes: its blocks first..next-1 in order, the last
// cut to its bytes used, as far as they go.
enum class PascalGatherEnd : std::uint8_t {
  whole,       // every byte of the file
  outside,     // `block` lies past the volume's end
  unreadable,  // `block` cannot be read (a nibble image)
  no_room,     // the buffer given holds fewer bytes than the file
};
struct PascalGathered {
  std::span<const std::uint8_t> data;  // the bytes gathered
  PascalGatherEnd end;
  std::uint32_t block;  // where an `outside` or `unreadable` end came
};

// Into the caller's buffer.
PascalGathered gather_pascal_file(const PascalFile& file,
                                  std::span<std::uint8_t> out);

// Into the room's own buffer, which holds the largest file an image can
// (its blocks run at most from block 0 to a 16-bit block count's end):
// the data stays valid until the next call.
inline constexpr std::size_t pascal_largest_file =
    std::size_t{0xFFFF} * block_size;
PascalGathered gather_pascal_file(const PascalFile& file);

}  // namespace dfy
