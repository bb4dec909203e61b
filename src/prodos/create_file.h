// Storing files on a ProDOS volume as ProDOS 8 writes them: a seedling up
// to 512 bytes, a sapling up to 128 KiB, a tree beyond, each block the
// lowest free block at the moment a writer going from the file's first
// byte to its last needs it; and replacing a file's data.
#pragma once

#include <cstdint>
#include <span>

#include "prodos/directory_write.h"
#include "prodos/names.h"

namespace dfy {

// A run of data blocks of a fork, by their places in it (block i holds
// bytes 512 i on), first and last included.
struct BlockRun {
  std::uint32_t first;
  std::uint32_t last;
};

// What a new file's entry holds besides its name and blocks.
struct ProdosFileFacts {
  std::uint8_t file_type;
  std::uint16_t aux_type;
  std::uint8_t access = new_file_access;
  std::uint32_t created;  // date and time words (prodos_stamp_at)
  std::uint32_t modified;
  // Data blocks after the first that hold only zeros are left out, as
  // holes (index entry 0), with the index blocks only holes would need.
  bool sparse = false;
  // When not empty, the holes themselves, in ascending order: these data
  // blocks after the first, and no others, are left out where they hold
  // only zeros (`sparse` is not looked at).
  std::span<const BlockRun> holes = {};
  // The storage kind the file takes at least (a sapling or a tree for a
  // file that would fit a smaller kind); seedling leaves it to the EOF.
  Storage least_storage = Storage::seedling;
};

// Stores a new file at the path found, whose name must be a ProDOS name
// (status 51) that no live entry of the directory has (14); longer than an
// EOF holds is status 32, a full volume directory 15, too few free blocks
// 3 ("Disk Full."), all before anything is written.
void create_prodos_file(const ProdosPath& where,
                        std::span<const std::uint8_t> data,
                        const ProdosFileFacts& facts);

// The same for an extended file: a key block naming a data fork and a
// resource fork, each laid out as a file of its own (an empty fork a
// seedling of one block). The key block comes first, then the data
// fork's blocks, then the resource fork's.
void create_prodos_extended_file(const ProdosPath& where,
                                 std::span<const std::uint8_t> data,
                                 std::span<const std::uint8_t> resource,
                                 const ProdosFileFacts& facts);

// Replaces the data of the live file at the path found (a seedling,
// sapling, tree or extended file; a locked one is status 36): the new data
// is written whole in blocks that are free beside the old file's (status 3
// when there are too few), then the entry takes it over in one write
// (storage type, key block, blocks used, EOF, and the facts' type, aux
// type, access and dates; the name stays), then the old blocks are freed.
void replace_prodos_file(const ProdosPath& where,
                         std::span<const std::uint8_t> data,
                         const ProdosFileFacts& facts);

}  // namespace dfy
