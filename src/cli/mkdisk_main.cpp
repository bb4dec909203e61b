// dfy-mkdisk: writes a new, blank DOS 3.3 data disk image.
//
// The image is created exclusively, so an existing file is never touched,
// and a write that fails removes the partial file again.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "dos33/blank_disk.h"

namespace {

constexpr int status_usage = 2;
constexpr int status_failed = 1;

constexpr const char* mkdisk_usage =
    "usage: dfy-mkdisk <dsk_image> [<volume>]\n"
    "\n"
    "Writes a new, empty DOS 3.3 disk image of 143,360 bytes.\n"
    "<volume> is a decimal number from 1 to 254 (default 254).\n"
    "An existing file is never overwritten.\n";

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

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 ||
                    std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(mkdisk_usage, stdout);
    return 0;
  }
  if (argc >= 2 && std::strcmp(argv[1], "--version") == 0) {
    std::fputs("dfy-mkdisk " DFY_VERSION "\n", stdout);
    return 0;
  }
  // Any other option word is refused rather than taken for an image name;
  // an image whose name begins with '-' is given as ./-name.
  if (argc < 2 || argc > 3 || argv[1][0] == '-') {
    std::fputs(mkdisk_usage, stderr);
    return status_usage;
  }
  const char* name = argv[1];
  unsigned volume = dfy::default_volume;
  if (argc == 3) {
    volume = parse_volume(argv[2]);
    if (volume == 0) {
      std::fprintf(stderr,
                   "dfy-mkdisk: volume must be a number from 1 to 254: %s\n",
                   argv[2]);
      return status_usage;
    }
  }

  std::FILE* image = std::fopen(name, "wbx");
  if (image == nullptr) {
    std::perror(name);
    return status_failed;
  }
  dfy::SectorBuffer sector{};
  for (std::uint16_t t = 0; t < dfy::track_count; ++t) {
    for (std::uint16_t s = 0; s < dfy::sectors_per_track; ++s) {
      dfy::blank_disk_sector(t, s, static_cast<std::uint8_t>(volume), sector);
      std::fwrite(sector.data(), 1, sector.size(), image);
    }
  }
  const bool written = std::ferror(image) == 0;
  const bool closed = std::fclose(image) == 0;
  if (!written || !closed) {
    if (errno == 0) errno = EIO;
    std::perror(name);
    std::remove(name);
    return status_failed;
  }
  return 0;
}
