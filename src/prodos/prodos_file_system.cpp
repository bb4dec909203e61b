// The ProDOS row: the volume's directories walked as entries, each named
// by its path from the volume directory as dir shows it, and a file's data
// fork gathered whole, holes as zeros.
#include "prodos/prodos_file_system.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <span>
#include <string_view>

#include "core/fatal.h"
#include "core/name_pattern.h"
#include "image/disk_image.h"
#include "prodos/directory_walk.h"
#include "prodos/file_types.h"
#include "prodos/fork_walk.h"
#include "prodos/prodos_operations.h"
#include "prodos/volume.h"

namespace dfy {
namespace {

static_assert(sizeof(ProdosEntry) <= sizeof(VolumeEntry::own));

// The length field before a BASIC program as the listers read one.
constexpr std::size_t program_length_size = 2;

std::string_view os_name() {
  return "prodos";
}

VolumeFacts facts() {
  return {count_free_blocks(), prodos_volume.header.total_blocks, block_size};
}

HostForm form_of(std::uint8_t type) {
  switch (type) {
    case prodos_text_type:
      return HostForm::text;
    case prodos_applesoft_type:
      return HostForm::applesoft;
    case prodos_integer_type:
      return HostForm::integer;
    default:
      return HostForm::data;
  }
}

EntryStamp stamp_of(std::uint32_t stamp) {
  const ProdosDate date = decode_date(stamp);
  if (!date.valid) return {};
  return {true,       static_cast<std::uint16_t>(full_year(date.year)),
          date.month, date.day,
          date.hour,  date.minute};
}

void fill_entry(const WalkedEntry& walked, VolumeEntry& out) {
  const ProdosEntry& entry = walked.entry;
  const std::size_t length =
      std::min(walked.path.size(), out.path_bytes.size());
  std::memcpy(out.path_bytes.data(), walked.path.data(), length);
  out.path_length = static_cast<std::uint16_t>(length);
  const std::size_t slash = walked.path.substr(0, length).rfind('/');
  out.name_start = static_cast<std::uint16_t>(
      slash == std::string_view::npos ? 0 : slash + 1);
  out.type_code = entry.file_type;
  TypeText type{};
  const std::string_view word = prodos_type_text(entry.file_type, type);
  out.type_word = {};
  std::copy_n(word.begin(), std::min<std::size_t>(word.size(), 4),
              out.type_word.begin());
  out.has_aux = true;
  out.aux = entry.aux_type;
  out.has_length = true;
  out.length = entry.eof;
  out.units = entry.blocks_used;
  out.locked = access_locked(entry.access);
  out.access = entry.access;
  out.has_resource_fork = entry.storage == Storage::extended;
  out.created = stamp_of(entry.created);
  out.modified = stamp_of(entry.modified);
  out.refusal = nullptr;
  switch (entry.storage) {
    case Storage::seedling:
    case Storage::sapling:
    case Storage::tree:
    case Storage::extended:
      out.kind = EntryKind::file;
      break;
    case Storage::subdirectory:
      out.kind = EntryKind::directory;
      break;
    case Storage::pascal_area:
      out.kind = EntryKind::other;
      out.refusal = "is a Pascal area.";
      break;
    default:
      out.kind = EntryKind::other;
      out.refusal = "is no file.";
      break;
  }
  out.form = form_of(entry.file_type);
  out.sparse = false;
  out.holds_records = entry.file_type == prodos_text_type;
  out.place = 0;
  std::memcpy(out.own.data(), &entry, sizeof(entry));
}

// The walk's visitor; once it has asked to stop, the entries left are
// passed over (the walk of a volume's directories goes to their end).
constinit EntryVisitor visitor = nullptr;
constinit bool stopped = false;
VolumeEntry walked_entry;

void visit_entry(const WalkedEntry& walked) {
  if (stopped) return;
  fill_entry(walked, walked_entry);
  stopped = visitor(walked_entry);
}

// The first directory block a walk could not read; 0 for none. Such a
// directory is passed over and the walk goes on; a listing then ends with
// status 38 (finish_walk), a lookup only when it found nothing.
constinit std::uint32_t unreadable_met = 0;

void pass_fault(std::string_view, DirectoryFault fault, std::uint32_t block) {
  if (fault != DirectoryFault::unreadable) {
    fatal_exit(ExitStatus::corrupted_directory, "\n***Corrupted directory\n\n");
  }
  if (unreadable_met == 0) unreadable_met = block;
}

void walk(EntryVisitor visit) {
  visitor = visit;
  stopped = false;
  unreadable_met = 0;
  walk_volume(DirectoryWalk{nullptr, visit_entry, nullptr, pass_fault});
}

void finish_walk() {
  if (unreadable_met == 0) return;
  BlockBuffer bytes{};
  read_needed_block(unreadable_met, bytes);
}

constexpr char upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

bool same_text(std::string_view a, std::string_view b, bool ignoring_case) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ignoring_case ? upper(a[i]) != upper(b[i]) : a[i] != b[i]) {
      return false;
    }
  }
  return true;
}

bool names_entry(std::string_view typed, const VolumeEntry& entry,
                 bool ignoring_case) {
  return same_text(typed, entry.path(), ignoring_case);
}

// A pattern's directory part, up to its last '/', names the directory
// whose entries its last part is matched against.
bool pattern_matches(std::string_view pattern, const VolumeEntry& entry,
                     bool ignoring_case) {
  const std::size_t slash = pattern.rfind('/');
  const std::string_view directory = slash == std::string_view::npos
                                         ? std::string_view{}
                                         : pattern.substr(0, slash);
  const std::string_view last =
      slash == std::string_view::npos ? pattern : pattern.substr(slash + 1);
  const std::string_view path = entry.path();
  const std::string_view entry_directory =
      entry.name_start == 0 ? std::string_view{}
                            : path.substr(0, entry.name_start - 1);
  if (!same_text(directory, entry_directory, true)) return false;
  const std::string_view name = entry.name();
  return pattern_matches_name(
      std::span(reinterpret_cast<const std::uint8_t*>(last.data()),
                last.size()),
      std::span(reinterpret_cast<const std::uint8_t*>(name.data()),
                name.size()),
      ignoring_case);
}

