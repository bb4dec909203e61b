// unpack of an Apple Pascal volume: every file's bytes as stored (what
// `out -r` gives), blocks 0-1 as boot.bin when they hold anything, and a
// manifest (pascal_manifest.h) that keeps what the directory holds
// besides: the header's fields, each entry's name, kind word, blocks,
// bytes used in its last block and date, the bytes of the last block past
// those used, and the directory's bytes after the last entry. pack lays
// the same blocks out again from it; only blocks no file covers come back
// as zeros.
//
// An entry that check finds fault with, or a file that cannot be read
// whole, does not end the run: what can be read of it is written, its
// entry says what is wrong, and the run ends with status 37 once
// everything else is out, the folder kept.
#include <algorithm>
#include <array>
#include <cstdio>
#include <span>
#include <string_view>

#include "commands/host_names.h"
#include "commands/output.h"
#include "core/fatal.h"
#include "core/json_text.h"
#include "core/run_context.h"
#include "folder/file_forms.h"
#include "folder/unpack_folder.h"
#include "folder/volume_folders.h"
#include "image/disk_image.h"
#include "pascal/volume.h"

namespace dfy {
namespace {

void put(std::string_view text) {
  ManifestSink out;
  put_text(out, text);
}

void put_number(unsigned value) {
  ManifestSink out;
  dfy::put_number(out, value);
}

// Hex digits of `bytes`, without the zeros that end them.
void put_hex(std::span<const std::uint8_t> bytes) {
  ManifestSink out;
  out.put('"');
  for (const std::uint8_t b : bytes)
    put_hex_byte(out, b);
  out.put('"');
}

std::span<const std::uint8_t> without_trailing_zeros(
    std::span<const std::uint8_t> bytes) {
  std::size_t n = bytes.size();
  while (n > 0 && bytes[n - 1] == 0)
    --n;
  return bytes.first(n);
}

// A name's bytes as a JSON string: bytes 128-255 as the characters
// U+0080-U+00FF, which pack reads back as those bytes.
void put_name(std::span<const std::uint8_t> bytes) {
  constexpr std::string_view hex = "0123456789abcdef";
  ManifestSink out;
  out.put('"');
  for (const std::uint8_t c : bytes) {
    if (c >= 0x80) {
      put_text(out, "\\u00");
      out.put(hex[c >> 4]);
      out.put(hex[c & 0x0F]);
    } else {
      put_string_byte(out, c);
    }
  }
  out.put('"');
}

// A date word: null for none, "YYYY-MM-DD", or the word itself for one
// that is no date.
void put_date(std::uint16_t word) {
  const PascalDate date = decode_pascal_date(word);
  if (word == 0) {
    put("null");
  } else if (!date.valid) {
    put_number(word);
  } else {
    std::array<char, 16> text{};
    std::snprintf(text.data(), text.size(), "\"%04u-%02u-%02u\"",
                  1900u + date.year, unsigned{date.month}, unsigned{date.day});
    put(text.data());
  }
}

std::span<const std::uint8_t> record_bytes(std::size_t index) {
  return pascal_record(pascal_directory(), index);
}

// The name field (its length byte and the bytes after it) holds more
// than the name: a length outside 1-max or bytes after the name.
bool field_holds_more(std::span<const std::uint8_t> field, std::size_t max) {
  const std::size_t length = field[0];
  if (length < 1 || length > max) return true;
  return std::any_of(field.begin() + 1 + static_cast<std::ptrdiff_t>(length),
                     field.end(), [](std::uint8_t b) { return b != 0; });
}

void open_manifest(bool boot) {
  open_unpack_manifest();
  const PascalHeader& header = pascal_volume.header;
  const auto head = record_bytes(0);
  const std::string_view name = pascal_volume_name();
  put("{\n  \"fs\": \"pascal\",\n  \"volume_name\": ");
  put_name(std::span(reinterpret_cast<const std::uint8_t*>(name.data()),
                     name.size()));
  const auto name_field =
      head.subspan(pascal_name_length_field, 1 + pascal_longest_volume_name);
  if (field_holds_more(name_field, pascal_longest_volume_name)) {
    put(",\n  \"volume_name_hex\": ");
    put_hex(name_field);
  }
  put(",\n  \"blocks\": ");
  put_number(header.block_count);
  put(",\n  \"last_access\": ");
  put_number(header.last_access);
  put(",\n  \"date_set\": ");
  put_date(header.date_set);
  const auto reserved =
      head.subspan(pascal_reserved_field, pascal_reserved_size);
  if (!without_trailing_zeros(reserved).empty()) {
    put(",\n  \"reserved\": ");
    put_hex(reserved);
  }
  put(boot ? ",\n  \"boot\": \"boot.bin\"" : ",\n  \"boot\": null");
  const std::size_t used =
      (std::size_t{pascal_volume.files_read} + 1) * pascal_record_size;
  const auto rest = without_trailing_zeros(
      std::span<const std::uint8_t>(pascal_directory()).subspan(used));
  if (!rest.empty()) {
    put(",\n  \"directory_rest\": ");
    put_hex(rest);
  }
  put(",\n  \"files\": [");
}

// ---- Damage.

constinit std::array<char, 160> finding{};
constinit bool any_damaged = false;

constexpr PascalFault fault_order[] = {
    PascalFault::bad_name_length, PascalFault::next_before_first,
    PascalFault::in_directory,    PascalFault::outside,
    PascalFault::out_of_order,    PascalFault::overlaps,
    PascalFault::bad_last_bytes,
};

// The first fault check finds with the entry, in `finding`; false for
// none.
bool describe_fault(const PascalFile& file) {
  const unsigned first = file.first_block;
  const unsigned next = file.next_block;
  const auto total = static_cast<unsigned long>(pascal_volume.total_blocks);
  for (const PascalFault fault : fault_order) {
    if (!file.has(fault)) continue;
    switch (fault) {
      case PascalFault::bad_name_length:
        std::snprintf(finding.data(), finding.size(),
                      "name length %u, not 1-%zu", unsigned{file.name_length},
                      pascal_longest_name);
        break;
      case PascalFault::next_before_first:
        std::snprintf(finding.data(), finding.size(),
                      "next block %u comes before its first block %u", next,
                      first);
        break;
      case PascalFault::in_directory:
        std::snprintf(
            finding.data(), finding.size(), "starts at block %u, in the %s",
            first,
            first < pascal_directory_block ? "boot blocks" : "directory");
        break;
      case PascalFault::outside:
        std::snprintf(finding.data(), finding.size(),
                      "runs past the volume's %lu blocks", total);
        break;
      case PascalFault::out_of_order:
        std::snprintf(finding.data(), finding.size(),
                      "starts at block %u, before the entry before it", first);
        break;
      case PascalFault::overlaps:
        std::snprintf(finding.data(), finding.size(),
                      "its blocks overlap those of file %u",
                      unsigned{file.overlapped});
        break;
      case PascalFault::bad_last_bytes:
        std::snprintf(finding.data(), finding.size(),
                      "last block holds %u bytes, not 1-512",
                      unsigned{file.last_bytes});
        break;
    }
    return true;
  }
  return false;
}

// "<name>": <finding>, or entry <n>: for a name of a bad length.
void report_damage(const PascalFile& file) {
  any_damaged = true;
  if (file.has(PascalFault::bad_name_length)) {
    std::fprintf(stderr, "entry %u: %s\n", unsigned{file.record},
                 finding.data());
    return;
  }
  std::fputc('"', stderr);
  for (const char c : file.shown_name()) {
    const auto byte = static_cast<unsigned char>(c);
    std::fputc(byte >= 0x20 && byte < 0x7F ? c : '?', stderr);
  }
  std::fprintf(stderr, "\": %s\n", finding.data());
}

// ---- One file.

// The bytes of the file's last block after those it uses, when it was
// read whole and they are not all zero.
constinit std::array<std::uint8_t, block_size> last_block{};
std::span<const std::uint8_t> tail_of(const PascalFile& file) {
  if (file.blocks == 0) return {};
  const std::uint32_t last = std::uint32_t{file.first_block} + file.blocks - 1;
  if (!read_image_block(last, last_block)) return {};
  const std::size_t used =
      file.length - (std::size_t{file.blocks} - 1) * block_size;
  return without_trailing_zeros(std::span(last_block).subspan(used));
}

// Whether the entry's next block and bytes used are what `size` bytes in
// whole blocks from its first give.
bool size_tells_layout(const PascalFile& file, std::size_t size) {
  if (size == 0) return false;
  const std::size_t blocks = (size + block_size - 1) / block_size;
  return file.next_block == file.first_block + blocks &&
         file.last_bytes == size - (blocks - 1) * block_size;
}

void unpack_file(std::size_t index, const PascalFile& file) {
  bool damaged = describe_fault(file);
  // Blocks past the volume's end are not read: the file is what lies
  // inside it.
  const PascalGathered kept =
      file.blocks == 0 ? PascalGathered{{}, PascalGatherEnd::whole, 0}
                       : gather_pascal_file(file);
  if (!damaged && kept.end == PascalGatherEnd::unreadable) {
    std::snprintf(finding.data(), finding.size(), "block %lu cannot be read",
                  static_cast<unsigned long>(kept.block));
    damaged = true;
  }
  const std::string_view shown = file.shown_name();
  const std::span<const std::uint8_t> name(
      reinterpret_cast<const std::uint8_t*>(shown.data()), shown.size());
  const char* host = take_host_name(name, form_extension(FileForm::raw, 0));
  open_unpack_file(host, "wb");
  std::fwrite(kept.data.data(), 1, kept.data.size(), run_context.output);
  close_output();
  if (damaged) report_damage(file);

  put(index == 0 ? "\n    {\"name\": " : ",\n    {\"name\": ");
  put_name(name);
  const auto record = record_bytes(file.record);
  const auto name_field =
      record.subspan(pascal_name_length_field, 1 + pascal_longest_name);
  if (field_holds_more(name_field, pascal_longest_name)) {
    put(", \"name_hex\": ");
    put_hex(name_field);
  }
  if (file.kind_code <=
      static_cast<std::uint8_t>(PascalKind::secure_directory)) {
    put(", \"kind\": \"");
    put(pascal_kind_short_word(file.kind_code));
    put("\"");
  }
  if (file.kind_word != file.kind_code ||
      file.kind_code >
          static_cast<std::uint8_t>(PascalKind::secure_directory)) {
    put(", \"kind_word\": ");
    put_number(file.kind_word);
  }
  put(", \"file\": ");
  put_name(std::span(reinterpret_cast<const std::uint8_t*>(host),
                     std::string_view(host).size()));
  put(", \"first_block\": ");
  put_number(file.first_block);
  if (!size_tells_layout(file, kept.data.size())) {
    put(", \"next_block\": ");
    put_number(file.next_block);
    put(", \"last_bytes\": ");
    put_number(file.last_bytes);
  }
  put(", \"modified\": ");
  put_date(file.modified_word);
  if (kept.end == PascalGatherEnd::whole) {
    const auto tail = tail_of(file);
    if (!tail.empty()) {
      put(", \"tail\": ");
      put_hex(tail);
    }
  }
  if (damaged) {
    put(", \"damaged\": ");
    put_name(std::span(reinterpret_cast<const std::uint8_t*>(finding.data()),
                       std::string_view(finding.data()).size()));
  }
  put("}");
}

// Blocks 0-1; a block that cannot be read is reported and kept as zeros.
constinit std::array<std::uint8_t, 2 * block_size> boot{};
bool read_boot_blocks() {
  boot.fill(0);
  for (std::uint32_t block = 0; block < pascal_directory_block; ++block) {
    const BlockSpan into(boot.data() + block * block_size, block_size);
    if (!read_image_block(block, into)) {
      std::fill(into.begin(), into.end(), std::uint8_t{0});
      std::fprintf(stderr, "block %lu: cannot be read\n",
                   static_cast<unsigned long>(block));
      any_damaged = true;
    }
  }
  return !without_trailing_zeros(boot).empty();
}

}  // namespace

void unpack_pascal_volume() {
  begin_unpack_folder();
  clear_host_names();
  any_damaged = false;
  const bool has_boot = read_boot_blocks();
  if (has_boot) {
    open_unpack_file(boot_file_name, "wb");
    std::fwrite(boot.data(), 1, boot.size(), run_context.output);
    close_output();
  }
  if (pascal_volume.unreadable_block != 0) {
    std::fprintf(stderr,
                 "block %u: cannot be read; the entries after file %u are "
                 "not unpacked\n",
                 unsigned{pascal_volume.unreadable_block},
                 unsigned{pascal_volume.files_read});
    any_damaged = true;
  }
  open_manifest(has_boot);
  const std::span<const PascalFile> files = pascal_files();
  for (std::size_t i = 0; i < files.size(); ++i)
    unpack_file(i, files[i]);
  close_unpack_manifest(files.size());
  finish_unpack_folder();
  if (any_damaged) fatal_exit(ExitStatus::check_found_problems, "");
}

}  // namespace dfy
