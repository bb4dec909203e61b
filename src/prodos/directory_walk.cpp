// The directory walk, with a stack of its own: one frame per directory
// being read, each holding its current block.
#include "prodos/directory_walk.h"

#include <array>
#include <bitset>
#include <cstddef>

#include "core/fatal.h"
#include "prodos/volume.h"

namespace dfy {
namespace {

constexpr std::size_t most_blocks = 65536;

struct Frame {
  BlockBuffer block;
  std::size_t slot;         // the next entry to read
  std::size_t path_length;  // of the directory's own path
  DirectoryHeader header;
  unsigned live;
};

constinit std::array<Frame, deepest_directory + 1> frames{};
std::bitset<most_blocks> visited;
// Longest path: a name and a '/' for each level.
constinit std::array<char, (deepest_directory + 1) * (longest_name + 1)> path{};

std::string_view path_of(const Frame& frame) {
  return std::string_view(path.data(), frame.path_length);
}

void report(const DirectoryWalk& walk, std::string_view directory,
            DirectoryFault fault, std::uint32_t block) {
  if (walk.fault == nullptr) {
    fatal_exit(ExitStatus::corrupted_directory, "\n***Corrupted directory\n\n");
  }
  walk.fault(directory, fault, block);
}

// Reads a directory block not visited before into `out`, or reports why
// it cannot be.
bool enter_block(const DirectoryWalk& walk, std::string_view directory,
                 std::uint32_t block, BlockSpan out) {
  if (!inside_volume(block)) {
    report(walk, directory, DirectoryFault::outside, block);
    return false;
  }
  if (visited[block]) {
    report(walk, directory, DirectoryFault::loop, block);
    return false;
  }
  visited[block] = true;
  if (!read_volume_block(block, out)) {
    report(walk, directory, DirectoryFault::unreadable, block);
    return false;
  }
  if (walk.block != nullptr) walk.block(block, directory);
  return true;
}

}  // namespace

void walk_volume(const DirectoryWalk& walk) {
  visited.reset();
  std::size_t depth = 0;
  Frame* frame = &frames[0];
  if (!enter_block(walk, "", volume_key_block, frame->block)) return;
  frame->slot = 1;
  frame->path_length = 0;
  frame->header = decode_header(frame->block);
  frame->live = 0;
  for (;;) {
    frame = &frames[depth];
    if (frame->slot == entries_per_block) {
      // The block is done: on to the next of the chain, or up.
      const std::uint32_t next = get_u16le(frame->block, next_block_field);
      const std::string_view directory = path_of(*frame);
      if (next == 0 && walk.counted != nullptr) {
        walk.counted(directory, frame->header, frame->live);
      }
      if (next != 0 && enter_block(walk, directory, next, frame->block)) {
        frame->slot = 0;
        continue;
      }
      if (depth == 0) return;
      --depth;
      continue;
    }
    const ProdosEntry entry =
        decode_entry(frame->block, entry_offset(frame->slot));
    ++frame->slot;
    if (entry.storage == Storage::deleted) continue;
    ++frame->live;
    std::size_t length = frame->path_length;
    if (length != 0) path[length++] = '/';
    for (std::size_t i = 0; i < entry.name.length; ++i)
      path[length++] = entry.name.text[i];
    const std::string_view entry_path(path.data(), length);
    walk.entry(WalkedEntry{entry, entry_path, static_cast<unsigned>(depth)});
    if (entry.storage != Storage::subdirectory) continue;
    if (depth == deepest_directory) {
      report(walk, entry_path, DirectoryFault::too_deep, entry.key_block);
      continue;
    }
    Frame& inner = frames[depth + 1];
    if (!enter_block(walk, entry_path, entry.key_block, inner.block)) continue;
    inner.header = decode_header(inner.block);
    if (inner.header.storage != Storage::subdirectory_header) {
      report(walk, entry_path, DirectoryFault::not_a_directory,
             entry.key_block);
      continue;
    }
    inner.slot = 1;
    inner.path_length = length;
    inner.live = 0;
    ++depth;
  }
}

}  // namespace dfy
