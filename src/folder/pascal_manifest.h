// The manifest of an Apple Pascal volume's folder, disk.json with
// "fs": "pascal", as pack reads it: parsed in place with RapidJSON's SAX
// reader (manifest_reader.h), checked key by key, and kept as the records
// the volume is laid out from (pascal/volume_layout.h). Every refusal ends
// the run with status 41, in manifest.h's words.
//
// The top level:
//   "fs"               "pascal"
//   "volume_name"      1-7 characters
//   "volume_name_hex"  the name field as stored, its length byte first (16
//                      hex digits), when it holds more than the name
//   "blocks"           the volume's block count, 280-65535
//   "last_access"      a number, 0 when not given
//   "date_set"         a date (below)
//   "reserved"         the header's last 4 bytes (8 hex digits), zeros
//                      when not given
//   "boot"             null or the file holding blocks 0-1 (1,024 bytes)
//   "directory_rest"   hex digits: the directory's bytes after the last
//                      entry, zeros after them
//   "files"            the entries, in directory order
// An entry:
//   "name"             1-15 characters
//   "name_hex"         the name field as stored (32 hex digits)
//   "kind"             untyped, bad, code, text, info, data, graf, foto or
//                      securedir; and/or
//   "kind_word"        the kind word as stored, when not just the kind
//   "file"             the file of the folder holding its bytes
//   "first_block"      where its blocks start
//   "next_block"       the block after its last, and
//   "last_bytes"       the bytes used in its last block, given together;
//                      when not given, the host file's size tells them
//   "modified"         a date
//   "tail"             hex digits: the bytes of its last block after those
//                      used, zeros after them
//   "damaged"          what unpack found wrong (a note only)
// A date is "YYYY-MM-DD" (1900-2027), null for none, or the date word as
// stored (a number) for one that is no date. Characters above 127 in a
// name stand for the bytes 128-255 (U+0080-U+00FF).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "pascal/volume_layout.h"

namespace dfy {

struct PascalManifestFile {
  std::string_view shown;  // the name as the manifest gives it
  // The entry; its next block and last bytes only when `layout_given`.
  PascalLayoutFile entry;
  bool layout_given;
  const char* file;  // a plain name in the folder
  std::span<const std::uint8_t> tail;
};

struct PascalManifest {
  PascalLayoutHeader header;
  const char* boot;  // a plain name in the folder, or null
  std::span<const std::uint8_t> directory_rest;
  std::span<PascalManifestFile> files;
};

// Reads the manifest manifest_file_system loaded last.
PascalManifest& read_pascal_manifest();

}  // namespace dfy
