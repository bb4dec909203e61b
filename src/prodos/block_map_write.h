// Changing the volume bit map: finding free blocks as ProDOS takes them
// (always the lowest-numbered free block), marking blocks in use or free,
// and rewriting the whole map from the blocks' owners.
#pragma once

#include <cstdint>
#include <span>

namespace dfy {

// The `count` lowest-numbered free blocks, in rising order, into the
// front of `out`; nothing is written. Ends the run with status 3 ("Disk
// Full.") when the volume has fewer, or `out` holds fewer; with status 38
// (the block past the end of the image) when one of them lies past the
// end of an image cut short.
void find_free_blocks(std::uint32_t count, std::span<std::uint16_t> out);

// Marks the blocks in use or free. Each bit map block that holds one of
// them is read, changed and written once, in bit map order.
void mark_blocks(std::span<const std::uint16_t> blocks, bool in_use);

// Rewrites the bit map from the blocks' owners (find_block_owners): an
// owned block in use, every other block of the volume free, the bits past
// the volume's last block clear. Writes only the map blocks that change;
// returns how many blocks changed state.
std::uint32_t rewrite_bit_map();

}  // namespace dfy
