// dfy-mkdisk --fs prodos: a new ProDOS volume, blank as ProDOS's formatter
// lays one out, bootable with the boot blocks and boot files of a master
// volume (--boot), or a block-for-block copy of another volume (--from).
//
// A volume of 280 blocks goes into any format of a 140K disk, its blocks
// laid into the disk's sectors as ProDOS order places them; a volume of
// any size into a file of blocks alone (.po, .hdv) or a 2IMG file of
// blocks. Every check and every read of a master or a source comes before
// the new file is created, exclusively, and a write that fails removes it
// again.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string_view>

#include "cli/mkdisk_arguments.h"
#include "container/container.h"
#include "core/fatal.h"
#include "core/run_context.h"
#include "dos33/blank_disk.h"
#include "dos33/whole_disk.h"
#include "image/disk_image.h"
#include "image/format_names.h"
#include "image/image_format.h"
#include "image/image_writer.h"
#include "open/open_image.h"
#include "prodos/blank_volume.h"
#include "prodos/boot_files.h"
#include "prodos/names.h"
#include "prodos/structures.h"
#include "prodos/volume.h"

namespace dfy {
namespace {

constexpr int status_refused = mkdisk_status_refused;
constexpr int status_failed = mkdisk_status_failed;

int refuse(const char* message, const char* argument) {
  return mkdisk_refuse(message, argument);
}

// How the new file holds the volume.
enum class VolumeFile : std::uint8_t {
  disk,     // a 140K disk of 280 blocks, in `format`
  blocks,   // the blocks one after another (.po, .hdv)
  two_img,  // a 2IMG header in ProDOS order, then the blocks
};

struct Target {
  VolumeFile kind;
  const FormatRow* format;  // for a disk
};

bool name_ends(std::string_view name, std::string_view extension) {
  return name_has_extension(name, extension);
}

// The file a volume of `blocks` blocks is written as, from the name and
// --format; false (the refusal printed) when none holds it.
bool choose_target(const MkdiskArguments& args, const char* name,
                   std::uint32_t blocks, Target& out) {
  const std::string_view file_name = inner_image_name(name);
  const bool hdv = name_ends(file_name, ".hdv");
  if (blocks == fewest_volume_blocks && !hdv) {
    const FormatChoice choice =
        choose_new_image_file_format(name, args.format_word);
    if (choice.refusal != nullptr) {
      std::fprintf(stderr, "dfy-mkdisk: %s: %s\n", choice.refusal,
                   choice.subject);
      return false;
    }
    if (!holds_geometry(choice.format->geometries, max_sectors_per_track)) {
      refuse("a ProDOS volume needs a 16-sector disk: ", name);
      return false;
    }
    out = {VolumeFile::disk, choice.format};
    return true;
  }
  if (name_asks_for_gzip(name)) {
    refuse("a volume as a file of blocks is not written as gzip: ", name);
    return false;
  }
  const char* word = args.format_word;
  if (hdv && word != nullptr) {
    refuse("a .hdv file takes no --format: ", name);
    return false;
  }
  const bool po = name_ends(file_name, ".po");
  const bool two_img = name_ends(file_name, ".2mg");
  if (word == nullptr ? po || hdv : std::strcmp(word, "po") == 0 && po) {
    out = {VolumeFile::blocks, nullptr};
    return true;
  }
  if (word == nullptr ? two_img : std::strcmp(word, "2mg") == 0) {
    out = {VolumeFile::two_img, nullptr};
    return true;
  }
  refuse("a volume of more than 280 blocks is written as .po, .hdv or .2mg: ",
         name);
  return false;
}

// Where the new volume's blocks come from: the open image of a copy's
// source, the volume built in memory (its first `built_count` blocks), or
// the blank volume.
constinit bool from_source = false;
constinit std::span<const std::uint8_t> built{};
constinit std::uint32_t built_count = 0;
BlankVolume blank{};

// A block of the source: of its volume, or of its disk past the volume's
// end (a 140K disk is copied whole).
void read_source_block(std::uint32_t block, BlockSpan out) {
  if (inside_volume(block) || !image_holds_sectors()) {
    read_needed_block(block, out);
    return;
  }
  if (!read_image_block(block, out)) {
    static std::array<char, 64> message;
    std::snprintf(message.data(), message.size(), "Unreadable block %lu.\n",
                  static_cast<unsigned long>(block));
    fatal_exit(ExitStatus::unreadable_sector, message.data());
  }
}

void new_volume_block(std::uint32_t block, BlockSpan out) {
  if (from_source) {
    read_source_block(block, out);
  } else if (block < built_count) {
    std::copy_n(built.begin() + std::size_t{block} * block_size, block_size,
                out.begin());
  } else {
    blank_volume_block(blank, block, out);
  }
}

std::array<std::uint8_t, image_size> disk;

int fail(const char* name) {
  if (errno == 0) errno = EIO;
  std::perror(name);
  std::remove(name);
  return status_failed;
}

int write_volume(const char* name, const Target& target, std::uint32_t blocks) {
  BlockBuffer block{};
  if (target.kind == VolumeFile::disk) {
    for (std::uint32_t b = 0; b < blocks; ++b) {
      new_volume_block(b, block);
      const auto track = static_cast<std::uint16_t>(b / 8);
      for (std::uint32_t half = 0; half < 2; ++half) {
        const std::span<std::uint8_t> sector =
            sector_of_disk(disk, track, block_half_sector(b, half));
        std::copy_n(block.begin() + half * sector_size, sector_size,
                    sector.begin());
      }
    }
    return write_new_disk_file(name, disk, *target.format, default_volume,
                               DiskShape{});
  }
  std::FILE* image = std::fopen(name, "wbx");
  if (image == nullptr) {
    std::perror(name);
    return status_failed;
  }
  errno = 0;
  bool written = true;
  if (target.kind == VolumeFile::two_img) {
    const auto header = two_img_block_header(blocks);
    written =
        std::fwrite(header.data(), 1, header.size(), image) == header.size();
  }
  for (std::uint32_t b = 0; b < blocks && written; ++b) {
    new_volume_block(b, block);
    written = std::fwrite(block.data(), 1, block.size(), image) == block.size();
  }
  const bool closed = std::fclose(image) == 0;
  if (!written || !closed) return fail(name);
  return 0;
}

// Opens a master or source read-only as dfy opens an image; one that
// holds no ProDOS volume ends the run with status 27.
void open_volume(const char* name) {
  run_context.image_name = name;
  open_image(name, false);
  if (!find_prodos_volume()) {
    static std::array<char, 1100> message;
    std::snprintf(message.data(), message.size(), "%s: not a ProDOS volume.\n",
                  name);
    fatal_exit(ExitStatus::not_dos33_image, message.data());
  }
}

void close_volume() {
  close_stream(run_context.image);
  run_context = RunContext{};
}

BootFiles boot_files;

// Reads the master's boot blocks and files; false (the refusal printed)
// when it has no boot loader or no PRODOS.
bool read_master(const char* master) {
  open_volume(master);
  const BootFault fault = read_boot_files(boot_files);
  close_volume();
  switch (fault) {
    case BootFault::none:
      return true;
    case BootFault::no_loader:
      std::fprintf(stderr, "%s: no boot loader in blocks 0-1.\n", master);
      break;
    case BootFault::no_prodos:
      std::fprintf(stderr, "%s: no PRODOS file in the volume directory.\n",
                   master);
      break;
    case BootFault::too_large:
      std::fprintf(stderr,
                   "%s: PRODOS and its system file hold more than %lu "
                   "bytes.\n",
                   master, static_cast<unsigned long>(most_boot_file_bytes));
      break;
  }
  return false;
}

// The blank volume's first blocks in memory (as many as the buffer of an
// image in memory holds: more than the boot files ever need, as they take
// the lowest free blocks), opened as dfy opens an image, with the boot
// blocks and files stored on them. A volume too full for the files ends
// the run with status 3 before any file is created.
void build_bootable_volume(const char* name) {
  const std::span<std::uint8_t> buffer = image_file_buffer();
  const std::uint32_t count = std::min<std::uint32_t>(
      blank.total_blocks,
      static_cast<std::uint32_t>(buffer.size() / block_size));
  for (std::uint32_t b = 0; b < count; ++b) {
    blank_volume_block(
        blank, b,
        buffer.subspan(std::size_t{b} * block_size).first<block_size>());
  }
  std::FILE* stream = nullptr;
  if (open_image_bytes(stream, std::size_t{count} * block_size, "new.po",
                       true) != ImageOpening::opened ||
      !find_prodos_volume()) {
    fatal_exit(ExitStatus::mkdisk_failed, "dfy-mkdisk: no volume in memory\n");
  }
  run_context.image = stream;
  run_context.image_name = name;
  put_boot_files(boot_files);
  built = image_file_contents();
  built_count = count;
}

// --from: the source's blocks, all of them read before the new file is
// made (a block that cannot be read ends the run with status 38), then
// again as they are written.
int copy_volume(const MkdiskArguments& args, const char* name) {
  if (args.volume_name != nullptr || args.blocks_word != nullptr) {
    return refuse("a copy keeps the name and the size of its source", "");
  }
  open_volume(args.source);
  // A 140K disk is copied whole; a file of blocks as far as the volume
  // goes.
  const std::uint32_t blocks = image_holds_sectors()
                                   ? fewest_volume_blocks
                                   : prodos_volume.header.total_blocks;
  Target target{};
  if (blocks < fewest_volume_blocks) {
    close_volume();
    return refuse("a volume of fewer than 280 blocks cannot be copied: ",
                  args.source);
  }
  if (!choose_target(args, name, blocks, target)) {
    close_volume();
    return status_refused;
  }
  from_source = true;
  BlockBuffer block{};
  for (std::uint32_t b = 0; b < blocks; ++b)
    new_volume_block(b, block);
  const int status = write_volume(name, target, blocks);
  close_volume();
  return status;
}

}  // namespace

int make_prodos_image(const MkdiskArguments& args) {
  // A process may run many command lines (a fuzzing harness).
  from_source = false;
  built = {};
  built_count = 0;
  const char* name = args.positional[0];
  if (args.greeting != nullptr || args.sectors_word != nullptr ||
      args.positional_count == 2) {
    return refuse(
        "--fs prodos makes a ProDOS volume: no --greeting, --sectors or "
        "volume number",
        "");
  }
  if (args.source != nullptr && args.master != nullptr) {
    return refuse("--from and --boot cannot be used together", "");
  }
  if (args.source != nullptr) return copy_volume(args, name);
  const std::string_view volume_name =
      args.volume_name != nullptr ? args.volume_name : blank_volume_name;
  const char* fault = prodos_name_fault(volume_name);
  if (fault != nullptr) {
    std::fputs(fault, stderr);
    return status_refused;
  }
  std::uint32_t blocks = fewest_volume_blocks;
  if (args.blocks_word != nullptr) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(args.blocks_word, &end, 10);
    if (*args.blocks_word < '0' || *args.blocks_word > '9' || *end != '\0' ||
        value < fewest_volume_blocks || value > most_volume_blocks) {
      return refuse("blocks must be a number from 280 to 65535: ",
                    args.blocks_word);
    }
    blocks = static_cast<std::uint32_t>(value);
  }
  Target target{};
  if (!choose_target(args, name, blocks, target)) return status_refused;
  blank =
      BlankVolume{checked_prodos_name(volume_name), blocks, prodos_stamp_now()};
  if (args.master != nullptr) {
    if (!read_master(args.master)) return status_refused;
    build_bootable_volume(name);
  }
  const int status = write_volume(name, target, blocks);
  if (args.master != nullptr) close_volume();
  return status;
}

}  // namespace dfy
