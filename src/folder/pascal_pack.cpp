// pack of an Apple Pascal volume's folder: the manifest (pascal_manifest.h)
// read and checked whole, every file it names looked at and every entry's
// blocks checked against the volume and the entries before it, before
// anything is made. The volume is then laid out (pascal/volume_layout.h):
// blocks 0-1 from the boot file, each file's bytes from its first block
// on, the bytes of its last block after those used from its "tail", the
// directory from the header and the entries in manifest order; every
// other byte is zero. A volume of 280 blocks is written in the target's
// format as a 140K disk (its volume number 254 wherever the format keeps
// one); a larger one as a file of blocks alone (.po or .hdv). The work
// file is renamed onto the target only when complete.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "container/container.h"
#include "container/gzip_data.h"
#include "core/fatal.h"
#include "core/run_context.h"
#include "folder/manifest.h"
#include "folder/pack_work.h"
#include "folder/pascal_manifest.h"
#include "folder/volume_folders.h"
#include "image/format_names.h"
#include "image/image_writer.h"

namespace dfy {
namespace {

// The volume number a 140K disk's nibble and 2IMG formats keep.
constexpr std::uint8_t disk_volume = 254;
constexpr std::size_t boot_bytes =
    std::size_t{pascal_directory_block} * block_size;

constinit std::array<std::uint8_t, image_size> disk{};
constinit std::array<PascalLayoutFile, pascal_most_files> entries{};
// The host files' sizes, as looked at before anything is made.
constinit std::array<off_t, pascal_most_files> sizes{};

[[noreturn]] void refuse_target(const char* target, const char* why) {
  std::fprintf(stderr, "%s: %s\n", target, why);
  fatal_exit(ExitStatus::command_usage, "");
}

// Whether the volume is written as a file of blocks alone: one of more
// than 280 blocks, or any named .hdv; refused when the target's name or
// format does not make one.
bool choose_block_file(const char* target, const FormatRow& format,
                       std::uint32_t blocks) {
  const char* inner = inner_image_name(target);
  const bool hdv = name_has_extension(inner, ".hdv");
  const bool po =
      name_has_extension(inner, ".po") && &format == &prodos_order_row;
  if (hdv && run_context.format_word == nullptr) return true;
  if (blocks == pascal_fewest_layout_blocks) {
    if (!holds_geometry(format.geometries, max_sectors_per_track)) {
      refuse_target(target, "a Pascal volume needs a 16-sector disk.");
    }
    return false;
  }
  if (!po) {
    refuse_target(target,
                  "a volume of more than 280 blocks is written as .po or "
                  ".hdv.");
  }
  return true;
}

void check_boot(const char* name) {
  off_t size = 0;
  const char* problem = folder_file_problem(name, size);
  if (problem != nullptr) refuse_manifest("boot file \"%s\" %s", name, problem);
  if (size != static_cast<off_t>(boot_bytes)) {
    refuse_manifest("boot file \"%s\" must hold %zu bytes", name, boot_bytes);
  }
}

// The entry's blocks from its host file's size, or that size checked
// against the blocks given.
void settle_layout(std::size_t index, PascalManifestFile& file,
                   std::uint32_t volume_blocks) {
  off_t size = 0;
  const char* problem = folder_file_problem(file.file, size);
  if (problem != nullptr) {
    refuse_manifest_entry(index, file.shown, "file \"%s\" %s", file.file,
                          problem);
  }
  sizes[index] = size;
  PascalLayoutFile& entry = file.entry;
  const auto bytes = static_cast<std::uint64_t>(size);
  if (!file.layout_given) {
    if (bytes == 0) {
      refuse_manifest_entry(index, file.shown,
                            "file \"%s\" is empty: give \"next_block\" and "
                            "\"last_bytes\" for a file of no bytes",
                            file.file);
    }
    const std::uint64_t blocks = (bytes + block_size - 1) / block_size;
    if (entry.first_block + blocks > volume_blocks) {
      refuse_manifest_entry(
          index, file.shown,
          "file \"%s\" holds %llu bytes, which from block %u run past the "
          "volume's %lu blocks",
          file.file, static_cast<unsigned long long>(bytes),
          unsigned{entry.first_block},
          static_cast<unsigned long>(volume_blocks));
    }
    entry.next_block = static_cast<std::uint16_t>(entry.first_block + blocks);
    entry.last_bytes =
        static_cast<std::uint16_t>(bytes - (blocks - 1) * block_size);
  }
}

void check_layout(std::size_t index, const PascalManifest& manifest) {
  const std::uint32_t volume_blocks = manifest.header.block_count;
  const PascalManifestFile& file = manifest.files[index];
  const PascalLayoutFile& entry = entries[index];
  const unsigned first = entry.first_block;
  const unsigned next = entry.next_block;
  const PascalLayoutCheck check = check_pascal_layout_file(
      std::span(entries).first(manifest.files.size()), index, volume_blocks);
  switch (check.fault) {
    case PascalLayoutFault::none:
      break;
    case PascalLayoutFault::in_directory:
      refuse_manifest_entry(index, file.shown,
                            "first block %u lies in the boot blocks and "
                            "directory (blocks 0-5)",
                            first);
    case PascalLayoutFault::outside:
      if (next <= first) {
        refuse_manifest_entry(index, file.shown,
                              "first block %u lies past the volume's %lu "
                              "blocks",
                              first, static_cast<unsigned long>(volume_blocks));
      }
      refuse_manifest_entry(
          index, file.shown, "blocks %u to %u lie past the volume's %lu blocks",
          first, next - 1, static_cast<unsigned long>(volume_blocks));
    case PascalLayoutFault::next_before_first:
      refuse_manifest_entry(index, file.shown,
                            "next block %u comes before its first block %u",
                            next, first);
    case PascalLayoutFault::bad_last_bytes:
      refuse_manifest_entry(index, file.shown,
                            "\"last_bytes\" must be a number from 1 to 512");
    case PascalLayoutFault::overlaps: {
      const PascalLayoutFile& other = entries[check.other];
      refuse_manifest_entry(
          index, file.shown,
          "blocks %u to %u overlap those of file %zu (%u to %u)", first,
          next - 1, check.other + 1, unsigned{other.first_block},
          other.next_block - 1u);
    }
  }
  // The host file holds the blocks' bytes up to those used in the last.
  const std::uint64_t blocks = next - first;
  const std::uint64_t used =
      blocks == 0 ? 0 : (blocks - 1) * block_size + entry.last_bytes;
  if (static_cast<std::uint64_t>(sizes[index]) != used) {
    refuse_manifest_entry(
        index, file.shown,
        "file \"%s\" holds %llu bytes; \"next_block\" and \"last_bytes\" "
        "say %llu",
        file.file, static_cast<unsigned long long>(sizes[index]),
        static_cast<unsigned long long>(used));
  }
  const std::size_t room = blocks == 0 ? 0 : block_size - entry.last_bytes;
  if (file.tail.size() > room) {
    refuse_manifest_entry(index, file.shown,
                          "\"tail\" holds %zu bytes; the last block has %zu "
                          "after those used",
                          file.tail.size(), room);
  }
}

// Reads `size` bytes of a folder file into `into`, and no more.
void read_folder_file(const char* name, std::span<std::uint8_t> into) {
  open_folder_file(name, "rb");
  const std::size_t got =
      std::fread(into.data(), 1, into.size(), run_context.input);
  const bool longer =
      got == into.size() && std::fgetc(run_context.input) != EOF;
  if (std::ferror(run_context.input) != 0 || got != into.size() || longer) {
    if (errno == 0) errno = EIO;
    report_file_error(run_context.host_name);
    fatal_exit(ExitStatus::in_read_failed, "");
  }
  close_stream(run_context.input);
}

void lay_out_file(const PascalManifestFile& file,
                  const PascalLayoutFile& entry) {
  const std::uint32_t blocks = entry.next_block - entry.first_block;
  if (blocks == 0) return;
  const std::span<std::uint8_t> room =
      pascal_volume_blocks(entry.first_block, blocks);
  const std::size_t used =
      (std::size_t{blocks} - 1) * block_size + entry.last_bytes;
  read_folder_file(file.file, room.first(used));
  std::copy(file.tail.begin(), file.tail.end(),
            room.begin() + static_cast<std::ptrdiff_t>(used));
}

void write_volume(const char* target, const FormatRow& format,
                  bool block_file) {
  std::FILE* work = create_work_file(target);
  const bool gzip = name_asks_for_gzip(target);
  bool written = false;
  if (block_file) {
    const std::span<const std::uint8_t> bytes = pascal_volume_bytes();
    written = gzip ? write_gzip_stream(work, bytes)
                   : std::fwrite(bytes.data(), 1, bytes.size(), work) ==
                             bytes.size() &&
                         std::fflush(work) == 0;
  } else {
    pascal_volume_as_disk(disk);
    written = write_new_image_file(work, disk, format, disk_volume, gzip);
  }
  if (std::fclose(work) != 0 || !written) image_failed(target);
}

}  // namespace

void pack_pascal_folder(const FormatRow& format) {
  const char* target = run_context.image_name;
  PascalManifest& manifest = read_pascal_manifest();
  const std::uint32_t blocks = manifest.header.block_count;
  const bool block_file = choose_block_file(target, format, blocks);
  if (manifest.boot != nullptr) check_boot(manifest.boot);
  for (std::size_t i = 0; i < manifest.files.size(); ++i) {
    settle_layout(i, manifest.files[i], blocks);
    entries[i] = manifest.files[i].entry;
  }
  for (std::size_t i = 0; i < manifest.files.size(); ++i)
    check_layout(i, manifest);

  begin_pascal_volume(blocks);
  if (manifest.boot != nullptr) {
    read_folder_file(manifest.boot, pascal_volume_blocks(0, 2));
  }
  for (std::size_t i = 0; i < manifest.files.size(); ++i)
    lay_out_file(manifest.files[i], entries[i]);
  lay_out_pascal_directory(manifest.header,
                           std::span(entries).first(manifest.files.size()),
                           manifest.directory_rest);
  write_volume(target, format, block_file);
  rename_onto_target(target);
}

}  // namespace dfy
