// The manifest of a disk's folder, disk.json, as pack reads it: read with
// RapidJSON's SAX reader from a fixed buffer, checked key by key, and
// kept as fixed records. Every refusal ends the run with status 41 and one
// line on standard error naming where:
//
//   <folder>/disk.json:<line>:<column>: <reason>      JSON that does not parse
//   <folder>/disk.json: file <n> ("<name>"): <reason>  an entry (n from 1)
//   <folder>/disk.json: file <n>: <reason>             an entry with no name
//   <folder>/disk.json: <reason>                       a top-level key
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "core/disk_geometry.h"
#include "core/disk_records.h"
#include "folder/file_forms.h"

namespace dfy {

// The largest manifest read; an unpacked disk's is a few kilobytes.
inline constexpr std::size_t manifest_capacity = std::size_t{1} << 20;
// The entries of a blank disk's catalog: 15 sectors of 7.
inline constexpr std::size_t manifest_most_files = 105;

// What an entry of the manifest stands for.
enum class CatalogSlotKind : std::uint8_t {
  file,      // a file of its own, from a host file
  shared,    // another file's lists under a catalog entry of its own
  verbatim,  // the 35 bytes of a catalog entry that is no file
};

struct ManifestFile {
  CatalogSlotKind kind;
  AppleName name;          // bit 7 clear, space padded: the name to find it by
  AppleName disk_name;     // the 30 bytes its catalog entry gets
  std::string_view shown;  // the name as the manifest gives it
  std::uint8_t type_code;
  bool locked;
  FileForm form;
  const char* file;  // a plain name in the folder (kind file)
  std::uint16_t address;
  std::string_view tail_hex;  // hex digits, two per byte; may be empty
  EmptyFile empty;            // how to store an empty host file
  // A later entry of a name given before: kept when so marked.
  bool duplicate;
  // The catalog's sector count as it was, when it is not the sectors the
  // file takes.
  bool has_sectors;
  std::uint16_t sectors;
  // Kind shared: the entry (an earlier one, of kind file) whose lists
  // this one names.
  std::size_t same_list_as;
  // Kind verbatim: the entry as the catalog holds it, its list outside
  // the disk.
  CatalogEntry entry;
};

struct Manifest {
  std::uint8_t volume;
  // The disk the folder came from: 16 sectors a track, or 13 (DOS 3.2).
  std::uint16_t sectors_per_track;
  const char* boot;  // a plain name in the folder, or null
  // Sectors of tracks 0-2 that hold no DOS: marked free before the files
  // are stored, and never filled from boot.
  std::span<const TrackSector> free_boot_sectors;
  // The catalog's sectors in chain order, when they are not a blank
  // disk's: empty for the blank chain.
  std::span<const TrackSector> catalog;
  std::span<const ManifestFile> files;
};

// Reads <folder>/disk.json (the folder name is kept for the messages).
// Ends the run with status 29 when it cannot be read, 41 when it is wrong.
const Manifest& read_manifest(const char* folder);

// The file system a folder's manifest is of: its top-level "fs" ("prodos",
// "pascal"; a DOS disk's manifest has none). Reads the manifest whole
// (status 29, 41 as read_manifest), so that the reader of that file
// system parses loaded_manifest() after it.
enum class ManifestFs : std::uint8_t { dos, prodos, pascal };
ManifestFs manifest_file_system(const char* folder);

// A fresh copy of the manifest read last, NUL-terminated, for a reader
// that parses it in place.
std::span<char> loaded_manifest();

// Status 41 at a byte offset of that manifest: "<folder>/disk.json:<line>:
// <column>: <reason>".
[[noreturn]] void refuse_manifest_at(std::size_t offset, const char* reason);

// Whether `name` can only name a file in the folder itself: not empty, no
// '/', not "." or "..".
bool is_plain_name(std::string_view name);

// Status 41 for the manifest as a whole, or for entry `index` (from 0) of
// the manifest read last; the reason is a printf format.
[[noreturn]] void refuse_manifest(const char* format, ...)
    __attribute__((format(printf, 1, 2)));
[[noreturn]] void refuse_manifest_file(std::size_t index, const char* format,
                                       ...)
    __attribute__((format(printf, 2, 3)));
// The same for an entry of a manifest of another file system, named by
// `name` as the manifest gives it (empty: an entry with no name).
[[noreturn]] void refuse_manifest_entry(std::size_t index,
                                        std::string_view name,
                                        const char* format, ...)
    __attribute__((format(printf, 3, 4)));

}  // namespace dfy
