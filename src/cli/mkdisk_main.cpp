// dfy-mkdisk: writes a new, blank DOS 3.3 data disk image.
//
// The image is created exclusively, so an existing file is never touched,
// and a write that fails removes the partial file again.
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "cli/usage.h"
#include "dos33/blank_disk.h"
#include "image/image_format.h"
#include "image/image_writer.h"

namespace {

constexpr int status_usage = 2;
constexpr int status_failed = 1;

// Decimal 1 to 254, digits only; returns 0 for anything else.
unsigned parse_volume(const char* text) {
  unsigned value = 0;
  std::size_t digits = 0;
  for (; text[digits] != '\0'; ++digits) {
    if (digits == 3 || text[digits] < '0' || text[digits] > '9') return 0;
    value = value * 10 + static_cast<unsigned>(text[digits] - '0');
  }
  return value <= 254 ? value : 0;
}

struct FormatWord {
  const char* word;  // the --format word and the extension without its dot
  dfy::ImageFormat format;
};
constexpr std::array<FormatWord, 5> format_words{{
    {"dsk", dfy::ImageFormat::dos_order},
    {"po", dfy::ImageFormat::prodos_order},
    {"2mg", dfy::ImageFormat::two_img_dos},
    {"nib", dfy::ImageFormat::nib},
    {"woz", dfy::ImageFormat::woz2},
}};

std::optional<dfy::ImageFormat> format_of_word(const char* word) {
  for (const FormatWord& entry : format_words) {
    if (std::strcmp(word, entry.word) == 0) return entry.format;
  }
  return std::nullopt;
}

// Whether `name` ends in `.` and `extension`, in either case.
bool has_extension(const char* name, const char* extension) {
  const std::size_t length = std::strlen(name);
  const std::size_t ext_length = std::strlen(extension);
  if (length < ext_length + 1 || name[length - ext_length - 1] != '.')
    return false;
  for (std::size_t i = 0; i < ext_length; ++i) {
    const auto c = static_cast<unsigned char>(name[length - ext_length + i]);
    if (std::tolower(c) != extension[i]) return false;
  }
  return true;
}

// The format a name's extension asks for; DOS order when it names none.
dfy::ImageFormat format_of_name(const char* name) {
  for (const FormatWord& entry : format_words) {
    if (has_extension(name, entry.word)) return entry.format;
  }
  return dfy::ImageFormat::dos_order;
}

std::array<std::uint8_t, dfy::image_size> disk;

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 ||
                    std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(dfy::mkdisk_usage, stdout);
    return 0;
  }
  if (argc >= 2 && std::strcmp(argv[1], "--version") == 0) {
    std::fputs("dfy-mkdisk " DFY_VERSION "\n", stdout);
    return 0;
  }
  // `--format <word>` may stand anywhere; the other arguments are the
  // image name and the optional volume, in that order.
  const char* format_word = nullptr;
  const char* positional[2] = {nullptr, nullptr};
  int positional_count = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--format") == 0) {
      if (i + 1 == argc || format_word != nullptr) {
        std::fputs(dfy::mkdisk_usage, stderr);
        return status_usage;
      }
      format_word = argv[++i];
      continue;
    }
    if (positional_count == 2) {
      std::fputs(dfy::mkdisk_usage, stderr);
      return status_usage;
    }
    positional[positional_count++] = argv[i];
  }
  // Any other option word is refused rather than taken for an image name;
  // an image whose name begins with '-' is given as ./-name.
  if (positional_count == 0 || positional[0][0] == '-') {
    std::fputs(dfy::mkdisk_usage, stderr);
    return status_usage;
  }
  const char* name = positional[0];
  unsigned volume = dfy::default_volume;
  if (positional_count == 2) {
    volume = parse_volume(positional[1]);
    if (volume == 0) {
      std::fprintf(stderr,
                   "dfy-mkdisk: volume must be a number from 1 to 254: %s\n",
                   positional[1]);
      return status_usage;
    }
  }
  dfy::ImageFormat format = format_of_name(name);
  if (format_word != nullptr) {
    const auto named = format_of_word(format_word);
    if (!named) {
      std::fprintf(stderr,
                   "dfy-mkdisk: format must be dsk, po, 2mg, nib or woz: %s\n",
                   format_word);
      return status_usage;
    }
    // dfy tells the two sector orders apart by the name alone, so a name
    // must say which one the file holds.
    const bool po_name = has_extension(name, "po");
    if (*named == dfy::ImageFormat::prodos_order && !po_name) {
      std::fprintf(stderr,
                   "dfy-mkdisk: a ProDOS-order image needs a name ending in "
                   ".po: %s\n",
                   name);
      return status_usage;
    }
    if (*named == dfy::ImageFormat::dos_order && po_name) {
      std::fprintf(stderr,
                   "dfy-mkdisk: a DOS-order image cannot have a name ending "
                   "in .po: %s\n",
                   name);
      return status_usage;
    }
    format = *named;
  }

  for (std::uint16_t t = 0; t < dfy::track_count; ++t) {
    for (std::uint16_t s = 0; s < dfy::sectors_per_track; ++s) {
      dfy::blank_disk_sector(
          t, s, static_cast<std::uint8_t>(volume),
          dfy::SectorSpan(
              disk.data() + (t * dfy::sectors_per_track + s) * dfy::sector_size,
              dfy::sector_size));
    }
  }

  std::FILE* image = std::fopen(name, "wbx");
  if (image == nullptr) {
    std::perror(name);
    return status_failed;
  }
  const bool written =
      dfy::write_image(image, disk, format, static_cast<std::uint8_t>(volume));
  const bool closed = std::fclose(image) == 0;
  if (!written || !closed) {
    if (errno == 0) errno = EIO;
    std::perror(name);
    std::remove(name);
    return status_failed;
  }
  return 0;
}
