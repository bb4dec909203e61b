// pack of a ProDOS volume's folder. The manifest is read and checked whole
// and every file it names looked at before anything is made. The volume
// is then built in a work file beside the target: a blank volume of the
// manifest's blocks and name, as ProDOS's formatter lays one out; the
// boot blocks; each entry in manifest order, a directory as mkdir makes
// one and a file as `in` stores its form (with its type, aux type, access
// and dates, its holes and its storage kind kept), so that a volume ProDOS
// wrote in that order comes out in the same blocks; last each directory's
// own access and dates. A volume of 280 blocks is built in DOS order and
// written out in the target's format at the end; a larger one is built as
// the .po, .hdv or 2IMG file itself. The work file is renamed onto the target
// only when complete: a failure anywhere removes it.
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "commands/host_names.h"
#include "commands/output.h"
#include "container/container.h"
#include "core/fatal.h"
#include "core/run_context.h"
#include "dos33/blank_disk.h"
#include "dos33/whole_disk.h"
#include "folder/manifest.h"
#include "folder/pack_work.h"
#include "folder/prodos_manifest.h"
#include "folder/volume_folders.h"
#include "host/source_text.h"
#include "image/disk_image.h"
#include "image/format_names.h"
#include "image/image_writer.h"
#include "open/open_image.h"
#include "prodos/blank_volume.h"
#include "prodos/block_write.h"
#include "prodos/create_file.h"
#include "prodos/entry_edit.h"
#include "prodos/file_types.h"
#include "prodos/fork_walk.h"
#include "prodos/make_directory.h"
#include "prodos/names.h"
#include "prodos/volume.h"
#include "tokenise/applesoft_tokeniser.h"
#include "tokenise/integer_parser.h"
#include "tokenise/listing.h"

