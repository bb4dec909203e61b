// The Pascal row: the directory's files walked in the order they lie on
// the disk, each named by its name alone (a Pascal volume has no
// directories), and a file's blocks gathered whole, the last cut to its
// bytes used.
#include "pascal/pascal_file_system.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <span>
#include <string_view>

#include "core/fatal.h"
#include "core/name_pattern.h"
#include "pascal/check.h"
#include "pascal/listing.h"
#include "pascal/pascal_operations.h"
#include "pascal/volume.h"

namespace dfy {
namespace {

static_assert(sizeof(PascalFile) <= sizeof(VolumeEntry::own));

// A foto file holds a hi-res screen page in its first 8,192 bytes.
constexpr std::size_t foto_page_size = 8192;

// Dates keep the year since 1900.
constexpr unsigned first_year = 1900;

std::string_view os_name() {
  return "pascal";
}

VolumeFacts facts() {
  return {pascal_volume.free_blocks, pascal_volume.total_blocks, block_size};
}

bool is_kind(const PascalFile& file, PascalKind kind) {
  return file.kind_code == static_cast<std::uint8_t>(kind);
}

EntryStamp stamp_of(const PascalDate& date) {
  if (!date.valid) return {};
  return {true,       static_cast<std::uint16_t>(first_year + date.year),
          date.month, date.day,
          0,          0};
}

void fill_entry(const PascalFile& file, VolumeEntry& out) {
  const std::string_view name = file.shown_name();
  std::memcpy(out.path_bytes.data(), name.data(), name.size());
  out.path_length = static_cast<std::uint16_t>(name.size());
  out.name_start = 0;
  out.type_code = file.kind_code;
  // The kind's short word where it fits ("text", "bad").
  const std::string_view word = pascal_kind_short_word(file.kind_code);
  out.type_word = {};
  if (word.size() <= out.type_word.size()) {
    std::copy(word.begin(), word.end(), out.type_word.begin());
  }
  out.has_aux = false;
  out.aux = 0;
  out.has_length = true;
  out.length = file.length;
  out.units = file.blocks;
  out.locked = false;
  out.created = {};
  out.modified = stamp_of(file.modified);
  out.kind = EntryKind::file;
  out.form =
      is_kind(file, PascalKind::text) ? HostForm::pascal_text : HostForm::data;
  out.sparse = false;
  out.holds_records = false;
  out.refusal = nullptr;
  out.place = file.record;
  std::memcpy(out.own.data(), &file, sizeof(file));
}

VolumeEntry walked;

void walk(EntryVisitor visit) {
  for (const PascalFile& file : pascal_files()) {
    fill_entry(file, walked);
    if (visit(walked)) return;
  }
}

bool names_entry(std::string_view typed, const VolumeEntry& entry,
                 bool ignoring_case) {
  return ignoring_case ? pascal_name_matches(entry.name(), typed)
                       : entry.name() == typed;
}

bool pattern_matches(std::string_view pattern, const VolumeEntry& entry,
                     bool ignoring_case) {
  const std::string_view name = entry.name();
  return pattern_matches_name(
      std::span(reinterpret_cast<const std::uint8_t*>(pattern.data()),
                pattern.size()),
      std::span(reinterpret_cast<const std::uint8_t*>(name.data()),
                name.size()),
      ignoring_case);
}

// "<name>: <what>" and the end of the run.
[[noreturn]] void refuse_file(const VolumeEntry& entry, ExitStatus status,
                              const char* what) {
  static std::array<char, longest_entry_path + 200> message;
  std::snprintf(message.data(), message.size(), "%.*s: %s\n",
                static_cast<int>(entry.path().size()), entry.path().data(),
                what);
  fatal_exit(status, message.data());
}

// What refuse_file says of a file.
using Fault = std::array<char, 128>;
constinit Fault fault{};

[[noreturn]] void refuse_outside(const VolumeEntry& entry,
                                 std::uint32_t block) {
  std::snprintf(fault.data(), fault.size(), "block %lu is outside the volume.",
                static_cast<unsigned long>(block));
  refuse_file(entry, ExitStatus::out_corrupted_list, fault.data());
}

// A file whose blocks lie past the volume, or that has none because its
// next block comes before its first, is refused before anything is read.
void open_file(const VolumeEntry& entry) {
  const PascalFile file = pascal_file_of(entry);
  if (file.has(PascalFault::next_before_first)) {
    std::snprintf(fault.data(), fault.size(),
                  "its next block %u comes before its first block %u.",
                  unsigned{file.next_block}, unsigned{file.first_block});
    refuse_file(entry, ExitStatus::out_corrupted_list, fault.data());
  }
  if (file.has(PascalFault::outside)) {
    refuse_outside(entry, std::max<std::uint32_t>(file.first_block,
                                                  pascal_volume.total_blocks));
  }
}

// The whole file for every purpose but out -p of a foto file, which is its
// screen page: the first 8,192 bytes.
GatheredData gather(const VolumeEntry& entry, Gather purpose) {
  const PascalFile file = pascal_file_of(entry);
  const PascalGathered gathered = gather_pascal_file(file);
  switch (gathered.end) {
    case PascalGatherEnd::whole:
      break;
    case PascalGatherEnd::outside:
      refuse_outside(entry, gathered.block);
    case PascalGatherEnd::unreadable: {
      static std::array<char, 64> message;
      std::snprintf(message.data(), message.size(), "Unreadable block %lu.\n",
                    static_cast<unsigned long>(gathered.block));
      fatal_exit(ExitStatus::unreadable_sector, message.data());
    }
    case PascalGatherEnd::no_room:
      // The room's buffer holds the longest run of blocks a file can name.
      refuse_file(entry, ExitStatus::out_corrupted_list,
                  "is longer than a volume holds.");
  }
  std::span<const std::uint8_t> data = gathered.data;
  if (purpose == Gather::picture && is_kind(file, PascalKind::foto) &&
      data.size() >= foto_page_size) {
    data = data.first(foto_page_size);
  }
  return {FileView{data}, 0, true};
}

// Damage ends the run as the file is gathered, before anything is written.
void end_gather() {}

void print_listing_head(Listing) {
  print_pascal_dir_head(stdout);
}

void print_entry_line(const VolumeEntry& entry, Listing listing) {
  const PascalFile file = pascal_file_of(entry);
  if (listing == Listing::long_form) {
    print_pascal_dir_long_line(file, stdout);
  } else {
    print_pascal_dir_line(file, stdout);
  }
}

void print_listing_foot(Listing) {
  print_pascal_dir_summary(static_cast<unsigned>(pascal_files().size()),
                           stdout);
}

// Nothing check finds is the free map's alone: free space is what no file
// covers.
CheckCounts check() {
  return {report_pascal_findings(stdout), 0};
}

}  // namespace

PascalFile pascal_file_of(const VolumeEntry& entry) {
  PascalFile file{};
  std::memcpy(&file, entry.own.data(), sizeof(file));
  return file;
}

constinit const FileSystemRow pascal_file_system{
    .os_name = os_name,
    .settle_sector_order = nullptr,
    .recognise = find_pascal_volume,
    .facts = facts,
    .walk = walk,
    .names_entry = names_entry,
    .pattern_matches = pattern_matches,
    .open_file = open_file,
    .gather = gather,
    .end_gather = end_gather,
    .print_listing_head = print_listing_head,
    .print_entry_line = print_entry_line,
    .print_listing_foot = print_listing_foot,
    .put_json_head = pascal_put_json_head,
    .put_json_file = pascal_put_json_file,
    .put_json_tail = pascal_put_json_tail,
    .check = check,
    .unpacks = true,
    .longest_typed_name = longest_entry_path,
    .refusal = "an Apple Pascal volume; dfy reads it but does not change it.\n",
    .sought = "Pascal",
};

}  // namespace dfy
