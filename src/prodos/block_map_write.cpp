// Bit map changes, one map block at a time. A map block holds the bits of
// 4,096 blocks, bit 7 of its byte 0 the first; a set bit is a free block.
#include "prodos/block_map_write.h"

#include <algorithm>

#include "core/fatal.h"
#include "image/disk_image.h"
#include "prodos/block_owners.h"
#include "prodos/block_write.h"
#include "prodos/volume.h"

namespace dfy {
namespace {

constexpr std::uint32_t bits_per_map_block = block_size * 8;

std::uint32_t map_block_number(std::uint32_t index) {
  return prodos_volume.header.bit_map_block + index;
}

bool bit_free(ConstBlockSpan map, std::uint32_t bit) {
  return (map[bit / 8] & (0x80u >> (bit % 8))) != 0;
}

void set_bit(BlockSpan map, std::uint32_t bit, bool free) {
  const auto mask = static_cast<std::uint8_t>(0x80u >> (bit % 8));
  if (free) {
    map[bit / 8] = static_cast<std::uint8_t>(map[bit / 8] | mask);
  } else {
    map[bit / 8] = static_cast<std::uint8_t>(map[bit / 8] & ~mask);
  }
}

}  // namespace

void find_free_blocks(std::uint32_t count, std::span<std::uint16_t> out) {
  std::uint32_t found = 0;
  const std::uint32_t total = prodos_volume.total_blocks;
  if (count <= out.size()) {
    for (std::uint32_t index = 0; index < bit_map_blocks() && found < count;
         ++index) {
      BlockBuffer map{};
      // A map block that cannot be read offers no free block.
      if (!read_volume_block(map_block_number(index), map)) continue;
      const std::uint32_t first = index * bits_per_map_block;
      for (std::uint32_t bit = 0; bit < bits_per_map_block && found < count;
           ++bit) {
        if (first + bit >= total) break;
        if (bit_free(map, bit)) {
          out[found++] = static_cast<std::uint16_t>(first + bit);
        }
      }
    }
  }
  if (found < count) fatal_exit(ExitStatus::disk_full, "Disk Full.\n");
  // A block the image has no place for (a volume cut short) ends the run
  // before anything is written; the blocks are in rising order.
  if (count != 0 && out[count - 1] >= image_block_count()) {
    const std::uint16_t* past = std::find_if(
        out.data(), out.data() + count,
        [](std::uint16_t block) { return block >= image_block_count(); });
    refuse_block_past_image(*past);
  }
}

void mark_blocks(std::span<const std::uint16_t> blocks, bool in_use) {
  for (std::uint32_t index = 0; index < bit_map_blocks(); ++index) {
    const std::uint32_t first = index * bits_per_map_block;
    BlockBuffer map{};
    bool read = false;
    for (const std::uint16_t block : blocks) {
      if (block < first || block >= first + bits_per_map_block) continue;
      if (!read) {
        read_needed_block(map_block_number(index), map);
        read = true;
      }
      set_bit(map, block - first, !in_use);
    }
    if (read) write_volume_block(map_block_number(index), map);
  }
}

std::uint32_t rewrite_bit_map() {
  find_block_owners();
  std::uint32_t changed = 0;
  const std::uint32_t total = prodos_volume.total_blocks;
  for (std::uint32_t index = 0; index < bit_map_blocks(); ++index) {
    const std::uint32_t number = map_block_number(index);
    if (!inside_volume(number)) break;
    BlockBuffer map{};
    read_needed_block(number, map);
    BlockBuffer wanted{};
    const std::uint32_t first = index * bits_per_map_block;
    for (std::uint32_t bit = 0; bit < bits_per_map_block; ++bit) {
      const std::uint32_t block = first + bit;
      if (block >= total) break;
      const bool free = !block_owned(block);
      set_bit(wanted, bit, free);
      if (free != bit_free(map, bit)) ++changed;
    }
    if (!std::equal(map.begin(), map.end(), wanted.begin())) {
      write_volume_block(number, wanted);
    }
  }
  return changed;
}

}  // namespace dfy