namespace dfy {
namespace {

constexpr std::uint32_t disk_blocks = 280;
constexpr std::size_t boot_size = 2 * block_size;
// The length word a laid-out listing starts with, which ProDOS keeps not.
constexpr std::size_t listing_length_size = 2;

// How the new image is built: a 140K disk written out in its format at
// the end, or a file of blocks (.po, .hdv; 2IMG after its header) built
// as it stays.
enum class Layout : std::uint8_t { disk, blocks, two_img };

[[noreturn]] void refuse_target(const char* what) {
  std::fprintf(stderr, "%s: %s\n", run_context.image_name, what);
  fatal_exit(ExitStatus::command_usage, "");
}

Layout choose_layout(std::uint32_t blocks, const FormatRow*& format) {
  const char* inner = inner_image_name(run_context.image_name);
  const bool hdv = name_has_extension(inner, ".hdv");
  const bool po = name_has_extension(inner, ".po");
  if (blocks == disk_blocks) {
    if (run_context.format_word == nullptr && hdv) format = &prodos_order_row;
    if (!holds_geometry(format->geometries, max_sectors_per_track)) {
      refuse_target("a ProDOS volume needs a 16-sector disk.");
    }
    return Layout::disk;
  }
  const char* word = run_context.format_word;
  const bool block_file = (word == nullptr && (po || hdv)) ||
                          (word != nullptr && std::strcmp(word, "po") == 0);
  const bool two_img = (word == nullptr && name_has_extension(inner, ".2mg")) ||
                       (word != nullptr && std::strcmp(word, "2mg") == 0);
  if ((!block_file && !two_img) || name_asks_for_gzip(run_context.image_name)) {
    refuse_target(
        "a volume of more than 280 blocks is written as .po, .hdv or .2mg, "
        "not compressed.");
  }
  return two_img ? Layout::two_img : Layout::blocks;
}

// ---- Files of the folder.

// The folders on the way to a file must be folders, not links that could
// lead out of the folder.
const char* folder_path_problem(const char* relative, off_t& size) {
  std::array<char, 1024> prefix{};
  for (const char* slash = std::strchr(relative, '/'); slash != nullptr;
       slash = std::strchr(slash + 1, '/')) {
    std::snprintf(prefix.data(), prefix.size(), "%.*s",
                  static_cast<int>(slash - relative), relative);
    struct stat status {};
    if (lstat(pack_source_path(prefix.data()), &status) != 0 ||
        !S_ISDIR(status.st_mode)) {
      return "has a symbolic link or a file on its way";
    }
  }
  return folder_file_problem(relative, size);
}

void check_folder_files(const ProdosManifest& manifest) {
  off_t size = 0;
  if (manifest.boot != nullptr) {
    const char* problem = folder_path_problem(manifest.boot, size);
    if (problem != nullptr) {
      refuse_manifest("boot file \"%s\" %s", manifest.boot, problem);
    }
    if (size != static_cast<off_t>(boot_size)) {
      refuse_manifest("boot file \"%s\" must hold %zu bytes", manifest.boot,
                      boot_size);
    }
  }
  for (std::size_t i = 0; i < manifest.entries.size(); ++i) {
    const ProdosManifestEntry& entry = manifest.entries[i];
    for (const char* file : {entry.file, entry.resource}) {
      if (file == nullptr) continue;
      const char* problem = folder_path_problem(file, size);
      if (problem != nullptr) {
        refuse_manifest_entry(i, entry.path, "file \"%s\" %s", file, problem);
      }
    }
  }
}

// A file's bytes, and an extended file's resource fork after them.
constinit std::array<std::uint8_t, 2 * (std::size_t{largest_fork} + 1)>
    file_bytes{};

std::span<std::uint8_t> read_folder_file(const char* relative, bool text,
                                         std::size_t at) {
  open_folder_file(relative, text ? "r" : "rb");
  const std::span<std::uint8_t> room =
      std::span(file_bytes).subspan(at, std::size_t{largest_fork} + 1);
  const std::size_t got =
      std::fread(room.data(), 1, room.size(), run_context.input);
  check_source_read();
  close_stream(run_context.input);
  if (got > largest_fork) {
    fatal_exit(ExitStatus::binary_too_large,
               "File too large: a ProDOS file holds at most 16,777,215 "
               "bytes.\n");
  }
  return room.first(got);
}

// Host text as `in t` stores it: 7-bit (status 45 for a byte above 0x7F),
// each line end, LF or CR LF, as CR.
std::span<const std::uint8_t> text_of(std::span<std::uint8_t> read) {
  refuse_eight_bit_text(read);
  std::size_t kept = 0;
  for (std::size_t i = 0; i < read.size(); ++i) {
    const std::uint8_t byte = read[i];
    if (byte == '\r' && i + 1 < read.size() && read[i + 1] == '\n') ++i;
    read[kept++] = byte == '\n' ? std::uint8_t{'\r'} : byte;
  }
  return read.first(kept);
}

// A listing as `in a` or `in i` stores it: the program without the length
// word.
std::span<const std::uint8_t> program_of(const char* relative,
                                         std::uint8_t type) {
  const ListingDialect& dialect =
      type == prodos_applesoft_type ? applesoft_dialect : integer_dialect;
  open_folder_file(relative, "r");
  read_listing(dialect, run_context.input, run_context.host_name);
  check_source_read();
  close_stream(run_context.input);
  return lay_out_listing(dialect).subspan(listing_length_size);
}

void store_file(const ProdosManifestEntry& entry) {
  ProdosFileFacts facts{};
  facts.file_type = entry.file_type;
  facts.aux_type = entry.aux_type;
  facts.access = entry.access;
  facts.created = entry.created;
  facts.modified = entry.modified;
  facts.holes = entry.holes;
  const ProdosPath where = find_prodos_path(entry.path);
  if (entry.storage == Storage::extended) {
    const std::span<const std::uint8_t> data =
        read_folder_file(entry.file, false, 0);
    const std::span<const std::uint8_t> resource =
        read_folder_file(entry.resource, false, data.size());
    create_prodos_extended_file(where, data, resource, facts);
    return;
  }
  facts.least_storage = entry.storage;
  std::span<const std::uint8_t> data;
  switch (entry.form) {
    case FileForm::text:
      data = text_of(read_folder_file(entry.file, true, 0));
      break;
    case FileForm::listing:
      data = program_of(entry.file, entry.file_type);
      break;
    case FileForm::binary:
    case FileForm::raw:
      data = read_folder_file(entry.file, false, 0);
      break;
  }
  create_prodos_file(where, data, facts);
}

// ---- The work file.

constinit std::array<std::uint8_t, image_size> disk{};

BlankVolume blank_of(const ProdosManifest& manifest) {
  return BlankVolume{checked_prodos_name(manifest.volume_name),
                     manifest.total_blocks, manifest.created};
}

// A 140K volume in DOS order, its blocks' halves in the sectors ProDOS
// order gives them.
void put_disk_block(std::uint32_t block, std::span<const std::uint8_t> bytes) {
  const auto track = static_cast<std::uint16_t>(block / 8);
  for (std::uint32_t half = 0; half < 2; ++half) {
    const SectorSpan sector =
        sector_of_disk(disk, track, block_half_sector(block, half));
    std::copy_n(bytes.begin() + half * sector_size, sector_size,
                sector.begin());
  }
}

void write_blank_work_file(const ProdosManifest& manifest, Layout layout) {
  const char* target = run_context.image_name;
  const BlankVolume volume = blank_of(manifest);
  BlockBuffer block{};
  if (layout == Layout::disk) {
    for (std::uint32_t b = 0; b < disk_blocks; ++b) {
      blank_volume_block(volume, b, block);
      put_disk_block(b, block);
    }
    std::FILE* work = create_work_file(target);
    const bool written =
        std::fwrite(disk.data(), 1, disk.size(), work) == disk.size();
    if (std::fclose(work) != 0 || !written) image_failed(target);
    return;
  }
  // A 2IMG file is told by its header, a file of blocks by its name.
  std::FILE* work = layout == Layout::two_img
                        ? create_work_file(target)
                        : create_work_file_ending(target, ".po");
  bool written = true;
  if (layout == Layout::two_img) {
    const auto header = two_img_block_header(volume.total_blocks);
    written =
        std::fwrite(header.data(), 1, header.size(), work) == header.size();
  }
  for (std::uint32_t b = 0; b < volume.total_blocks && written; ++b) {
    blank_volume_block(volume, b, block);
    written = std::fwrite(block.data(), 1, block.size(), work) == block.size();
  }
  if (std::fclose(work) != 0 || !written) image_failed(target);
}

void write_boot_blocks(const char* boot) {
  open_folder_file(boot, "rb");
  std::array<std::uint8_t, boot_size + 1> bytes{};
  const std::size_t got =
      std::fread(bytes.data(), 1, bytes.size(), run_context.input);
  check_source_read();
  close_stream(run_context.input);
  if (got != boot_size) {
    errno = EIO;
    report_file_error(run_context.host_name);
    fatal_exit(ExitStatus::in_read_failed, "");
  }
  write_volume_block(0, std::span(bytes).first<block_size>());
  write_volume_block(1, std::span(bytes).subspan<block_size, block_size>());
}

// Reads the finished 140K volume back and writes the file again in the
// target's format.
void write_final_disk(const FormatRow& format) {
  const char* target = run_context.image_name;
  std::FILE* work = std::fopen(work_file_path(), "rb");
  if (work == nullptr) image_failed(target);
  const std::size_t got = std::fread(disk.data(), 1, disk.size(), work);
  std::fclose(work);
  if (got != disk.size()) image_failed(target);
  work = std::fopen(work_file_path(), "wb");
  if (work == nullptr) image_failed(target);
  const bool written = write_new_image_file(work, disk, format, default_volume,
                                            name_asks_for_gzip(target));
  if (std::fclose(work) != 0 || !written) image_failed(target);
}

}  // namespace

void pack_prodos_folder(const FormatRow& chosen) {
  const char* target = run_context.image_name;
  const ProdosManifest& manifest = read_prodos_manifest();
  const FormatRow* format = &chosen;
  const Layout layout = choose_layout(manifest.total_blocks, format);
  check_folder_files(manifest);

  write_blank_work_file(manifest, layout);
  open_image(work_file_path(), true);
  // Reports of failed writes name the target, which is what the user asked
  // for; the work file is a detail of how it is made.
  run_context.image_name = target;
  if (!find_prodos_volume()) image_failed(target);
  if (manifest.boot != nullptr) write_boot_blocks(manifest.boot);
  for (const ProdosManifestEntry& entry : manifest.entries) {
    if (entry.directory) {
      make_prodos_directory(find_prodos_path(entry.path), entry.created);
    } else {
      store_file(entry);
    }
  }
  for (const ProdosManifestEntry& entry : manifest.entries) {
    if (!entry.directory) continue;
    set_prodos_entry_facts(find_prodos_path(entry.path), entry.access,
                           entry.created, entry.modified);
  }
  if (!close_stream(run_context.image)) image_failed(target);
  if (layout == Layout::disk) write_final_disk(*format);
  rename_onto_target(target);
  run_context.cleanup = nullptr;
}

}  // namespace dfy
