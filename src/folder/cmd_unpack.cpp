// unpack: every live file of the disk into a new folder, in the form a
// person reads when that form gives the file back (see file_forms.h), and
// the manifest that pack builds the disk from again. A ProDOS or Pascal
// volume goes to its own routine (volume_folders.h).
//
// The manifest is stable: the same disk gives the same bytes, its keys in
// a fixed order, one file per line. The folder is filled under a work name
// and renamed when whole (unpack_folder.h), so nothing half-made is left
// behind.
//
// A file that cannot be read whole (file_damage.h) does not end the run:
// what `out -r` reads of it before the damage is written raw, its entry
// says what is wrong, and the run ends with status 37 once every other
// file is out, the folder kept. An entry whose list lies outside the disk
// gives nothing to write: it is catalog art (a name that draws, no file),
// kept in the manifest byte for byte, and still named as damaged.
//
// What else a catalog shows is kept so that pack gives it back: an entry
// naming another's lists says whose, a second entry of a name is marked,
// a sector count that is not the file's is kept, and a catalog on other
// sectors than a blank disk's is listed.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <string_view>

#include "commands/file_system.h"
#include "commands/host_names.h"
#include "commands/output.h"
#include "convert/extract.h"
#include "core/fatal.h"
#include "core/json_text.h"
#include "core/run_context.h"
#include "dos33/boot_tracks.h"
#include "dos33/catalog.h"
#include "dos33/file_sectors.h"
#include "dos33/file_types.h"
#include "dos33/list_walk.h"
#include "dos33/read_out.h"
#include "dos33/vtoc.h"
#include "dos33/whole_disk.h"
#include "folder/file_damage.h"
#include "folder/file_forms.h"
#include "folder/folder_commands.h"
#include "folder/unpack_folder.h"
#include "folder/volume_folders.h"
#include "image/disk_shape.h"
#include "image/sector_io.h"

