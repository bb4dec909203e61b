// A file system as the commands see it: one row of operations that its
// room fills in, and the plain records those operations hand over. The
// commands are written once over the row; they never see a VTOC, a catalog
// sector or a directory block. An operation a file system does not offer
// is null, and the table of file systems (commands/file_system.h) answers
// a command that needs it with the row's refusal, status 50.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <span>
#include <string_view>

#include "core/fatal.h"
#include "core/file_view.h"
#include "core/import_mode.h"

namespace dfy {

// What an entry of a catalog or directory is.
enum class EntryKind : std::uint8_t {
  file,       // data `out` can copy
  directory,  // a subdirectory: its entries follow in the walk
  other,      // something no command copies (its refusal says what)
};

// The host form `out` gives a file when it converts it, chosen by the file
// system from the file's type.
enum class HostForm : std::uint8_t {
  raw_only,     // no conversion: only -r copies it
  text,         // text lines (the text converter)
  applesoft,    // an Applesoft BASIC listing
  integer,      // an Integer BASIC listing
  binary_body,  // the body of a binary file after its header, in binary
  data,         // the bytes as they are, in binary
  pascal_text,  // Pascal text pages (the Pascal text converter)
};

// What a gathered file is for: how its bytes are laid out in the view.
enum class Gather : std::uint8_t {
  converted,  // as the form's converter reads them
  raw,        // as out -r copies them (holes kept where the type keeps them)
  records,    // as out -l cuts them into records (holes as zeros)
  data,       // the file's data as out -x and -d show it
  picture,    // as out -p reads a screen page from them
  // The resource fork of an extended file (out --as); nothing for any
  // other file.
  resource_fork,
};

// A date and time where the file system keeps them.
struct EntryStamp {
  bool known;
  std::uint16_t year;  // full year
  std::uint8_t month;  // 1-12
  std::uint8_t day;
  std::uint8_t hour;
  std::uint8_t minute;
};

// The ProDOS access bytes of a file that only says whether it is locked:
// read and backup for a locked file; destroy, rename, backup, write and
// read for one that is not, as ProDOS makes a new file.
inline constexpr std::uint8_t dos_locked_access = 0x21;
inline constexpr std::uint8_t dos_unlocked_access = 0xE3;

// The longest name or path an entry has: a path of 64 directories of
// 15-character names and the slashes between them.
inline constexpr std::size_t longest_entry_path = 1040;

// One live entry, as a walk or a lookup hands it over. The file system
// keeps its own copy of the entry's bytes in `own`, so that what it is
// handed back (to copy, remove, rename) it can act on without reading the
// catalog again.
struct VolumeEntry {
  // The name as a user types it: a DOS name with bit 7 clear and no
  // trailing blanks, or a path from the volume directory.
  std::array<char, longest_entry_path> path_bytes;
  std::uint16_t path_length;
  // Where the entry's own name starts in the path (after the last '/').
  std::uint16_t name_start;
  std::uint8_t type_code;
  // The type's short word as listings show it ("B", "TXT", "$2A").
  std::array<char, 4> type_word;
  bool has_aux;  // aux type or load address known without reading data
  std::uint32_t aux;
  bool has_length;  // length in bytes known without reading data
  std::uint32_t length;
  std::uint32_t units;  // sectors or blocks used
  bool locked;
  // The ProDOS access byte; a DOS file's stands for its lock
  // (dos_locked_access or dos_unlocked_access).
  std::uint8_t access;
  // An extended file: a resource fork beside the data.
  bool has_resource_fork;
  EntryStamp created;
  EntryStamp modified;
  EntryKind kind;
  HostForm form;
  // A random-access file: a raw copy keeps its holes.
  bool sparse;
  // The file holds text that out -l may cut into records.
  bool holds_records;
  // For kind `other`: why it is no file ("is a Pascal area.").
  const char* refusal;
  // The file system's own copy of the entry and where it lies.
  std::uint64_t place;
  std::array<std::uint8_t, 64> own;

