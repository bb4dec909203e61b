// The names of the host files unpack writes into a folder: the Apple name
// made safe for any file system, and told apart from every name already
// used there without regard to case.
#pragma once

#include <cstddef>
#include <span>

#include "core/disk_records.h"

namespace dfy {

inline constexpr const char* manifest_file_name = "disk.json";
inline constexpr const char* boot_file_name = "boot.bin";

// Forgets every name taken; disk.json and boot.bin stay taken.
void clear_host_names();

// Takes the host name of a file named `shown` (bit 7 clear, trailing blanks
// removed) in a form with `extension` (".txt"): each byte but a letter,
// digit, '.', '-' or '_' becomes '_', an empty name is "_", and a name
// already taken, in any case, gets ~2, ~3, ... before the extension. The
// text stays valid until clear_host_names.
const char* take_host_name(std::span<const std::uint8_t> shown,
                           const char* extension);

// The names taken so far, disk.json and boot.bin first.
std::size_t host_name_count();
const char* host_name_at(std::size_t index);

}  // namespace dfy
