// dfy-mkdisk: writes a new DOS 3.3 disk image: blank, blank with the boot
// tracks of a master disk (--boot), or a sector-for-sector copy of another
// image (--from). A ProDOS volume (--fs prodos) is mkdisk_prodos.cpp's.
//
// The image is created exclusively, so an existing file is never touched,
// and a write that fails removes the partial file again. A master or a
// source is read whole, through the same image access dfy uses, before
// the new file is created: one that cannot be read leaves no file.
#include "cli/mkdisk.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "cli/front_end.h"
#include "cli/mkdisk_arguments.h"
#include "cli/usage.h"
#include "cli/volume_number.h"
#include "container/container.h"
#include "core/fatal.h"
#include "core/run_context.h"
#include "dos33/blank_disk.h"
#include "dos33/boot_tracks.h"
#include "dos33/names.h"
#include "dos33/recognise.h"
#include "dos33/sector_order.h"
#include "dos33/whole_disk.h"
#include "image/disk_image.h"
#include "image/disk_shape.h"
#include "image/format_names.h"
#include "image/image_format.h"
#include "image/image_writer.h"
#include "open/open_image.h"

namespace dfy {
namespace {

constexpr int status_refused = mkdisk_status_refused;

using Arguments = MkdiskArguments;

constexpr std::array<const char * Arguments::*, 8> option_fields{
    &Arguments::format_word, &Arguments::master,       &Arguments::greeting,
    &Arguments::source,      &Arguments::sectors_word, &Arguments::file_system,
    &Arguments::volume_name, &Arguments::blocks_word};
constexpr std::array<const char*, 8> option_words{
    "--format",  "--boot", "--greeting", "--from",
    "--sectors", "--fs",   "--name",     "--blocks"};

// False for a line that does not fit the usage.
bool read_arguments(int argc, char** argv, Arguments& args) {
  args = Arguments{};
  for (int i = 1; i < argc; ++i) {
    bool option = false;
    for (std::size_t k = 0; k < option_words.size(); ++k) {
      if (std::strcmp(argv[i], option_words[k]) != 0) continue;
      const char*& field = args.*option_fields[k];
      if (i + 1 == argc || field != nullptr) return false;
      field = argv[++i];
      option = true;
    }
    if (option) continue;
    if (args.positional_count == 2) return false;
    args.positional[static_cast<std::size_t>(args.positional_count++)] =
        argv[i];
  }
  // Any other option word is refused rather than taken for an image name;
  // an image whose name begins with '-' is given as ./-name.
  return args.positional_count > 0 && args.positional[0][0] != '-';
}

int refuse(const char* message, const char* argument) {
  return mkdisk_refuse(message, argument);
}

std::array<std::uint8_t, image_size> disk;

// A 13-sector nibble image gives these sectors no data field.
SectorMarks never_written;

// A new DOS 3.2 disk, as its INIT leaves it, has data fields only in the
// VTOC and the catalog: track 17.
void make_blank(std::uint8_t volume, std::uint16_t sectors) {
  for (std::uint16_t t = 0; t < track_count; ++t) {
    for (std::uint16_t s = 0; s < sectors; ++s) {
      blank_disk_sector(t, s, volume, sector_of_disk(disk, t, s), sectors);
      never_written[sector_place_index(t, s)] = t != vtoc_track;
    }
  }
}

// The sectors of tracks first to first + count - 1 that the open image
// never wrote.
void mark_never_written(std::uint16_t first, std::uint16_t count) {
  for (std::uint16_t t = first; t < first + count; ++t) {
    for (std::uint16_t s = 0; s < max_sectors_per_track; ++s)
      never_written[sector_place_index(t, s)] = sector_never_written(t, s);
  }
}

constexpr const char* cross_copy_13 =
    "a 13-sector disk cannot be copied sector for sector onto a 16-sector "
    "one: use unpack and pack";
constexpr const char* cross_copy_16 =
    "a 16-sector disk cannot be copied sector for sector onto a 13-sector "
    "one: use unpack and pack";

// Opens a master or source image read-only as dfy opens the image of a
// command and checks its VTOC; statuses 26 and 27 end the run.
void open_disk(const char* name) {
  run_context.image_name = name;
  open_image(name, false);
  choose_sector_order();
  validate_vtoc();
}

void close_disk() {
  close_stream(run_context.image);
  run_context = RunContext{};
}

int write_new_image(const char* name, const FormatRow& format,
                    std::uint8_t volume, std::uint16_t sectors) {
  return write_new_disk_file(
      name, disk, format, volume,
      DiskShape{sectors,
                sectors == max_sectors_per_track ? nullptr : &never_written});
}

}  // namespace

int mkdisk_refuse(const char* message, const char* argument) {
  std::fprintf(stderr, "dfy-mkdisk: %s%s\n", message, argument);
  return mkdisk_status_refused;
}

int write_new_disk_file(const char* name, DiskData disk,
                        const FormatRow& format, std::uint8_t volume,
                        const DiskShape& shape) {
  std::FILE* image = std::fopen(name, "wbx");
  if (image == nullptr) {
    std::perror(name);
    return mkdisk_status_failed;
  }
  const bool written = write_new_image_file(image, disk, format, volume,
                                            name_asks_for_gzip(name), shape);
  const bool closed = std::fclose(image) == 0;
  if (!written || !closed) {
    if (errno == 0) errno = EIO;
    std::perror(name);
    std::remove(name);
    return mkdisk_status_failed;
  }
  return 0;
}

int run_mkdisk(int argc, char** argv) {
  if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 ||
                    std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(mkdisk_usage(), stdout);
    return 0;
  }
  if (argc >= 2 && std::strcmp(argv[1], "--version") == 0) {
    std::fputs("dfy-mkdisk " DFY_VERSION "\n", stdout);
    return 0;
  }
  Arguments args{};
  if (!read_arguments(argc, argv, args)) {
    std::fputs(mkdisk_usage(), stderr);
    return status_refused;
  }
  const char* name = args.positional[0];
  if (args.file_system != nullptr &&
      std::strcmp(args.file_system, "prodos") == 0) {
    return make_prodos_image(args);
  }
  if (args.file_system != nullptr &&
      std::strcmp(args.file_system, "dos3.3") != 0 &&
      std::strcmp(args.file_system, "dos") != 0) {
    return refuse("--fs must be dos3.3 or prodos: ", args.file_system);
  }
  if (args.volume_name != nullptr || args.blocks_word != nullptr) {
    return refuse("--name and --blocks are for --fs prodos", "");
  }
  const char* volume_text =
      args.positional_count == 2 ? args.positional[1] : nullptr;
  if (args.source != nullptr && args.master != nullptr) {
    return refuse("--from and --boot cannot be used together", "");
  }
  if (args.greeting != nullptr && args.master == nullptr) {
    return refuse("--greeting needs --boot", "");
  }
  if (args.source != nullptr && volume_text != nullptr) {
    return refuse("a copy keeps the volume of its source: ", volume_text);
  }
  unsigned volume = default_volume;
  if (volume_text != nullptr) {
    volume = parse_volume(volume_text);
    if (volume == 0) {
      return refuse("volume must be a number from 1 to 254: ", volume_text);
    }
  }
  const FormatChoice choice =
      choose_new_image_file_format(name, args.format_word);
  if (choice.refusal != nullptr) {
    std::fprintf(stderr, "dfy-mkdisk: %s: %s\n", choice.refusal,
                 choice.subject);
    return status_refused;
  }
  const FormatRow* format = choice.format;
  // The sectors a track of the new disk: --sectors, else the one geometry
  // the format named holds, else those of the source of a copy, else 16.
  // A 13-sector disk named for no format of its own is a .d13.
  const bool format_named =
      args.format_word != nullptr || names_a_format(inner_image_name(name));
  const Geometries held = format->geometries;
  std::uint16_t sectors = max_sectors_per_track;
  bool sectors_known = true;
  if (args.sectors_word != nullptr) {
    if (std::strcmp(args.sectors_word, "13") == 0) {
      sectors = sectors_per_track_dos32;
    } else if (std::strcmp(args.sectors_word, "16") != 0) {
      return refuse("sectors must be 13 or 16: ", args.sectors_word);
    }
  } else if (format_named && held == Geometries::thirteen) {
    sectors = sectors_per_track_dos32;
  } else if (!format_named || held == Geometries::both) {
    sectors_known = false;
  }
  AppleName greeting{};
  if (args.greeting != nullptr) {
    prepare_apple_name(args.greeting, greeting);
    const NameFault* fault = find_name_fault(greeting);
    if (fault != nullptr) {
      std::fputs(fault->message, stderr);
      return status_refused;
    }
  }

