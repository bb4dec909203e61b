// What dfy-mkdisk's two halves share: the command line as read, its
// statuses, and the writing of a new 140K image file.
#pragma once

#include <array>
#include <cstdint>

#include "core/fatal.h"
#include "image/image_format.h"

namespace dfy {

inline constexpr int mkdisk_status_refused =
    static_cast<int>(ExitStatus::mkdisk_refused);
inline constexpr int mkdisk_status_failed =
    static_cast<int>(ExitStatus::mkdisk_failed);

// The options that take a value, each given at most once, anywhere on
// the line; the other arguments are the image name and the optional
// volume, in that order.
struct MkdiskArguments {
  const char* format_word;
  const char* master;
  const char* greeting;
  const char* source;
  const char* sectors_word;
  const char* file_system;
  const char* volume_name;
  const char* blocks_word;
  std::array<const char*, 2> positional;
  int positional_count;
};

// Prints "dfy-mkdisk: <message><argument>" on standard error and returns
// the status of a refused argument.
int mkdisk_refuse(const char* message, const char* argument);

// Creates the image file `name` (never one that exists) and writes the
// disk into it in `format` (a gzip stream for a name ending in .gz);
// returns 0, or the status of a failure, after which no file is left.
int write_new_disk_file(const char* name, DiskData disk,
                        const FormatRow& format, std::uint8_t volume,
                        const DiskShape& shape);

// dfy-mkdisk --fs prodos (mkdisk_prodos.cpp): a blank, bootable or copied
// ProDOS volume.
int make_prodos_image(const MkdiskArguments& args);

}  // namespace dfy
