// The DOS row: the catalog walked as entries, names compared as DOS
// compares them (30 characters, bit 7 ignored), and a file gathered by
// out's walk through its track/sector lists.
#include "dos33/dos_file_system.h"

#include <algorithm>
#include <cstring>

#include "core/name_pattern.h"
#include "core/run_context.h"
#include "dos33/catalog.h"
#include "dos33/dos_operations.h"
#include "dos33/file_types.h"
#include "dos33/read_out.h"
#include "dos33/recognise.h"
#include "dos33/sector_order.h"
#include "dos33/vtoc.h"
#include "image/disk_shape.h"

namespace dfy {
namespace {

static_assert(sizeof(CatalogEntry) <= sizeof(VolumeEntry::own));

// A disk of 13 sectors a track is one DOS 3.2 wrote.
std::string_view os_name() {
  return disk_sectors_per_track() == max_sectors_per_track ? "dos3.3"
                                                           : "dos3.2";
}

VolumeFacts facts() {
  return {count_free_sectors(),
          std::uint32_t{track_count} * disk_sectors_per_track(), sector_size};
}

HostForm form_of(const FileTypeRow* row) {
  if (row == nullptr || row->converter == nullptr) return HostForm::raw_only;
  switch (row->type) {
    case FileType::text:
      return HostForm::text;
    case FileType::integer_basic:
      return HostForm::integer;
    case FileType::applesoft:
      return HostForm::applesoft;
    case FileType::binary:
      return HostForm::binary_body;
    default:
      return HostForm::data;
  }
}

// The record of a live entry at `position`.
void fill_entry(const CatalogEntry& stored, EntryPosition position,
                VolumeEntry& out) {
  std::size_t length = 0;
  for (std::size_t i = 0; i < apple_name_length; ++i) {
    out.path_bytes[i] = static_cast<char>(stored.name[i] & 0x7F);
    if (out.path_bytes[i] != ' ') length = i + 1;
  }
  out.path_length = static_cast<std::uint16_t>(length);
  out.name_start = 0;
  const FileTypeRow* row = file_type_row(stored.type);
  out.type_code = static_cast<std::uint8_t>(stored.type & type_code_mask);
  out.type_word = {type_letter(stored.type), '\0', '\0', '\0'};
  out.has_aux = false;
  out.aux = 0;
  out.has_length = false;
  out.length = 0;
  out.units = get_u16le(stored.length);
  out.locked = (stored.type & locked_flag) != 0;
  // As ProDOS keeps a locked file's access (read, backup) and a new
  // file's.
  out.access = out.locked ? dos_locked_access : dos_unlocked_access;
  out.has_resource_fork = false;
  out.created = {};
  out.modified = {};
  out.kind = EntryKind::file;
  out.form = form_of(row);
  out.sparse = row != nullptr && row->sparse_raw;
  out.holds_records =
      out.type_code == static_cast<std::uint8_t>(FileType::text);
  out.refusal = nullptr;
  out.place = position;
  std::memcpy(out.own.data(), &stored, sizeof(stored));
}

constinit EntryVisitor visitor = nullptr;
VolumeEntry walked;

std::uint16_t visit_entry(const CatalogEntry& entry) {
  if (entry_is_free_slot(entry)) return 0;
  fill_entry(entry, visited_position(), walked);
  return visitor(walked) ? 1 : 0;
}

void walk(EntryVisitor visit) {
  visitor = visit;
  walk_catalog(visit_entry);
}

// A typed name as DOS holds it: the first 30 characters, bit 7 cleared,
// space padded.
AppleName apple_name_of(std::string_view typed) {
  AppleName name{};
  name.fill(' ');
  for (std::size_t i = 0; i < apple_name_length && i < typed.size(); ++i) {
    name[i] = static_cast<std::uint8_t>(typed[i] & 0x7F);
  }
  return name;
}

bool names_entry(std::string_view typed, const VolumeEntry& entry,
                 bool ignoring_case) {
  const AppleName wanted = apple_name_of(typed);
  const CatalogEntry stored = catalog_entry_of(entry);
  for (std::size_t i = 0; i < apple_name_length; ++i) {
    const bool same = ignoring_case ? fold_name_char(stored.name[i]) ==
                                          fold_name_char(wanted[i])
                                    : (stored.name[i] & 0x7F) == wanted[i];
    if (!same) return false;
  }
  return true;
}

bool pattern_matches(std::string_view pattern, const VolumeEntry& entry,
                     bool ignoring_case) {
  const CatalogEntry stored = catalog_entry_of(entry);
  return name_matches_pattern(apple_name_of(pattern), stored.name,
                              ignoring_case);
}

void open_file(const VolumeEntry& entry) {
  take_catalog_entry(entry);
  run_context.file_type = entry.type_code;
}

// The walk gathered last, ended by end_gather.
constinit const GatheredFile* gathered = nullptr;

GatheredData gather(const VolumeEntry& entry, Gather purpose) {
  const CatalogEntry stored = catalog_entry_of(entry);
  bool keep_holes = false;
  switch (purpose) {
    case Gather::converted:
      keep_holes = false;
      break;
    case Gather::raw:
    case Gather::data:
    case Gather::picture:
      keep_holes = entry.sparse;
      break;
    case Gather::records:
      keep_holes = true;
      break;
    case Gather::resource_fork:
      // A DOS file has one fork.
      return {FileView{}, 0, true};
  }
  gathered =
      &gather_out_file({stored.list_track, stored.list_sector}, keep_holes);
  const GatheredFile& file = *gathered;
  const bool complete = file.end == WalkEnd::end_of_chain;
  if (purpose != Gather::data || entry.form != HostForm::binary_body) {
    return {file.view, 0, complete};
  }
  // A binary file's body after its header, from its load address; it
  // keeps no holes, so its data lies in one piece.
  end_out_walk(file);
  const std::span<const std::uint8_t> data = file.view.data;
  if (data.size() < binary_header_size) return {{}, 0, complete};
  const std::uint16_t address = get_u16le(data.first<2>());
  const std::uint16_t length = get_u16le(data.subspan<2, 2>());
  const std::span<const std::uint8_t> body = data.subspan(binary_header_size);
  return {FileView{body.first(std::min<std::size_t>(length, body.size()))},
          address, complete};
}

void end_gather() {
  if (gathered != nullptr) end_out_walk(*gathered);
}

}  // namespace

CatalogEntry catalog_entry_of(const VolumeEntry& entry) {
  CatalogEntry stored{};
  std::memcpy(&stored, entry.own.data(), sizeof(stored));
  return stored;
}

void take_catalog_entry(const VolumeEntry& entry) {
  run_context.entry = catalog_entry_of(entry);
  run_context.entry_pos = static_cast<EntryPosition>(entry.place);
}

constinit const FileSystemRow dos_file_system{
    .os_name = os_name,
    .settle_sector_order = choose_sector_order,
    .recognise = read_valid_vtoc,
    .facts = facts,
    .walk = walk,
    .names_entry = names_entry,
    .pattern_matches = pattern_matches,
    .open_file = open_file,
    .gather = gather,
    .end_gather = end_gather,
    .print_listing_head = dos_print_listing_head,
    .print_entry_line = dos_print_entry_line,
    .print_listing_foot = dos_print_listing_foot,
    .put_json_head = dos_put_json_head,
    .put_json_file = dos_put_json_file,
    .put_json_tail = dos_put_json_tail,
    .print_deleted = dos_print_deleted,
    .check = dos_check,
    .mend_free_map = dos_mend_free_map,
    .import_mode = dos_import_mode,
    .begin_new_file = dos_begin_new_file,
    .store_new_file = dos_store_new_file,
    .remove_file = dos_remove_file,
    .set_locked = dos_set_locked,
    .name_fault = dos_name_fault,
    .name_from_host = dos_name_from_host,
    .rename_file = dos_rename_file,
    .print_volume = dos_print_volume,
    .set_volume = dos_set_volume,
    .undelete = dos_undelete,
    .unpacks = true,
    .dos_types = true,
    .longest_typed_name = apple_name_length,
    .refusal = "a DOS 3.3 disk has no directories.\n",
    .unrecognised = "Not an Apple DOS 3.3 .dsk image.\n",
    .sought = "DOS 3.3, DOS 3.2",
};

}  // namespace dfy