  std::string_view path() const {
    return std::string_view(path_bytes.data(), path_length);
  }
  std::string_view name() const { return path().substr(name_start); }
};

// A time of a file as it travels between file systems: a signed count of
// seconds since 2000-01-01 00:00 UTC; unknown_file_time for none.
inline constexpr std::int32_t unknown_file_time =
    std::numeric_limits<std::int32_t>::min();

// A new file that `in` stores whole: its data and what it keeps beside
// them, as the command found them (the type argument, an AppleSingle
// file's entries, a preservation name).
struct NewFileFacts {
  std::span<const std::uint8_t> data;
  // An extended file, even with an empty resource fork.
  bool has_resource_fork;
  std::span<const std::uint8_t> resource_fork;
  std::uint8_t file_type;  // a ProDOS file type
  std::uint16_t aux_type;
  // The access byte, when the source gave one; else a new file's.
  bool has_access;
  std::uint8_t access;
  // The dates, when the source gave them (each may be unknown_file_time);
  // else the file is stamped now.
  bool has_dates;
  std::int32_t created;
  std::int32_t modified;
};

// What a volume says of itself.
struct VolumeFacts {
  std::uint32_t free_units;
  std::uint32_t total_units;
  std::uint16_t unit_size;  // 256 for a sector, 512 for a block
};

// A file gathered for one of `out`'s forms.
struct GatheredData {
  FileView view;
  // Where the data is loaded: a binary file's load address (or aux type)
  // for -x and -d; 0 for every other file.
  std::uint16_t start;
  // The file was read to its end; otherwise damage cut it short and
  // end_gather will say so.
  bool complete;
};

// What check found: every finding, and those that only the free map (or
// a ProDOS directory's file count) is wrong about, which check --fix
// mends; among those, the file counts.
struct CheckCounts {
  std::uint64_t findings;
  std::uint64_t map_findings;
  std::uint64_t count_findings = 0;
};

// The layouts of dir.
enum class Listing : std::uint8_t { plain, long_form };

// A visitor of the live entries: returns true to stop the walk there.
using EntryVisitor = bool (*)(const VolumeEntry& entry);

// A sink of dir -j's document: one byte at a time.
using JsonPut = void (*)(char c);

// Each row names only what it offers: the rest is null.
struct FileSystemRow {
  // The "os" of dir -j for the disk found ("dos3.3", "prodos", "pascal").
  std::string_view (*os_name)() = nullptr;
  // Settles the sector order of a plain sector image by this file
  // system's structure, for every command, before any row is asked to
  // recognise the disk; null when it has no say.
  void (*settle_sector_order)() = nullptr;
  // Whether the open image holds this file system; reads what its
  // operations start from (the VTOC, the volume header).
  bool (*recognise)() = nullptr;
  VolumeFacts (*facts)() = nullptr;

  // --- reading
  // Hands every live entry to `visit` in catalog order, until it returns
  // true. Damage the walk cannot pass ends the run.
  void (*walk)(EntryVisitor visit) = nullptr;
  // Whether `typed` (a name or path as a user gave it) names the entry,
  // exactly or ignoring the case of letters.
  bool (*names_entry)(std::string_view typed, const VolumeEntry& entry,
                      bool ignoring_case) = nullptr;
  // Whether `pattern` (with `*` and `?`) matches the entry; a pattern with
  // a directory part matches only that directory's entries.
  bool (*pattern_matches)(std::string_view pattern, const VolumeEntry& entry,
                          bool ignoring_case) = nullptr;
  // Readies a file found for copying out; a file that cannot be (damaged
  // past reading) ends the run here, before anything is opened.
  void (*open_file)(const VolumeEntry& entry) = nullptr;
  // Gathers the file's data into the one file buffer, for `purpose`.
  GatheredData (*gather)(const VolumeEntry& entry, Gather purpose) = nullptr;
  // After what was gathered is written: ends the run where damage cut the
  // file short.
  void (*end_gather)() = nullptr;
  // After a walk that must have seen every entry (a listing, a lookup that
  // found nothing): ends the run for a part of the catalog the walk had to
  // pass over (a directory block that cannot be read: status 38).
  void (*finish_walk)() = nullptr;