// The data fork of the file opened for copying, and its path.
constinit Fork opened{};
// An extended file's resource fork; no fork for any other file.
constinit Fork opened_resource{};
constinit bool opened_extended = false;
constinit std::array<char, longest_entry_path> opened_path{};
constinit std::size_t opened_path_length = 0;

std::string_view path_opened() {
  return std::string_view(opened_path.data(), opened_path_length);
}

[[noreturn]] void refuse_opened(ExitStatus status, const char* what) {
  static std::array<char, longest_entry_path + 160> message;
  std::snprintf(message.data(), message.size(), "%.*s: %s\n",
                static_cast<int>(opened_path_length), opened_path.data(), what);
  fatal_exit(status, message.data());
}

// An extended file's data fork is named by its key block; an entry whose
// storage kind holds no fork is no file.
void open_file(const VolumeEntry& walked) {
  const ProdosEntry entry = prodos_entry_of(walked);
  opened_path_length = walked.path().size();
  std::memcpy(opened_path.data(), walked.path().data(), opened_path_length);
  opened = Fork{entry.storage, entry.key_block, entry.blocks_used, entry.eof};
  opened_extended = entry.storage == Storage::extended;
  if (opened_extended) {
    if (!inside_volume(entry.key_block)) {
      refuse_opened(ExitStatus::out_corrupted_list,
                    "its key block is outside the volume.");
    }
    BlockBuffer key{};
    read_needed_block(entry.key_block, key);
    const ExtendedForks forks = read_extended_forks(key);
    opened = forks.data;
    opened_resource = forks.resource;
  }
  if (fork_capacity(opened.storage) == 0) {
    refuse_opened(ExitStatus::out_corrupted_list, "is no file.");
  }
}

GatheredData gather(const VolumeEntry& entry, Gather purpose) {
  if (purpose == Gather::resource_fork) {
    if (!opened_extended || fork_capacity(opened_resource.storage) == 0) {
      return {FileView{}, 0, true};
    }
    return {FileView{gather_fork(opened_resource, path_opened())}, 0, true};
  }
  const bool program =
      purpose == Gather::converted &&
      (entry.form == HostForm::applesoft || entry.form == HostForm::integer);
  if (program) {
    // A BASIC program as the listers take one from a DOS disk: its length
    // in two bytes (on ProDOS the EOF is the program's length; at most
    // 65,535), then the program.
    // The listers read it as they read a DOS file's sectors: to a sector's
    // end, zeros past the data, so that a program cut short before its end
    // link lists as the same bytes on a DOS disk list.
    const std::span<std::uint8_t> bytes =
        gather_fork(opened, path_opened(), program_length_size, sector_size);
    const std::size_t length = std::min<std::size_t>(opened.eof, 0xFFFF);
    put_u16le(bytes, 0, static_cast<std::uint16_t>(length));
    return {FileView{bytes}, 0, true};
  }
  const std::span<const std::uint8_t> data = gather_fork(opened, path_opened());
  // A binary file's data starts at its load address, the aux type.
  const std::uint16_t start =
      purpose == Gather::data && entry.type_code == prodos_binary_type
          ? static_cast<std::uint16_t>(entry.aux)
          : 0;
  return {FileView{data}, start, true};
}

// Damage ends the run as the file is gathered, before anything is written;
// a file past the end of a cut image, once the bytes before it are.
void end_gather() {
  end_fork_gather();
}

}  // namespace

ProdosEntry prodos_entry_of(const VolumeEntry& entry) {
  ProdosEntry stored{};
  std::memcpy(&stored, entry.own.data(), sizeof(stored));
  return stored;
}

constinit const FileSystemRow prodos_file_system{
    .os_name = os_name,
    .settle_sector_order = nullptr,
    .recognise = find_prodos_volume,
    .facts = facts,
    .walk = walk,
    .names_entry = names_entry,
    .pattern_matches = pattern_matches,
    .open_file = open_file,
    .gather = gather,
    .end_gather = end_gather,
    .finish_walk = finish_walk,
    .print_listing_head = prodos_print_listing_head,
    .print_entry_line = prodos_print_entry_line,
    .print_listing_foot = prodos_print_listing_foot,
    .put_json_head = prodos_put_json_head,
    .put_json_file = prodos_put_json_file,
    .put_json_tail = prodos_put_json_tail,
    .check = prodos_check,
    .mend_free_map = prodos_mend_free_map,
    .check_new_path = prodos_check_new_path,
    .store_file_bytes = prodos_store_file_bytes,
    .make_directory = prodos_make_directory,
    .remove_file = prodos_remove_file,
    .set_locked = prodos_set_locked,
    .name_fault = prodos_name_fault_of,
    .name_from_host = prodos_name_from_host,
    .rename_file = prodos_rename_file,
    .print_volume = prodos_print_volume,
    .set_volume = prodos_set_volume,
    .names_fold_case = true,
    .unpacks = true,
    .longest_typed_name = longest_entry_path,
    .free_map_name = "bit map",
    .mended_findings = "bit map and file count",
    .refusal =
        "undel and dir -d are DOS 3.3 commands: a ProDOS volume "
        "keeps no deleted files.\n",
    .sought = "ProDOS",
};

}  // namespace dfy
