// What makes a ProDOS volume boot: the loader in blocks 0 and 1, the file
// PRODOS that it loads, and the first .SYSTEM file of the volume directory
// that PRODOS runs. Read from a master volume, then stored on a new one.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "prodos/structures.h"

namespace dfy {

// The most bytes the two files hold together (the copy is kept in memory
// between the master and the new volume).
inline constexpr std::uint32_t most_boot_file_bytes = std::uint32_t{4} << 20;

struct BootFile {
  bool present;
  ProdosEntry entry;  // type, aux type, access, dates; the name as shown
  std::span<const std::uint8_t> data;
};

struct BootFiles {
  std::array<BlockBuffer, 2> loader;  // blocks 0 and 1
  BootFile prodos;
  BootFile system;  // the first file whose name ends in ".SYSTEM"
};

enum class BootFault : std::uint8_t {
  none,
  no_loader,  // blocks 0 and 1 hold only zeros
  no_prodos,  // no file PRODOS in the volume directory
  too_large,  // the two files hold more than most_boot_file_bytes
};

// Reads the boot blocks and the two files of the ProDOS volume of the open
// image (find_prodos_volume). The files are plain files (seedling, sapling
// or tree) of the volume directory, found in directory order; their data
// stays valid until the next call. A block that cannot be read ends the run
// as `out` ends it (status 10 or 38).
BootFault read_boot_files(BootFiles& out);

// Writes the boot blocks onto the ProDOS volume of the open image, then
// stores PRODOS and the .SYSTEM file (when the master had one) in its
// volume directory as `in` stores a file, with the master's file type, aux
// type, access and dates.
void put_boot_files(const BootFiles& files);

}  // namespace dfy
