// Finding a Pascal volume, decoding its directory and gathering its files.
#include "pascal/volume.h"

#include <algorithm>
#include <cstring>

#include "image/disk_image.h"

namespace dfy {

constinit PascalVolume pascal_volume{};

namespace {

using Block = std::array<std::uint8_t, block_size>;

// The directory as read when the volume was found, and its files.
constinit PascalDirectory directory{};
constinit std::array<PascalFile, pascal_most_files> files{};

// The blocks the boot blocks, the directory and the files cover, for
// counting free space; a block count is 16 bits.
constexpr std::size_t most_blocks = 65536;
std::array<bool, most_blocks> covered;

std::array<std::uint8_t, pascal_largest_file> file_buffer;

bool header_in_order(const FormatRow& order) {
  Block block{};
  if (!read_image_block_in_order(order, pascal_directory_block, block)) {
    return false;
  }
  PascalDirectory first{};
  std::copy(block.begin(), block.end(), first.begin());
  return is_pascal_header(decode_pascal_header(first), image_block_count());
}

// Reads blocks 2-5 into `directory`; returns the first that cannot be
// read, or 0. Its bytes and those after it stay zero.
std::uint16_t read_directory() {
  directory.fill(0);
  for (std::uint16_t i = 0; i < pascal_directory_blocks; ++i) {
    const auto block = static_cast<std::uint16_t>(pascal_directory_block + i);
    const BlockSpan into(directory.data() + std::size_t{i} * block_size,
                         block_size);
    if (!read_image_block(block, into)) {
      std::fill(into.begin(), into.end(), std::uint8_t{0});
      return block;
    }
  }
  return 0;
}

PascalFile decode_file(std::size_t index) {
  const auto record = pascal_record(directory, index);
  PascalFile file{};
  file.record = static_cast<std::uint8_t>(index);
  file.first_block = get_u16le(record, pascal_first_block_field);
  file.next_block = get_u16le(record, pascal_next_block_field);
  file.kind_word = get_u16le(record, pascal_kind_field);
  file.kind_code = static_cast<std::uint8_t>(file.kind_word & 0x0F);
  file.name_length = record[pascal_name_length_field];
  file.name_shown = static_cast<std::uint8_t>(
      std::min<std::size_t>(file.name_length, pascal_longest_name));
  for (std::size_t i = 0; i < file.name_shown; ++i)
    file.name[i] = static_cast<char>(record[pascal_name_field + i]);
  file.last_bytes = get_u16le(record, pascal_last_bytes_field);
  file.modified_word = get_u16le(record, pascal_modified_field);
  file.modified = decode_pascal_date(file.modified_word);
  if (file.next_block > file.first_block) {
    file.blocks =
        static_cast<std::uint16_t>(file.next_block - file.first_block);
    const std::uint32_t last =
        std::min<std::uint32_t>(file.last_bytes, block_size);
    file.length = (std::uint32_t{file.blocks} - 1) * block_size + last;
  }
  return file;
}

void add_fault(PascalFile& file, PascalFault fault) {
  file.faults = static_cast<std::uint16_t>(file.faults | fault_bit(fault));
}

// The faults of `file`, the entry at `i` of `files`, against itself and
// the entries before it.
void find_faults(std::size_t i) {
  PascalFile& file = files[i];
  if (file.name_length == 0 || file.name_length > pascal_longest_name) {
    add_fault(file, PascalFault::bad_name_length);
  }
  if (file.next_block < file.first_block) {
    add_fault(file, PascalFault::next_before_first);
  }
  if (file.first_block < pascal_directory_end) {
    add_fault(file, PascalFault::in_directory);
  }
  if (file.first_block >= pascal_volume.total_blocks ||
      file.next_block > pascal_volume.total_blocks) {
    add_fault(file, PascalFault::outside);
  }
  if (file.last_bytes == 0 || file.last_bytes > block_size) {
    add_fault(file, PascalFault::bad_last_bytes);
  }
  if (i == 0) return;
  const PascalFile& before = files[i - 1];
  if (file.first_block < before.first_block) {
    add_fault(file, PascalFault::out_of_order);
    file.previous = before.record;
  }
  for (std::size_t j = 0; j < i && file.blocks != 0; ++j) {
    const PascalFile& other = files[j];
    if (other.blocks != 0 && file.first_block < other.next_block &&
        other.first_block < file.next_block) {
      add_fault(file, PascalFault::overlaps);
      file.overlapped = other.record;
      break;
    }
  }
}

void cover(std::uint32_t first, std::uint32_t next) {
  next = std::min(next, pascal_volume.total_blocks);
  for (std::uint32_t block = first; block < next; ++block)
    covered[block] = true;
}

void count_free_space() {
  std::fill_n(covered.begin(), pascal_volume.total_blocks, false);
  cover(0, pascal_directory_end);
  for (const PascalFile& file : pascal_files())
    cover(file.first_block, file.next_block);
  std::uint32_t run = 0;
  for (std::uint32_t block = 0; block < pascal_volume.total_blocks; ++block) {
    run = covered[block] ? 0 : run + 1;
    if (!covered[block]) ++pascal_volume.free_blocks;
    pascal_volume.largest_free = std::max(pascal_volume.largest_free, run);
  }
}

constexpr char upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

}  // namespace

bool find_pascal_volume() {
  pascal_volume = PascalVolume{};
  if (sector_order_open_to_choice()) {
    const FormatRow& named = image_named_format();
    const FormatRow& other =
        &named == &dos_order_row ? prodos_order_row : dos_order_row;
    if (header_in_order(named)) {
      use_sector_order(named);
    } else if (header_in_order(other)) {
      use_sector_order(other);
    } else {
      return false;
    }
  }
  const std::uint16_t unreadable = read_directory();
  if (unreadable == pascal_directory_block) return false;
  const PascalHeader header = decode_pascal_header(directory);
  if (!is_pascal_header(header, image_block_count())) return false;
  pascal_volume.header = header;
  pascal_volume.total_blocks =
      std::min<std::uint32_t>(header.block_count, image_block_count());
  pascal_volume.unreadable_block = unreadable;
  // The entries that lie wholly in the blocks read.
  std::size_t read =
      std::min<std::size_t>(header.file_count, pascal_most_files);
  if (unreadable != 0) {
    const std::size_t bytes_read =
        (std::size_t{unreadable} - pascal_directory_block) * block_size;
    read = std::min(read, bytes_read / pascal_record_size - 1);
  }
  pascal_volume.files_read = static_cast<std::uint8_t>(read);
  for (std::size_t i = 0; i < read; ++i) {
    files[i] = decode_file(i + 1);
    find_faults(i);
  }
  count_free_space();
  return true;
}

const PascalDirectory& pascal_directory() {
  return directory;
}

std::string_view pascal_volume_name() {
  return std::string_view(pascal_volume.header.name.data(),
                          pascal_volume.header.name_length);
}

std::span<const PascalFile> pascal_files() {
  return std::span<const PascalFile>(files.data(), pascal_volume.files_read);
}

bool pascal_name_matches(std::string_view name, std::string_view typed) {
  if (name.size() != typed.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (upper(name[i]) != upper(typed[i])) return false;
  }
  return true;
}

PascalFound find_pascal_file(std::string_view typed) {
  for (const PascalFile& file : pascal_files()) {
    if (file.shown_name() == typed) return {PascalLookup::found, &file};
  }
  PascalFound found{PascalLookup::none, nullptr};
  for (const PascalFile& file : pascal_files()) {
    if (!pascal_name_matches(file.shown_name(), typed)) continue;
    if (found.file != nullptr) return {PascalLookup::several, nullptr};
    found = {PascalLookup::found, &file};
  }
  return found;
}

PascalGathered gather_pascal_file(const PascalFile& file,
                                  std::span<std::uint8_t> out) {
  PascalGathered gathered{{}, PascalGatherEnd::whole, 0};
  std::size_t done = 0;
  for (std::uint32_t i = 0; i < file.blocks && done < file.length; ++i) {
    const std::uint32_t block = std::uint32_t{file.first_block} + i;
    if (block >= pascal_volume.total_blocks) {
      gathered.end = PascalGatherEnd::outside;
      gathered.block = block;
      break;
    }
    Block bytes{};
    if (!read_image_block(block, bytes)) {
      gathered.end = PascalGatherEnd::unreadable;
      gathered.block = block;
      break;
    }
    const std::size_t wanted =
        std::min<std::size_t>(block_size, file.length - done);
    const std::size_t n = std::min(wanted, out.size() - done);
    std::memcpy(out.data() + done, bytes.data(), n);
    done += n;
    if (n < wanted) {
      gathered.end = PascalGatherEnd::no_room;
      break;
    }
  }
  gathered.data = out.first(done);
  return gathered;
}

PascalGathered gather_pascal_file(const PascalFile& file) {
  return gather_pascal_file(file, file_buffer);
}

}  // namespace dfy