namespace dfy {

const char unpack_usage[] = "usage: dfy unpack <dsk_image> <folder>\n";
namespace {

// The live entries, copied before anything is written: the longest walk
// that does not end the run visits 558 catalog sectors.
constexpr std::size_t most_entries =
    std::size_t{max_sector_count} * entries_per_catalog_sector;
constinit std::array<CatalogEntry, most_entries> entries{};
constinit std::size_t entry_count = 0;

// The catalog's sectors in chain order. A walk that does not end the run
// meets each once.
constinit std::array<TrackSector, max_sector_count> chain{};
constinit std::size_t chain_length = 0;

std::uint16_t collect_entry(const CatalogEntry& entry) {
  const EntryPosition at = visited_position();
  const auto place = static_cast<std::uint16_t>(at / sector_size);
  const TrackSector sector{
      static_cast<std::uint8_t>(place / max_sectors_per_track),
      static_cast<std::uint8_t>(place % max_sectors_per_track)};
  if (at % sector_size == catalog_entry_offset(0) &&
      chain_length < chain.size()) {
    chain[chain_length++] = sector;
  }
  if (!entry_is_free_slot(entry) && entry_count < entries.size()) {
    entries[entry_count++] = entry;
  }
  return 0;
}

// Whether the manifest lists the catalog's sectors: when they are not the
// blank disk's chain (every sector of track 17 but the VTOC, from the
// last down), and pack can lay the catalog out on them again (not on the
// VTOC or tracks 0-2, which boot.bin gives back).
bool catalog_listed() {
  const std::uint16_t sectors = disk_sectors_per_track();
  bool blank = chain_length + 1 == sectors;
  for (std::size_t i = 0; i < chain_length; ++i) {
    const TrackSector ts = chain[i];
    if (ts.track < boot_track_count ||
        (ts.track == vtoc_track && ts.sector == vtoc_sector)) {
      return false;
    }
    blank = blank && ts.track == vtoc_track && ts.sector + i + 1 == sectors;
  }
  return !blank;
}

// How each live entry goes into the manifest.
enum class EntryForm : std::uint8_t {
  file,      // a host file of its own
  shared,    // the lists of an earlier file, "same_list_as"
  verbatim,  // no file: the entry's bytes, "entry"
};
constinit std::array<EntryForm, most_entries> entry_forms{};
constinit std::array<bool, most_entries> entry_damaged{};

// The name as pack finds a file by it: bit 7 clear, blank padded.
AppleName plain_name(const CatalogEntry& entry) {
  AppleName name{};
  shown_name(entry.name, name);
  return name;
}

// Whether an earlier entry that is a file has the name of entry `index`.
bool repeats_a_name(std::size_t index) {
  const AppleName name = plain_name(entries[index]);
  for (std::size_t j = 0; j < index; ++j) {
    if (entry_forms[j] != EntryForm::verbatim &&
        plain_name(entries[j]) == name) {
      return true;
    }
  }
  return false;
}

// The earlier file that reads whole, whose first list entry `index` names
// as well, and which pack finds by its name (the first file of that name);
// `index` itself when there is none.
std::size_t shared_list_owner(std::size_t index) {
  const CatalogEntry& entry = entries[index];
  const TrackSector first{entry.list_track, entry.list_sector};
  if (is_none(first)) return index;
  for (std::size_t j = 0; j < index; ++j) {
    const CatalogEntry& other = entries[j];
    if (entry_forms[j] != EntryForm::file || entry_damaged[j] ||
        other.list_track != first.track || other.list_sector != first.sector) {
      continue;
    }
    const AppleName name = plain_name(other);
    for (std::size_t k = 0; k < j; ++k) {
      if (entry_forms[k] == EntryForm::file && plain_name(entries[k]) == name) {
        return index;
      }
    }
    return j;
  }
  return index;
}

// The catalog's sector count when it is not the sectors the file takes
// (its lists and the data sectors they name), as check counts them; -1
// when it is, or when the lists do not end.
int count_kept(const CatalogEntry& entry) {
  ListWalk walk;
  start_list_walk(walk, {entry.list_track, entry.list_sector},
                  {.stop_at_link_outside = true,
                   .stop_at_loop = true,
                   .stop_at_unreadable = true});
  ListStep step{};
  std::uint32_t taken = 0;
  while (next_list_step(walk, step)) {
    if (step.kind != StepKind::hole) ++taken;
  }
  const std::uint16_t stated = get_u16le(entry.length);
  if (walk.end != WalkEnd::end_of_chain || stated == taken) return -1;
  return stated;
}

// Tracks 0-2, where a bootable disk keeps DOS, read in DOS sector order:
// the disk's sectors of those tracks one after another (48 sectors, or 39
// on a 13-sector disk).
constinit std::array<std::uint8_t, image_size> disk_copy{};
constinit std::array<std::uint8_t, std::size_t{boot_track_count} *
                                       max_sectors_per_track * sector_size>
    boot_bytes{};

std::size_t boot_size() {
  return std::size_t{boot_track_count} * disk_sectors_per_track() * sector_size;
}

// The sectors of tracks 0-2 that are not DOS: marked free, or held by a
// file. A disk without DOS keeps files there.
constexpr std::size_t boot_sector_count =
    std::size_t{boot_track_count} * max_sectors_per_track;
constinit std::array<TrackSector, boot_sector_count> free_boot{};
constinit std::size_t free_boot_count = 0;

// Reads tracks 0-2 with zero bytes in the sectors that are not DOS, and
// tells whether anything else is left in them.
bool read_boot_tracks() {
  SectorFlags held{};
  for (std::size_t i = 0; i < entry_count; ++i) {
    flag_file_sectors(entries[i], held);
  }
  read_tracks(0, boot_track_count, disk_copy);
  free_boot_count = 0;
  std::size_t at = 0;
  for (std::uint8_t t = 0; t < boot_track_count; ++t) {
    for (std::uint8_t s = 0; s < disk_sectors_per_track(); ++s) {
      const TrackSector ts{t, s};
      const SectorSpan sector = sector_of_disk(disk_copy, t, s);
      if (is_flagged(held, ts) || sector_is_free(run_context.vtoc, t, s)) {
        free_boot[free_boot_count++] = ts;
        std::fill(sector.begin(), sector.end(), std::uint8_t{0});
      }
      std::copy(sector.begin(), sector.end(), boot_bytes.begin() + at);
      at += sector_size;
    }
  }
  return std::any_of(boot_bytes.begin(), boot_bytes.begin() + boot_size(),
                     [](std::uint8_t b) { return b != 0; });
}

// ---- The manifest's text.

void put_json_string(ManifestSink& out, std::span<const std::uint8_t> bytes) {
  out.put('"');
  for (const std::uint8_t c : bytes)
    put_string_byte(out, c);
  out.put('"');
}

void put_pairs(ManifestSink& out, std::span<const TrackSector> pairs) {
  out.put('[');
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    put_text(out, i == 0 ? "[" : ", [");
    put_number(out, pairs[i].track);
    put_text(out, ", ");
    put_number(out, pairs[i].sector);
    out.put(']');
  }
  out.put(']');
}

void open_manifest(std::uint8_t volume, bool boot) {
  open_unpack_manifest();
  ManifestSink out;
  put_text(out, "{\n  \"volume\": ");
  put_number(out, volume);
  // A 16-sector disk's manifest says nothing of its sectors a track.
  if (disk_sectors_per_track() != max_sectors_per_track) {
    put_text(out, ",\n  \"sectors_per_track\": ");
    put_number(out, disk_sectors_per_track());
  }
  put_text(out, boot ? ",\n  \"boot\": \"boot.bin\"" : ",\n  \"boot\": null");
  if (free_boot_count != 0) {
    put_text(out, ",\n  \"free_boot_sectors\": ");
    put_pairs(out, std::span(free_boot.data(), free_boot_count));
  }
  if (catalog_listed()) {
    put_text(out, ",\n  \"catalog\": ");
    put_pairs(out, std::span(chain.data(), chain_length));
  }
  put_text(out, ",\n  \"files\": [");
}

// Whether the file is empty in one of the two ways a catalog holds an
// empty file: no list at all, or one list (the last) that names no sector.
EmptyFile empty_kind(const CatalogEntry& entry) {
  ListWalk walk;
  start_list_walk(walk, {entry.list_track, entry.list_sector}, {});
  ListStep step{};
  std::uint16_t lists = 0;
  while (next_list_step(walk, step)) {
    if (step.kind == StepKind::data) return EmptyFile::not_empty;
    if (step.kind == StepKind::list && ++lists > 1) {
      return EmptyFile::not_empty;
    }
  }
  return lists == 0 ? EmptyFile::no_list : EmptyFile::one_list;
}

void put_hex(ManifestSink& out, std::span<const std::uint8_t> bytes) {
  out.put('"');
  for (const std::uint8_t b : bytes)
    put_hex_byte(out, b);
  out.put('"');
}

// The start of an entry's line: its name as dir -j gives it.
void put_line_name(ManifestSink& out, std::size_t index,
                   const CatalogEntry& entry) {
  put_text(out, index == 0 ? "\n    {\"name\": " : ",\n    {\"name\": ");
  AppleName shown{};
  const std::size_t length = shown_name(entry.name, shown);
  put_json_string(out, std::span<const std::uint8_t>(shown.data(), length));
}

void put_damage(ManifestSink& out, const char* damage) {
  if (damage == nullptr) return;
  put_text(out, ", \"damaged\": \"");
  put_text(out, damage);
  out.put('"');
}

// Catalog art: the entry's 35 bytes.
void put_verbatim_line(std::size_t index, const CatalogEntry& entry,
                       const char* damage) {
  ManifestSink out;
  put_line_name(out, index, entry);
  put_text(out, ", \"entry\": ");
  put_hex(out,
          std::span<const std::uint8_t>(
              reinterpret_cast<const std::uint8_t*>(&entry), sizeof entry));
  put_damage(out, damage);
  out.put('}');
}

// The name's stored bytes, the duplicate mark, the type and the lock.
void put_entry_keys(ManifestSink& out, const CatalogEntry& entry,
                    bool duplicate) {
  AppleName shown{};
  const std::size_t length = shown_name(entry.name, shown);
  // The stored bytes are kept when they are not the name with bit 7 set,
  // padded with blanks (0xA0).
  AppleName plain{};
  plain.fill(0xA0);
  for (std::size_t i = 0; i < length; ++i)
    plain[i] = static_cast<std::uint8_t>(shown[i] | 0x80);
  if (plain != entry.name) {
    put_text(out, ", \"name_hex\": ");
    put_hex(out, entry.name);
  }
  if (duplicate) put_text(out, ", \"duplicate\": true");
  const auto code = static_cast<std::uint8_t>(entry.type & type_code_mask);
  const FileTypeRow* row = file_type_row(code);
  if (row != nullptr) {
    put_text(out, ", \"type\": \"");
    out.put(row->letter);
    out.put('"');
  } else {
    put_text(out, ", \"type_code\": ");
    put_number(out, code);
  }
  put_text(out, (entry.type & locked_flag) != 0 ? ", \"locked\": true"
                                                : ", \"locked\": false");
}

void put_count(ManifestSink& out, int kept) {
  if (kept < 0) return;
  put_text(out, ", \"sectors\": ");
  put_number(out, static_cast<unsigned>(kept));
}

// An entry that names the lists of entry `owner`.
void put_shared_line(std::size_t index, const CatalogEntry& entry,
                     bool duplicate, std::size_t owner) {
  ManifestSink out;
  put_line_name(out, index, entry);
  put_entry_keys(out, entry, duplicate);
  put_text(out, ", \"same_list_as\": ");
  AppleName shown{};
  const std::size_t length = shown_name(entries[owner].name, shown);
  put_json_string(out, std::span<const std::uint8_t>(shown.data(), length));
  put_count(out, count_kept(entry));
  out.put('}');
}

void put_manifest_line(std::size_t index, const CatalogEntry& entry,
                       bool duplicate, const ChosenForm& chosen,
                       const char* host_name, EmptyFile empty,
                       const char* damage) {
  ManifestSink out;
  put_line_name(out, index, entry);
  put_entry_keys(out, entry, duplicate);
  put_text(out, ", \"form\": \"");
  put_text(out, form_word(chosen.form));
  put_text(out, "\", \"file\": ");
  put_json_string(out, std::span<const std::uint8_t>(
                           reinterpret_cast<const std::uint8_t*>(host_name),
                           std::string_view(host_name).size()));
  if (chosen.form == FileForm::binary) {
    put_text(out, ", \"address\": ");
    put_number(out, chosen.address);
  }
  if (!chosen.tail.empty()) {
    put_text(out, ", \"tail\": ");
    put_hex(out, chosen.tail);
  }
  if (empty != EmptyFile::not_empty) {
    put_text(out, ", \"empty\": \"");
    put_text(out, empty == EmptyFile::one_list ? empty_one_list_word
                                               : empty_no_list_word);
    out.put('"');
  }
  // A damaged file's count is not compared: its lists were not read to
  // their end.
  if (damage == nullptr) put_count(out, count_kept(entry));
  put_damage(out, damage);
  out.put('}');
}

// ---- One file.

void write_host_file(const CatalogEntry& entry, const ChosenForm& chosen,
                     const char* name) {
  const TrackSector first{entry.list_track, entry.list_sector};
  const FileTypeRow* row = file_type_row(entry.type);
  switch (chosen.form) {
    case FileForm::text:
      open_unpack_file(name, "w");
      convert_file(first, extract_text, false, run_context.output);
      break;
    case FileForm::listing:
      open_unpack_file(name, "w");
      std::fwrite(chosen.listing.data(), 1, chosen.listing.size(),
                  run_context.output);
      break;
    case FileForm::binary:
      open_unpack_file(name, "wb");
      convert_file(first, extract_binary, false, run_context.output);
      break;
    case FileForm::raw:
      open_unpack_file(name, "wb");
      convert_file(first, extract_raw, row != nullptr && row->sparse_raw,
                   run_context.output);
      break;
  }
  close_output();
}

// The data of a damaged file as far as `out -r` reads it: each data
// sector's bytes, and 256 zero bytes for each hole it keeps.
void write_damaged_file(std::span<const TrackSector> pairs, const char* name) {
  open_unpack_file(name, "wb");
  SectorBuffer sector{};
  for (const TrackSector pair : pairs) {
    sector.fill(0);
    if (!is_none(pair)) read_sector(pair.track, pair.sector, sector);
    std::fwrite(sector.data(), 1, sector.size(), run_context.output);
  }
  close_output();
}

// The line on standard error for a damaged file, the name as check gives it.
void report_damage(std::span<const std::uint8_t> shown, const char* finding) {
  std::fputc('"', stderr);
  std::fwrite(shown.data(), 1, shown.size(), stderr);
  std::fprintf(stderr, "\": %s\n", finding);
}

}  // namespace

