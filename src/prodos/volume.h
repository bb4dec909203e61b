// The ProDOS volume of the open image: finding it, its blocks, and the
// volume bit map.
#pragma once

#include <cstdint>

#include "prodos/structures.h"

namespace dfy {

struct ProdosVolume {
  DirectoryHeader header;  // the volume directory's header
  // Blocks of the volume: the header's count, also when the image is cut
  // short of it (its missing blocks lie inside the volume, past the
  // image's end). A block number from here on is outside the volume.
  std::uint32_t total_blocks;
};

extern constinit ProdosVolume prodos_volume;

// Whether the open image holds a ProDOS volume: block 2 is a volume
// directory key block. A 143,360-byte sector image is read in the order
// its name gives first, then in the other, and the order that shows the
// key block is used from then on. Fills prodos_volume.
bool find_prodos_volume();

// Whether `block` lies inside the volume.
inline bool inside_volume(std::uint32_t block) {
  return block < prodos_volume.total_blocks;
}

// Copies a block of the volume into `out`; false when it lies outside the
// volume or cannot be read (a nibble image's sector).
bool read_volume_block(std::uint32_t block, BlockSpan out);

// The same for a block the command cannot go on without: one outside the
// volume or one that cannot be read ends the run with status 38, as one
// past the end of a sector image cut short does: "Block N is past the end
// of the image (it holds M of the volume's T blocks).".
void read_needed_block(std::uint32_t block, BlockSpan out);

// Whether the volume runs past the end of its image (a sector image cut
// short holds fewer blocks than the header counts), and the refusal of a
// block there.
bool volume_past_image();
[[noreturn]] void refuse_block_past_image(std::uint32_t block);

// The volume bit map, from its first block on: one bit per block, bit 7 of
// byte 0 block 0, a set bit a free block; counted over the header's blocks,
// as ProDOS counts them. A bit in a map block that cannot
// be read, or past the map's blocks, reads as in use.
bool block_marked_free(std::uint32_t block);
std::uint32_t count_free_blocks();

// Forgets the bit map block held for block_marked_free, once the bit map
// has been written.
void forget_held_map_block();

// The blocks the bit map takes, from header.bit_map_block on.
std::uint32_t bit_map_blocks();

}  // namespace dfy
