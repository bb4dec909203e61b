// The file counts mended: the walk tells each directory's live entries
// once its chain has ended, and the key block of each directory comes
// from its entry in the parent, kept by depth as the walk goes down.
#include "prodos/count_mend.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "prodos/block_write.h"
#include "prodos/directory_walk.h"
#include "prodos/volume.h"

namespace dfy {
namespace {

constexpr std::size_t count_offset = first_entry_offset + file_count_field;

// The key block of the directory being walked at each depth.
constinit std::array<std::uint16_t, deepest_directory + 2> key_blocks{};
constinit std::uint32_t rewritten = 0;

void note_directory(const WalkedEntry& walked) {
  if (walked.entry.storage != Storage::subdirectory) return;
  key_blocks[walked.depth + 1] = walked.entry.key_block;
}

void mend_count(std::string_view directory, const DirectoryHeader& header,
                unsigned live) {
  if (header.file_count == live) return;
  const auto depth =
      directory.empty()
          ? 0
          : static_cast<std::size_t>(
                std::count(directory.begin(), directory.end(), '/') + 1);
  const std::uint16_t key = key_blocks[depth];
  BlockBuffer block{};
  read_needed_block(key, block);
  put_u16le(block, count_offset, static_cast<std::uint16_t>(live));
  write_volume_block(key, block);
  ++rewritten;
}

}  // namespace

std::uint32_t mend_file_counts() {
  rewritten = 0;
  key_blocks[0] = volume_key_block;
  walk_volume(DirectoryWalk{nullptr, note_directory, mend_count, nullptr});
  return rewritten;
}

}  // namespace dfy
