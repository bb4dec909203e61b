// The manifest of a ProDOS volume's folder, as unpack writes it and pack
// reads it:
//
//   {
//     "fs": "prodos",
//     "volume_name": "Work",          the name as dir shows it
//     "total_blocks": 280,
//     "created": "1986-04-01T09:30",  or null
//     "boot": "boot.bin",             blocks 0-1, 1,024 bytes; null when
//                                     both hold only zeros
//     "files": [
//       {"path": "DOCS", "type": "DIR", "access": 227, "created": ...,
//        "modified": ..., "storage": "directory"},
//       {"path": "DOCS/README", "type": "TXT", "aux_type": 0,
//        "access": 227, "created": ..., "modified": ...,
//        "storage": "seedling", "form": "text", "file": "DOCS/README.txt"},
//       ...
//     ]
//   }
//
// One entry a line, in the order of the volume's walk: a directory before
// its entries. A file's optional keys: "resource" (an extended file's
// resource fork, a host file), "sparse" (the holes: [[first, last], ...],
// data blocks by their place in the file, never the first). Dates to the
// minute, as ProDOS keeps them, in no time zone: the volume's own.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "folder/file_forms.h"
#include "prodos/create_file.h"
#include "prodos/structures.h"

namespace dfy {

// "1986-04-01T09:30": its 16 characters and the NUL (room for any
// numbers the format could be given).
using DateText = std::array<char, 40>;

// The date of a stamp as the manifest writes it; false (nothing written)
// for a stamp that holds no date, or one no calendar has (a day past its
// month's end, an hour above 23, a minute above 59).
bool format_manifest_date(std::uint32_t stamp, DateText& out);

// The stamp of a manifest date; false for text that is no such date or a
// year outside 1940-2039.
bool parse_manifest_date(std::string_view text, std::uint32_t& stamp);

// One entry of the manifest, checked.
struct ProdosManifestEntry {
  std::string_view path;  // names joined by '/', as typed
  bool directory;
  std::uint8_t file_type;
  std::uint16_t aux_type;
  std::uint8_t access;
  std::uint32_t created;  // stamps; 0 for null
  std::uint32_t modified;
  Storage storage;       // seedling, sapling, tree, extended or subdirectory
  FileForm form;         // text, listing or raw
  const char* file;      // a path in the folder; null for a directory
  const char* resource;  // an extended file's resource fork, or null
  std::span<const BlockRun> holes;
};

struct ProdosManifest {
  std::string_view volume_name;
  std::uint32_t total_blocks;
  std::uint32_t created;
  const char* boot;  // a path in the folder, or null
  std::span<const ProdosManifestEntry> entries;
};

// Parses loaded_manifest() (manifest_file_system has read it) and checks
// every key; status 41 for anything wrong, naming the entry.
const ProdosManifest& read_prodos_manifest();

// The host file's extension for a form and type: .txt, .bas, .int, .bin
// for BIN data, .raw for every other.
const char* prodos_form_extension(FileForm form, std::uint8_t file_type);

}  // namespace dfy
