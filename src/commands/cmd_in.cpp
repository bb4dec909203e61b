// in: copies a host file or standard input in as a new catalog file.
//
// Nothing that the catalog or another file refers to changes until the
// copy is complete: data sectors and full lists go into sectors that the
// VTOC on the image still marks free, then the last list, the VTOC and the
// entry are written in that order. The entry's first byte reads 0xFF (a
// deleted entry) until its final write, so a run cut short at any point
// never leaves a live entry naming unwritten sectors.
//
// With -f and a live file of the name, the new file is staged in memory
// and replaces the old one (commands/replace_file): a run that ends before
// the whole file is staged (Disk Full, a source read error) writes nothing.
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <cstdio>
#include <cstring>
#include <span>

#include "commands/commands.h"
#include "commands/file_import.h"
#include "commands/file_names.h"
#include "commands/output.h"
#include "commands/replace_file.h"
#include "convert/fill_sector.h"
#include "core/fatal.h"
#include "core/run_context.h"
#include "dos33/sector_io.h"
#include "dos33/staged_sectors.h"
#include "dos33/ts_list.h"
#include "dos33/vtoc.h"
#include "types/file_types.h"

namespace dfy {

const char in_usage_lines[] =
    "usage: dfy in -f [-r] <type>[.<hex_addr>] <dsk_image> <dfy_name> "
    "[<source>]\n";
namespace {

const char* source_name() {
  return run_context.input == stdin ? "stdin" : run_context.host_name;
}

// A source that cannot be read must not be stored as a shorter file.
void check_source_read() {
  if (std::ferror(run_context.input) != 0) {
    report_file_error(source_name());
    fatal_exit(ExitStatus::in_read_failed, "");
  }
}

// A binary file's length field holds 16 bits: a longer source would be
// stored with its length cut, so it is refused before the last list, the
// VTOC and the entry are written.
constexpr std::uint32_t max_binary_length = 0xFFFF;

void check_binary_length(ImportMode mode, std::uint64_t length) {
  if (mode == ImportMode::binary && length > max_binary_length) {
    fatal_exit(ExitStatus::binary_too_large, "File too large for type B.\n");
  }
}

}  // namespace

// A regular file tells its size up front: a binary source that is too long
// is refused before anything is written.
void check_known_length(ImportMode mode) {
  if (mode != ImportMode::binary) return;
  struct stat source {};
  if (fstat(fileno(run_context.input), &source) == 0 &&
      S_ISREG(source.st_mode)) {
    check_binary_length(mode, static_cast<std::uint64_t>(source.st_size));
  }
}

namespace {

// The BASIC dialect whose listings are stored as programs of the run's
// type, or nullptr for a type that holds no program.
const ListingDialect* listing_dialect() {
  const FileTypeRow* row = run_context.import_type;
  return row != nullptr ? row->dialect : nullptr;
}

}  // namespace

ImportMode choose_import_mode() {
  if (run_context.raw != 0) return ImportMode::raw;
  const FileTypeRow* row = run_context.import_type;
  if (row == nullptr || row->import_mode == ImportMode::raw) {
    fatal_exit(ExitStatus::in_raw_only_type,
               "This type is supported only in raw mode.\n");
  }
  return row->import_mode;
}

void open_import_source(ImportMode mode) {
  run_context.open_mode = mode == ImportMode::text ? "r" : "rb";
  // Binary and raw sources come from standard input only when it is named
  // outright and is no terminal.
  if (mode != ImportMode::text && mode != ImportMode::program &&
      run_context.input != nullptr &&
      (run_context.stream_named == 0 || isatty(fileno(stdin)) != 0)) {
    fatal_exit(ExitStatus::in_stdin_binary,
               "stdin not allowed for binary input.\n");
  }
  if (run_context.input == nullptr) {
    run_context.input =
        std::fopen(run_context.host_name, run_context.open_mode);
    if (run_context.input == nullptr) {
      report_file_error(run_context.host_name);
      fatal_exit(ExitStatus::in_open_failed, "");
    }
  }
  refuse_source_image();
}

// A listing is read and tokenised whole before anything is written, so a
// listing refused or cut short by a read error leaves the image as it was.
void tokenise_source_listing() {
  read_listing(*listing_dialect(), run_context.input, source_name());
  check_source_read();
  run_context.fill_state.program = lay_out_listing(*listing_dialect());
}

namespace {

// A text source is read whole before anything is stored. Every stored byte
// takes at most two host bytes (CR LF), and a disk holds fewer data bytes
// than it has, so a source that fills this buffer can never fit: stored
// from the buffer alone it still ends with Disk Full, as it would have.
constexpr std::size_t text_source_size = std::size_t{2} * image_size;
constinit std::array<std::uint8_t, text_source_size> text_source{};
constinit std::size_t text_source_used = 0;
constinit std::size_t text_source_taken = 0;

ssize_t read_text_copy(void*, char* bytes, std::size_t size) {
  const std::size_t left = text_source_used - text_source_taken;
  const std::size_t n = size < left ? size : left;
  std::memcpy(bytes, text_source.data() + text_source_taken, n);
  text_source_taken += n;
  return static_cast<ssize_t>(n);
}

int close_text_copy(void*) {
  return 0;
}

// The first byte with bit 7 set ends the run, named by its host line
// (counted from 1; CR LF, a lone CR and a lone LF each end one).
void refuse_eight_bit_text() {
  unsigned long line = 1;
  for (std::size_t i = 0; i < text_source_used; ++i) {
    const std::uint8_t byte = text_source[i];
    if (byte >= 0x80) {
      static std::array<char, PATH_MAX + 128> message;
      std::snprintf(message.data(), message.size(),
                    "%s:%lu: byte 0x%02X is not 7-bit text (convert it "
                    "first, e.g. iconv -t ASCII//TRANSLIT).\n",
                    source_name(), line, byte);
      fatal_exit(ExitStatus::text_not_seven_bit, message.data());
    }
    if (byte == '\r' && i + 1 < text_source_used &&
        text_source[i + 1] == '\n') {
      ++i;
    }
    if (byte == '\r' || byte == '\n') ++line;
  }
}

}  // namespace

void take_text_source() {
  text_source_used =
      std::fread(text_source.data(), 1, text_source.size(), run_context.input);
  text_source_taken = 0;
  check_source_read();
  refuse_eight_bit_text();
  const char* name = source_name();
  close_stream(run_context.input);
  static constexpr cookie_io_functions_t functions{.read = read_text_copy,
                                                   .write = nullptr,
                                                   .seek = nullptr,
                                                   .close = close_text_copy};
  run_context.input = fopencookie(nullptr, "r", functions);
  if (run_context.input == nullptr) {
    report_file_error(name);
    fatal_exit(ExitStatus::in_read_failed, "");
  }
}

void claim_catalog_slot() {
  if (walk_catalog(find_free_slot) == 0) {
    fatal_exit(ExitStatus::in_catalog_full, "No space in directory.\n");
  }
}

namespace {

// The sectors a replacing import claimed, in the order it claimed them.
constinit std::array<TrackSector, max_sector_count> claimed{};
constinit std::size_t claimed_count = 0;
constinit bool replacing = false;

void check_new_name() {
  if (run_context.replace != 0) {
    replacing = hold_file_to_replace();
    // The new file takes the old one's slot, under the name it has.
    if (replacing) return;
  }
  refuse_taken_name();
  claim_catalog_slot();
  refuse_bad_name(run_context.target_name);
}

TrackSector claim_sector() {
  std::uint16_t track = 0;
  std::uint16_t sector = 0;
  allocate_sector(track, sector);
  const TrackSector ts{static_cast<std::uint8_t>(track),
                       static_cast<std::uint8_t>(sector)};
  // One run claims fewer sectors than the disk has, so the list has room.
  if (replacing) claimed[claimed_count++] = ts;
  return ts;
}

// Raw text files are cut into 256-byte blocks; a block that holds only
// zero bytes stays a hole (pair 0/0) and claims no sector. Returns true at
// the end of the source.
bool copy_sparse_block(TrackSector& pair) {
  SectorBuffer data{};
  std::size_t stored = 0;
  int c = 0;
  for (;;) {
    c = getc_unlocked(run_context.input);
    if (c == EOF || stored == data.size()) break;
    data[stored++] = static_cast<std::uint8_t>(c);
  }
  check_source_read();
  while (stored > 0 && data[stored - 1] == 0)
    --stored;
  if (stored == 0) {
    pair = {0, 0};
  } else {
    pair = claim_sector();
    write_sector(pair.track, pair.sector, data);
  }
  if (c == EOF) return true;
  // The byte after a full block starts the next one.
  std::ungetc(c, run_context.input);
  return false;
}

// The data sector path: claims the sector before looking at the source, so
// an empty source still gets one data sector.
bool copy_data_sector(TrackSector& pair, ImportMode mode) {
  pair = claim_sector();
  seek_sector(pair.track, pair.sector);
  const bool exhausted = fill_sector(mode);
  commit_image_writes();
  check_source_read();
  // A source that grows or does not tell its size is checked as it is read.
  check_binary_length(mode, run_context.fill_state.byte_count);
  return exhausted;
}

void write_entry() {
  std::array<std::uint8_t, sizeof(CatalogEntry)> bytes{};
  std::memcpy(bytes.data(), &run_context.entry, bytes.size());
  seek_image(run_context.entry_pos);
  write_image_byte(deleted_marker);
  commit_image_writes();
  for (std::size_t i = 1; i < bytes.size(); ++i)
    write_image_byte(bytes[i]);
  commit_image_writes();
  seek_image(run_context.entry_pos);
  write_image_byte(bytes[0]);
  commit_image_writes();
}

// Copies the source into claimed sectors and writes the last list, then
// either the VTOC and the entry, or the replacement of the held file.
void store_file(ImportMode mode, std::uint8_t type_code,
                const AppleName& disk_name) {
  CatalogEntry& entry = run_context.entry;
  entry.name = disk_name;
  entry.type = type_code;

  TrackSector list_location = claim_sector();
  entry.list_track = list_location.track;
  entry.list_sector = list_location.sector;
  TrackSectorList list{};
  std::size_t index = 0;
  std::uint16_t lists_done = 0;
  const FileTypeRow* row = run_context.import_type;
  const bool sparse =
      mode == ImportMode::raw && row != nullptr && row->sparse_raw;

  for (;;) {
    TrackSector& pair = list.pairs[index];
    const bool exhausted =
        sparse ? copy_sparse_block(pair) : copy_data_sector(pair, mode);
    if (exhausted) break;
    if (++index == pairs_per_list) {
      const TrackSector next = claim_sector();
      list.next = next;
      write_sector(list_location.track, list_location.sector,
                   sector_bytes(list));
      list_location = next;
      list = TrackSectorList{};
      index = 0;
      ++lists_done;
      put_u16le(list.sector_offset,
                static_cast<std::uint16_t>(lists_done * pairs_per_list));
    }
  }

  list.next = {0, 0};
  write_sector(list_location.track, list_location.sector, sector_bytes(list));
  put_u16le(entry.length, run_context.sectors_allocated);
  if (replacing) {
    replace_held_file(std::span(claimed.data(), claimed_count), entry);
  } else {
    write_sector(vtoc_track, vtoc_sector, sector_bytes(run_context.vtoc));
    write_entry();
  }
  close_stream(run_context.input);
}

}  // namespace

void store_new_file(ImportMode mode, std::uint8_t type_code,
                    const AppleName& disk_name) {
  replacing = false;
  claimed_count = 0;
  store_file(mode, type_code, disk_name);
}

void store_empty_file(bool one_list, std::uint8_t type_code,
                      const AppleName& disk_name) {
  replacing = false;
  claimed_count = 0;
  CatalogEntry& entry = run_context.entry;
  entry.name = disk_name;
  entry.type = type_code;
  entry.list_track = 0;
  entry.list_sector = 0;
  if (one_list) {
    const TrackSector list_location = claim_sector();
    entry.list_track = list_location.track;
    entry.list_sector = list_location.sector;
    TrackSectorList list{};
    write_sector(list_location.track, list_location.sector, sector_bytes(list));
    write_sector(vtoc_track, vtoc_sector, sector_bytes(run_context.vtoc));
  }
  put_u16le(entry.length, run_context.sectors_allocated);
  write_entry();
}

void cmd_in() {
  run_context.sectors_allocated = 0;
  replacing = false;
  claimed_count = 0;
  const ImportMode mode = choose_import_mode();
  open_import_source(mode);
  check_new_name();
  check_known_length(mode);
  if (mode == ImportMode::program) tokenise_source_listing();
  if (mode == ImportMode::text) take_text_source();
  if (replacing) begin_staging();

  AppleName disk_name{};
  for (std::size_t i = 0; i < apple_name_length; ++i) {
    disk_name[i] = static_cast<std::uint8_t>(run_context.target_name[i] | 0x80);
  }
  store_file(mode, static_cast<std::uint8_t>(run_context.import_type->type),
             disk_name);
}

}  // namespace dfy