void cmd_unpack() {
  // A file system whose volumes have no folder form refuses as it refuses
  // any command it does not offer.
  if (!file_system().unpacks) refuse_operation();
  const std::string_view os = file_system().os_name();
  if (os == "prodos") {
    unpack_prodos_volume();
    return;
  }
  if (os == "pascal") {
    unpack_pascal_volume();
    return;
  }
  begin_unpack_folder();
  entry_count = 0;
  chain_length = 0;
  walk_catalog(collect_entry);
  const bool boot = read_boot_tracks();

  clear_host_names();
  if (boot) {
    open_unpack_file(boot_file_name, "wb");
    std::fwrite(boot_bytes.data(), 1, boot_size(), run_context.output);
    close_output();
  }
  open_manifest(run_context.vtoc.volume, boot);
  bool any_damaged = false;
  for (std::size_t i = 0; i < entry_count; ++i) {
    const CatalogEntry& entry = entries[i];
    const FileDamage damage = find_file_damage(entry);
    entry_damaged[i] = damage.finding != nullptr;
    entry_forms[i] = EntryForm::file;
    if (damage.finding != nullptr &&
        !on_disk({entry.list_track, entry.list_sector})) {
      entry_forms[i] = EntryForm::verbatim;
      AppleName shown{};
      const std::size_t length = shown_name(entry.name, shown);
      report_damage(std::span<const std::uint8_t>(shown.data(), length),
                    damage.finding);
      any_damaged = true;
      put_verbatim_line(i, entry, damage.finding);
      continue;
    }
    const bool duplicate = repeats_a_name(i);
    const std::size_t owner =
        damage.finding == nullptr ? shared_list_owner(i) : i;
    if (owner != i) {
      entry_forms[i] = EntryForm::shared;
      put_shared_line(i, entry, duplicate, owner);
      continue;
    }
    // Only a file that reads whole is given a readable form.
    const ChosenForm chosen = damage.finding == nullptr
                                  ? choose_form(entry)
                                  : ChosenForm{FileForm::raw, 0, {}, {}};
    AppleName shown{};
    const std::size_t length = shown_name(entry.name, shown);
    const std::span<const std::uint8_t> shown_bytes(shown.data(), length);
    const char* name = take_host_name(
        shown_bytes, form_extension(chosen.form, entry.type & type_code_mask));
    if (damage.finding == nullptr) {
      write_host_file(entry, chosen, name);
    } else {
      write_damaged_file(damage.pairs, name);
      report_damage(shown_bytes, damage.finding);
      any_damaged = true;
    }
    // A file that reads whole is empty when its host file is, and then
    // says which kind of empty file it is.
    const EmptyFile empty =
        damage.finding == nullptr ? empty_kind(entry) : EmptyFile::not_empty;
    put_manifest_line(i, entry, duplicate, chosen, name, empty, damage.finding);
  }
  close_unpack_manifest(entry_count);
  finish_unpack_folder();
  if (any_damaged) fatal_exit(ExitStatus::check_found_problems, "");
}

}  // namespace dfy
