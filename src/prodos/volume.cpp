// Finding a ProDOS volume and reading its blocks and bit map.
#include "prodos/volume.h"

#include <array>
#include <bit>
#include <cstdio>

#include "core/fatal.h"
#include "image/disk_image.h"

namespace dfy {

constinit ProdosVolume prodos_volume{};

namespace {

constexpr std::uint32_t bits_per_map_block = block_size * 8;

// The bit map block last read, kept while bits of it are asked for.
constinit BlockBuffer map_block{};
constinit std::uint32_t map_block_number = 0;
constinit bool map_block_held = false;
constinit bool map_block_readable = false;

bool key_block_in_order(const FormatRow& order) {
  BlockBuffer block{};
  return read_image_block_in_order(order, volume_key_block, block) &&
         is_volume_key_block(block);
}

}  // namespace

bool find_prodos_volume() {
  prodos_volume = ProdosVolume{};
  map_block_held = false;
  if (sector_order_open_to_choice()) {
    const FormatRow& named = image_named_format();
    const FormatRow& other =
        &named == &dos_order_row ? prodos_order_row : dos_order_row;
    if (key_block_in_order(named)) {
      use_sector_order(named);
    } else if (key_block_in_order(other)) {
      use_sector_order(other);
    } else {
      return false;
    }
  }
  BlockBuffer key{};
  if (!read_image_block(volume_key_block, key) || !is_volume_key_block(key)) {
    return false;
  }
  prodos_volume.header = decode_header(key);
  // An image cut short (a sector image, or a block volume's file of fewer
  // blocks than its header counts) keeps the volume's own count: its
  // missing blocks are known as past the image's end, never read as data.
  prodos_volume.total_blocks = prodos_volume.header.total_blocks;
  return true;
}

bool read_volume_block(std::uint32_t block, BlockSpan out) {
  return inside_volume(block) && image_block_held(block) &&
         read_image_block(block, out);
}

bool volume_past_image() {
  return image_blocks_held() < prodos_volume.header.total_blocks;
}

void refuse_block_past_image(std::uint32_t block) {
  static std::array<char, 160> message;
  std::snprintf(message.data(), message.size(),
                "Block %lu is past the end of the image (it holds %lu of the "
                "volume's %lu blocks).\n",
                static_cast<unsigned long>(block),
                static_cast<unsigned long>(image_blocks_held()),
                static_cast<unsigned long>(prodos_volume.header.total_blocks));
  fatal_exit(ExitStatus::unreadable_sector, message.data());
}

void read_needed_block(std::uint32_t block, BlockSpan out) {
  if (read_volume_block(block, out)) return;
  if (inside_volume(block) && !image_block_held(block)) {
    refuse_block_past_image(block);
  }
  static std::array<char, 64> message;
  std::snprintf(message.data(), message.size(), "Unreadable block %lu.\n",
                static_cast<unsigned long>(block));
  fatal_exit(ExitStatus::unreadable_sector, message.data());
}

void forget_held_map_block() {
  map_block_held = false;
}

std::uint32_t bit_map_blocks() {
  return (std::uint32_t{prodos_volume.header.total_blocks} +
          bits_per_map_block - 1) /
         bits_per_map_block;
}

bool block_marked_free(std::uint32_t block) {
  const std::uint32_t index = block / bits_per_map_block;
  if (index >= bit_map_blocks()) return false;
  const std::uint32_t number = prodos_volume.header.bit_map_block + index;
  if (!map_block_held || map_block_number != number) {
    map_block_held = true;
    map_block_number = number;
    map_block_readable = read_volume_block(number, map_block);
  }
  if (!map_block_readable) return false;
  const std::uint32_t bit = block % bits_per_map_block;
  return (map_block[bit / 8] & (0x80u >> (bit % 8))) != 0;
}

std::uint32_t count_free_blocks() {
  // As ProDOS counts them: the bits of the header's blocks, in the map
  // blocks that can be read.
  std::uint32_t count = 0;
  const std::uint32_t total = prodos_volume.header.total_blocks;
  for (std::uint32_t index = 0; index < bit_map_blocks(); ++index) {
    BlockBuffer map{};
    if (!read_volume_block(prodos_volume.header.bit_map_block + index, map)) {
      continue;
    }
    const std::uint32_t first = index * bits_per_map_block;
    for (std::uint32_t byte = 0; byte < block_size; ++byte) {
      const std::uint32_t at = first + byte * 8;
      if (at >= total) break;
      std::uint8_t bits = map[byte];
      // Bits of blocks past the volume's end are not counted.
      if (total - at < 8) {
        bits &= static_cast<std::uint8_t>(0xFF00u >> (total - at));
      }
      count += static_cast<std::uint32_t>(std::popcount(bits));
    }
  }
  return count;
}

}  // namespace dfy
