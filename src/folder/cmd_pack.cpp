// pack: a folder made by unpack (or by a person) into a new image.
//
// The manifest is read and checked whole, and every file it names is
// looked at, before anything is made. The disk is then built in DOS order
// in a work file beside the target: a blank disk of the manifest's volume,
// then each file in manifest order stored as `in` stores its form, then
// the locks. The sectors of tracks 0-2 the manifest lists as free are
// marked free first, so the files may lie there; the others are filled
// from boot.bin when the disk is written out in its format, and the work file
// is renamed onto the target only when complete. A failure anywhere removes the
// work file, so nothing is left behind; the same folder always gives the same
// bytes.
//
// A catalog the manifest lists on other sectors than a blank disk's is laid
// out on them before any file, the rest of track 17 free for the files. An
// entry that is no file (catalog art) is written as the manifest keeps it
// and claims no sector; an entry that names an earlier file's lists is
// pointed at that file's; each lock is set on the entry stored for it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "commands/commands.h"
#include "commands/host_names.h"
#include "container/container.h"
#include "core/fatal.h"
#include "core/run_context.h"
#include "dos33/blank_disk.h"
#include "dos33/boot_tracks.h"
#include "dos33/catalog.h"
#include "dos33/entry_writes.h"
#include "dos33/file_types.h"
#include "dos33/recognise.h"
#include "dos33/sector_order.h"
#include "dos33/store_file.h"
#include "dos33/vtoc.h"
#include "folder/folder_commands.h"
#include "folder/manifest.h"
#include "folder/pack_work.h"
#include "folder/volume_folders.h"
#include "host/regular_file.h"
#include "image/disk_shape.h"
#include "image/format_names.h"
#include "image/image_writer.h"
#include "image/sector_io.h"
#include "open/open_image.h"
#include "tokenise/listing.h"