  if (args.source != nullptr) {
    open_disk(args.source);
    const std::uint16_t source_sectors = disk_sectors_per_track();
    if (!sectors_known) sectors = source_sectors;
    if (source_sectors != sectors) {
      close_disk();
      return refuse(source_sectors == max_sectors_per_track ? cross_copy_16
                                                            : cross_copy_13,
                    "");
    }
    read_tracks(0, track_count, disk);
    mark_never_written(0, track_count);
    volume = run_context.vtoc.volume;
    close_disk();
  }
  if (!format_named && sectors != max_sectors_per_track) {
    format = &d13_row;
  }
  if (!holds_geometry(format->geometries, sectors)) {
    if (sectors == max_sectors_per_track) {
      return refuse("a d13 image holds a 13-sector disk: ", name);
    } else {
      return refuse("a 13-sector disk is written as d13, nib or woz: ",
                    args.format_word != nullptr ? args.format_word : name);
    }
  }
  if (args.greeting != nullptr && sectors != max_sectors_per_track) {
    return refuse("--greeting needs a 16-sector disk", "");
  }
  if (args.source == nullptr) {
    make_blank(static_cast<std::uint8_t>(volume), sectors);
  }
  if (args.master != nullptr) {
    open_disk(args.master);
    const std::uint16_t master_sectors = disk_sectors_per_track();
    if (master_sectors == sectors) {
      read_tracks(0, boot_track_count, disk);
      mark_never_written(0, boot_track_count);
    }
    close_disk();
    if (master_sectors != sectors) {
      std::fprintf(stderr,
                   "%s: a %u-sector disk does not boot a %u-sector one.\n",
                   args.master, unsigned{master_sectors}, unsigned{sectors});
      return status_refused;
    }
    if (!has_dos_boot_sector(disk, sectors)) {
      std::fprintf(stderr, "%s: no DOS boot image on tracks 0-2.\n",
                   args.master);
      return status_refused;
    }
    if (args.greeting != nullptr) put_greeting(disk, greeting);
  }
  return write_new_image(name, *format, static_cast<std::uint8_t>(volume),
                         sectors);
}

}  // namespace dfy