  // --- listings
  void (*print_listing_head)(Listing listing) = nullptr;
  void (*print_entry_line)(const VolumeEntry& entry, Listing listing) = nullptr;
  void (*print_listing_foot)(Listing listing) = nullptr;
  // dir -j: the keys after the image's name up to the files' array open,
  // each file's object, and the keys after the array up to "format".
  void (*put_json_head)(JsonPut put) = nullptr;
  void (*put_json_file)(JsonPut put, const VolumeEntry& entry) = nullptr;
  void (*put_json_tail)(JsonPut put) = nullptr;
  // dir -d: the deleted entries.
  void (*print_deleted)() = nullptr;

  // --- check
  // Every finding on standard output in the file system's own words.
  CheckCounts (*check)() = nullptr;
  // Rewrites the free map from the owners check found and writes it (on
  // a ProDOS volume, the file counts that differ first).
  void (*mend_free_map)() = nullptr;

  // --- writing
  // in: how the run's type argument and raw flag store the source; ends
  // the run for a type only raw mode stores.
  ImportMode (*import_mode)() = nullptr;
  // in, once the source is open: the name checked and a place claimed for
  // the new file, before the source is read; returns whether a live file
  // of the name is replaced (in -f). Ends the run for a name that cannot
  // be stored.
  bool (*begin_new_file)(ImportMode mode) = nullptr;
  // in: reads the open source and stores it as the new file, or in the
  // place of the one begin_new_file held.
  void (*store_new_file)(ImportMode mode, bool replacing) = nullptr;
  // in, for a file system that stores a file whole from its bytes: the
  // path checked (its directories, its name, a live file of the name
  // taken unless `replacing` may replace it) before the source is read;
  // then the bytes stored as the file, with the run's ProDOS type and aux
  // type, new or in the place of the live file of the name.
  void (*check_new_path)(std::string_view path, bool replacing) = nullptr;
  void (*store_file_bytes)(std::string_view path, const NewFileFacts& file,
                           bool replacing) = nullptr;
  // mkdir: a new, empty directory at the path.
  void (*make_directory)(std::string_view path) = nullptr;
  void (*remove_file)(const VolumeEntry& entry) = nullptr;
  void (*set_locked)(const VolumeEntry& entry, bool locked) = nullptr;
  // The first rule a new name breaks, as a status and message; null for
  // a name that keeps them all.
  const char* (*name_fault)(std::string_view typed,
                            ExitStatus& status) = nullptr;
  // in -m: the name a host file is stored under, made from `stem` (its
  // host name without the extension of its form, letters in upper case)
  // as the file system's names can hold it, into `out`; returns its
  // length. The name made may still break a rule name_fault tells.
  std::size_t (*name_from_host)(std::string_view stem,
                                std::span<char> out) = nullptr;
  void (*rename_file)(const VolumeEntry& entry,
                      std::string_view new_name) = nullptr;
  void (*print_volume)() = nullptr;
  // vol with a new volume: the run's volume_argument (and new_volume, its
  // number when it is one).
  void (*set_volume)() = nullptr;
  void (*undelete)() = nullptr;
  // Names are one name in any case of their letters: a new name is taken
  // by a live entry of it in any case.
  bool names_fold_case = false;
  // unpack and pack: its disks go into a folder and come back from one.
  bool unpacks = false;
  // The entries' type codes are DOS 3.3 types, which leave the disk (out
  // --as and --naps) as the ProDOS types of the table of DOS and ProDOS
  // types, their data as ProDOS keeps such a file's.
  bool dos_types = false;
  // The longest name a user types that the file system reads: the rest of
  // a longer one is not looked at.
  std::size_t longest_typed_name = 0;

  // What check --fix calls the free map in its lines.
  const char* free_map_name = "free-sector map";
  // What check --fix mends, in its line for a finding it cannot mend;
  // null when that is the free map alone.
  const char* mended_findings = nullptr;
  // The refusal of any command it does not offer, after "<image>: ".
  const char* refusal = "";
  // The first row's words for a disk that no row recognises (status 27),
  // when the file is named and sized as a DOS 3.3 disk image.
  const char* unrecognised = nullptr;
  // What the refusal of any other file that no row recognises calls the
  // volumes of this file system, among those of the others ("ProDOS").
  const char* sought = "";
};

}  // namespace dfy