namespace dfy {

constinit char pack_usage[160]{};

void write_pack_usage() {
  if (pack_usage[0] != '\0') return;
  std::array<char, 64> words{};
  list_format_words(words, "|", "|");
  std::snprintf(pack_usage, sizeof pack_usage,
                "usage: dfy pack [--format %s] <folder> <dsk_image>\n",
                words.data());
}

namespace {

// The disk being made, 16 sector places a track whatever its sectors a
// track, and a file's bytes in the disk's own order (a .d13's, or tracks
// 0-2 of a boot file: a track's sectors one after another).
constinit std::array<std::uint8_t, image_size> disk{};
constinit std::array<std::uint8_t, image_size + 1> file_order{};

// The bytes of a boot file: tracks 0-2 of a disk of `sectors` sectors a
// track.
constexpr std::size_t boot_size(std::uint16_t sectors) {
  return std::size_t{boot_track_count} * sectors * sector_size;
}

// Spreads `count` bytes of file_order, whole sectors in the disk's own
// order, over the disk's sector places.
void spread_file_order(std::size_t count) {
  const std::uint16_t sectors = disk_sectors_per_track();
  for (std::size_t i = 0; i * sector_size < count; ++i) {
    const auto track = static_cast<std::uint16_t>(i / sectors);
    const auto sector = static_cast<std::uint16_t>(i % sectors);
    const auto from = file_order.begin() + i * sector_size;
    std::copy(from, from + sector_size,
              disk.begin() + sector_place_index(track, sector) * sector_size);
  }
}

// A 13-sector nibble image gives a sector no data field where DOS 3.2
// would not have written one: a sector of zeros that is free, or on
// tracks 0-2 of a disk with no DOS there. The VTOC and catalog track and
// every sector a file holds keep theirs.
SectorMarks never_written;

void mark_never_written(bool boot) {
  const std::uint16_t sectors = disk_sectors_per_track();
  Vtoc vtoc{};
  const auto vtoc_bytes =
      disk.begin() +
      static_cast<std::ptrdiff_t>(sector_place_index(vtoc_track, vtoc_sector) *
                                  sector_size);
  std::copy_n(vtoc_bytes, sector_size, sector_bytes(vtoc).begin());
  for (std::uint16_t t = 0; t < track_count; ++t) {
    for (std::uint16_t s = 0; s < sectors; ++s) {
      const auto from =
          disk.begin() +
          static_cast<std::ptrdiff_t>(sector_place_index(t, s) * sector_size);
      const bool zeros = std::all_of(from, from + sector_size,
                                     [](std::uint8_t b) { return b == 0; });
      const bool unused = sector_is_free(vtoc, sectors, t, s) ||
                          (t < boot_track_count && !boot);
      never_written[sector_place_index(t, s)] =
          t != vtoc_track && zeros && unused;
    }
  }
}

// ---- Files of the folder.

// Every file the manifest names must be a regular file of the folder, not
// a link that could lead out of it.
void check_folder_file(const char* name, bool boot, std::size_t index,
                       std::uint16_t sectors) {
  off_t size = 0;
  const char* problem = folder_file_problem(name, size);
  if (problem == nullptr && boot &&
      size != static_cast<off_t>(boot_size(sectors))) {
    refuse_manifest("boot file \"%s\" must hold %zu bytes", name,
                    boot_size(sectors));
  }
  if (problem == nullptr) return;
  if (boot) refuse_manifest("boot file \"%s\" %s", name, problem);
  refuse_manifest_file(index, "file \"%s\" %s", name, problem);
}

void read_boot(const char* name, std::span<const TrackSector> not_dos) {
  open_folder_file(name, "rb");
  const std::size_t size = boot_size(disk_sectors_per_track());
  const std::size_t got =
      std::fread(file_order.data(), 1, size + 1, run_context.input);
  if (std::ferror(run_context.input) != 0 || got != size) {
    if (got != size && errno == 0) errno = EIO;
    report_file_error(run_context.host_name);
    fatal_exit(ExitStatus::in_read_failed, "");
  }
  close_stream(run_context.input);
  const std::uint16_t sectors = disk_sectors_per_track();
  for (std::uint16_t t = 0; t < boot_track_count; ++t) {
    for (std::uint16_t s = 0; s < sectors; ++s) {
      const bool dos = std::none_of(
          not_dos.begin(), not_dos.end(),
          [&](TrackSector ts) { return ts.track == t && ts.sector == s; });
      if (!dos) continue;
      const auto from = file_order.begin() +
                        static_cast<std::ptrdiff_t>(
                            (std::size_t{t} * sectors + s) * sector_size);
      std::copy_n(from, sector_size,
                  disk.begin() + static_cast<std::ptrdiff_t>(
                                     sector_place_index(t, s) * sector_size));
    }
  }
}

// ---- Storing one file.

constinit std::array<std::uint8_t, 2 + max_program_size> program_body{};

constexpr int hex_digit(char c) {
  return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

// The program of the listing, then the tail, with the length of both.
std::span<const std::uint8_t> add_tail(std::size_t index,
                                       const ManifestFile& file,
                                       std::span<const std::uint8_t> body) {
  const std::size_t tail = file.tail_hex.size() / 2;
  if (body.size() + tail > program_body.size()) {
    refuse_manifest_file(index,
                         "the program and its tail are longer than 65535 "
                         "bytes");
  }
  std::copy(body.begin(), body.end(), program_body.begin());
  for (std::size_t i = 0; i < tail; ++i) {
    program_body[body.size() + i] =
        static_cast<std::uint8_t>(hex_digit(file.tail_hex[2 * i]) * 16 +
                                  hex_digit(file.tail_hex[2 * i + 1]));
  }
  const std::size_t size = body.size() + tail;
  put_u16le(std::span(program_body).first<2>(),
            static_cast<std::uint16_t>(size - 2));
  return std::span<const std::uint8_t>(program_body.data(), size);
}

// Whether a file of the folder holds no byte.
bool folder_file_is_empty(const char* name) {
  open_folder_file(name, "rb");
  const bool empty = std::fgetc(run_context.input) == EOF;
  if (std::ferror(run_context.input) != 0) {
    report_file_error(run_context.host_name);
    fatal_exit(ExitStatus::in_read_failed, "");
  }
  close_stream(run_context.input);
  return empty;
}

// Each entry as stored: the entry, where it lies, and the sectors its file
// claimed, for the locks and for the entries that share its lists.
struct StoredEntry {
  CatalogEntry entry;
  EntryPosition at;
  std::uint16_t sectors;
};
constinit std::array<StoredEntry, manifest_most_files> stored{};

// The catalog's sector count, written over the one the store gave.
void write_entry_length(std::uint16_t sectors) {
  put_u16le(run_context.entry.length, sectors);
  seek_image(run_context.entry_pos +
             static_cast<EntryPosition>(offsetof(CatalogEntry, length)));
  for (const std::uint8_t b : run_context.entry.length)
    write_image_byte(b);
  commit_image_writes();
}

// An entry that is no file, or one that names an earlier file's lists:
// a slot and the entry, no sector.
void store_entry_only(const ManifestFile& file) {
  claim_catalog_slot();
  if (file.kind == CatalogSlotKind::verbatim) {
    run_context.entry = file.entry;
  } else {
    const StoredEntry& other = stored[file.same_list_as];
    CatalogEntry& entry = run_context.entry;
    entry.list_track = other.entry.list_track;
    entry.list_sector = other.entry.list_sector;
    entry.type = file.type_code;
    entry.name = file.disk_name;
    put_u16le(entry.length, file.has_sectors ? file.sectors : other.sectors);
  }
  write_new_file_entry();
}

void store_file(std::size_t index, const ManifestFile& file) {
  run_context.sectors_allocated = 0;
  if (file.kind != CatalogSlotKind::file) {
    store_entry_only(file);
    return;
  }
  run_context.import_type = file_type_row(file.type_code);
  run_context.raw = file.form == FileForm::raw ? 1 : 0;
  run_context.base_address = file.address;
  run_context.target_name = file.name;
  const ImportMode mode = choose_import_mode();
  // An empty file the manifest says how to keep gets no data sector; once
  // its host file holds something, it is stored from its form.
  if (file.empty != EmptyFile::not_empty && folder_file_is_empty(file.file)) {
    claim_catalog_slot();
    store_empty_file(file.empty == EmptyFile::one_list, file.type_code,
                     file.disk_name);
    if (file.has_sectors) write_entry_length(file.sectors);
    return;
  }
  open_folder_file(file.file, mode == ImportMode::text ? "r" : "rb");
  claim_catalog_slot();
  check_known_length(mode);
  std::span<const std::uint8_t> program;
  if (mode == ImportMode::program) {
    program = add_tail(index, file, tokenise_source_listing());
  }
  if (mode == ImportMode::text) take_text_source();
  store_new_file(mode, file.type_code, file.disk_name, program);
  if (file.has_sectors) write_entry_length(file.sectors);
}

// A catalog on other sectors than a blank disk's: each of them a catalog
// sector linked to the next, in use; the sectors of track 17 it leaves
// are free for the files.
void lay_out_catalog(std::span<const TrackSector> chain) {
  Vtoc& vtoc = run_context.vtoc;
  const SectorBuffer zeros{};
  for (std::uint16_t s = 1; s < disk_sectors_per_track(); ++s) {
    const bool kept =
        std::any_of(chain.begin(), chain.end(), [&](TrackSector ts) {
          return ts.track == vtoc_track && ts.sector == s;
        });
    if (kept) continue;
    write_sector(vtoc_track, s, zeros);
    set_sector_free(vtoc, vtoc_track, s, true);
  }
  for (std::size_t i = 0; i < chain.size(); ++i) {
    CatalogSector sector{};
    if (i + 1 < chain.size()) sector.next = chain[i + 1];
    write_sector(chain[i].track, chain[i].sector, sector_bytes(sector));
    set_sector_free(vtoc, chain[i].track, chain[i].sector, false);
  }
  vtoc.catalog_track = chain[0].track;
  vtoc.catalog_sector = chain[0].sector;
  write_sector(vtoc_track, vtoc_sector, sector_bytes(vtoc));
}

// ---- The image.

// The work file holds the disk as a sector image: DOS order, or .d13 for
// a 13-sector disk.
const FormatRow& work_format() {
  return disk_sectors_per_track() == max_sectors_per_track ? dos_order_row
                                                           : d13_row;
}

void write_blank_work_file(const char* target, std::uint8_t volume) {
  const std::uint16_t sectors = disk_sectors_per_track();
  for (std::uint16_t t = 0; t < track_count; ++t) {
    for (std::uint16_t s = 0; s < sectors; ++s) {
      blank_disk_sector(
          t, s, volume,
          SectorSpan(disk.data() + sector_place_index(t, s) * sector_size,
                     sector_size),
          sectors);
    }
  }
  std::FILE* work = create_work_file(target);
  const bool written = write_image(work, disk, work_format(), volume,
                                   DiskShape{sectors, nullptr});
  if (std::fclose(work) != 0 || !written) image_failed(target);
}

// Reads the finished disk back, puts tracks 0-2 in, and writes the file
// again in the target's format.
void write_final_image(const char* target, const Manifest& manifest,
                       const FormatRow& format) {
  std::FILE* work = std::fopen(work_file_path(), "rb");
  if (work == nullptr) image_failed(target);
  const std::size_t size =
      std::size_t{track_count} * disk_sectors_per_track() * sector_size;
  const std::size_t got = std::fread(file_order.data(), 1, size + 1, work);
  std::fclose(work);
  if (got != size) image_failed(target);
  spread_file_order(size);
  if (manifest.boot != nullptr) {
    read_boot(manifest.boot, manifest.free_boot_sectors);
  }
  mark_never_written(manifest.boot != nullptr);
  work = std::fopen(work_file_path(), "wb");
  if (work == nullptr) image_failed(target);
  const std::uint16_t sectors = disk_sectors_per_track();
  const bool written = write_new_image_file(
      work, disk, format, manifest.volume, name_asks_for_gzip(target),
      DiskShape{sectors,
                sectors == max_sectors_per_track ? nullptr : &never_written});
  if (std::fclose(work) != 0 || !written) image_failed(target);
}

}  // namespace

void cmd_pack() {
  const char* target = run_context.image_name;
  const FormatChoice choice =
      choose_new_image_file_format(target, run_context.format_word);
  if (choice.refusal != nullptr) {
    std::fprintf(stderr, "%s: %s\n", choice.refusal, choice.subject);
    fatal_exit(ExitStatus::command_usage, "");
  }
  struct stat existing {};
  if (lstat(target, &existing) == 0) {
    std::fprintf(stderr, "%s: already exists.\n", target);
    fatal_exit(ExitStatus::destination_exists, "");
  }
  check_pack_folder_name();

  switch (manifest_file_system(run_context.folder_name)) {
    case ManifestFs::prodos:
      pack_prodos_folder(*choice.format);
      return;
    case ManifestFs::pascal:
      pack_pascal_folder(*choice.format);
      return;
    case ManifestFs::dos:
      break;
  }
  const Manifest& manifest = read_manifest(run_context.folder_name);
  // The new disk's sectors a track: those the format holds, and where it
  // holds both, the manifest's. A 13-sector manifest and a name of no
  // format of its own make a .d13.
  const FormatRow* format = choice.format;
  const Geometries held = format->geometries;
  if (manifest.sectors_per_track != max_sectors_per_track &&
      run_context.format_word == nullptr &&
      !names_a_format(inner_image_name(target))) {
    format = &d13_row;
  }
  std::uint16_t sectors = manifest.sectors_per_track;
  if (!holds_geometry(format->geometries, sectors)) {
    sectors = holds_geometry(held, max_sectors_per_track)
                  ? max_sectors_per_track
                  : sectors_per_track_dos32;
  }
  if (manifest.boot != nullptr) {
    check_folder_file(manifest.boot, true, 0, manifest.sectors_per_track);
    if (sectors != manifest.sectors_per_track) {
      refuse_manifest(
          "boot file \"%s\" holds the DOS of a %u-sector disk, which does "
          "not boot a %u-sector one",
          manifest.boot, unsigned{manifest.sectors_per_track},
          unsigned{sectors});
    }
  }
  for (std::size_t i = 0; i < manifest.files.size(); ++i) {
    const ManifestFile& file = manifest.files[i];
    if (file.kind == CatalogSlotKind::file) {
      check_folder_file(file.file, false, i, sectors);
    }
    // An entry kept as it is must not name sectors the files may take.
    const TrackSector list{file.entry.list_track, file.entry.list_sector};
    if (file.kind == CatalogSlotKind::verbatim && on_disk(list, sectors)) {
      refuse_manifest_file(
          i,
          "\"entry\" has its list at track %u sector %u, on the disk: an "
          "entry kept as it is claims no sector",
          unsigned{list.track}, unsigned{list.sector});
    }
  }
  // A 13-sector disk has no sectors 13 to 15 to free.
  for (const TrackSector ts : manifest.free_boot_sectors) {
    if (ts.sector >= sectors) {
      refuse_manifest(
          "\"free_boot_sectors\" names track %u sector %u, which a "
          "%u-sector disk does not have",
          unsigned{ts.track}, unsigned{ts.sector}, unsigned{sectors});
    }
  }
  for (const TrackSector ts : manifest.catalog) {
    if (ts.sector >= sectors) {
      refuse_manifest(
          "\"catalog\" names track %u sector %u, which a %u-sector disk "
          "does not have",
          unsigned{ts.track}, unsigned{ts.sector}, unsigned{sectors});
    }
  }

  run_context.sectors_per_track = sectors;
  write_blank_work_file(target, manifest.volume);
  // Reports of failed writes name the target, which is what the user asked
  // for; the work file is a detail of how it is made.
  open_image(work_file_path(), true);
  choose_sector_order();
  run_context.image_name = target;
  validate_vtoc();
  // A disk without DOS keeps files on tracks 0-2: those sectors are free
  // for the files from the start.
  if (!manifest.free_boot_sectors.empty()) {
    for (const TrackSector ts : manifest.free_boot_sectors) {
      set_sector_free(run_context.vtoc, ts.track, ts.sector, true);
    }
    write_sector(vtoc_track, vtoc_sector, sector_bytes(run_context.vtoc));
  }
  if (!manifest.catalog.empty()) lay_out_catalog(manifest.catalog);
  for (std::size_t i = 0; i < manifest.files.size(); ++i) {
    store_file(i, manifest.files[i]);
    stored[i] = {run_context.entry, run_context.entry_pos,
                 run_context.sectors_allocated};
  }
  // Each lock on the entry stored for it: a name may be given twice.
  for (std::size_t i = 0; i < manifest.files.size(); ++i) {
    const ManifestFile& file = manifest.files[i];
    if (file.kind == CatalogSlotKind::verbatim || !file.locked) continue;
    run_context.entry = stored[i].entry;
    run_context.entry_pos = stored[i].at;
    set_entry_locked(true);
  }
  if (!close_stream(run_context.image)) image_failed(target);

  write_final_image(target, manifest, *format);
  rename_onto_target(target);
  run_context.cleanup = nullptr;
}

}  // namespace dfy
