// The walk through a volume's directories: the volume directory first,
// each subdirectory's entries right after its own entry (depth first, in
// directory order).
#pragma once

#include <cstdint>
#include <string_view>

#include "prodos/structures.h"

namespace dfy {

// The deepest subdirectory the walk enters (ProDOS paths are at most 64
// characters, so 32 levels at most).
inline constexpr unsigned deepest_directory = 64;

struct WalkedEntry {
  const ProdosEntry& entry;
  // From the volume on, names joined by '/' ("SAMPLES/HELLO").
  std::string_view path;
  unsigned depth;  // 0 in the volume directory
};

enum class DirectoryFault : std::uint8_t {
  outside,          // a link or key block outside the volume
  loop,             // a link or key block already visited
  not_a_directory,  // a subdirectory's key block holds no header
  too_deep,    // more subdirectories within each other than the walk enters
  unreadable,  // a directory block that cannot be read
};

// What the walk tells. Every field but `entry` may be null.
struct DirectoryWalk {
  // Each directory block reached, with the path of its directory's entry
  // ("" for the volume directory).
  void (*block)(std::uint32_t block, std::string_view directory);
  // Each live entry.
  void (*entry)(const WalkedEntry& walked);
  // A directory whose chain ended at a zero link: its header and the live
  // entries found in its blocks.
  void (*counted)(std::string_view directory, const DirectoryHeader& header,
                  unsigned live_entries);
  // Damage: the chain or subdirectory it names is followed no further.
  // When null, damage ends the run with status 2, as a DOS catalog that
  // loops does.
  void (*fault)(std::string_view directory, DirectoryFault fault,
                std::uint32_t block);
};

void walk_volume(const DirectoryWalk& walk);

}  // namespace dfy
