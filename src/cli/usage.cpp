// The usage of dfy-mkdisk, written from the table of formats the first
// time it is asked for: its --format words are the rows' own. Written then
// rather than before the program starts, so that a run that never shows
// it (nearly every run) spends nothing on it.
#include <array>
#include <cstdio>

#include "cli/usage.h"
#include "image/format_names.h"

namespace dfy {
namespace {

constinit std::array<char, 2048> mkdisk_text{};

}  // namespace

const char* mkdisk_usage() {
  if (mkdisk_text[0] != '\0') return mkdisk_text.data();
  std::array<char, 96> words{};
  list_format_words(words, "|", "|");
  std::snprintf(
      mkdisk_text.data(), mkdisk_text.size(),
      "usage: dfy-mkdisk [--format %s] [--sectors 13|16]\n"
      "                  <image> [<volume>]\n"
      "       dfy-mkdisk [--format ...] [--sectors ...] --boot <master_image>\n"
      "                  [--greeting <name>] <image> [<volume>]\n"
      "       dfy-mkdisk [--format ...] [--sectors ...] --from <source_image> "
      "<image>\n"
      "       dfy-mkdisk --fs prodos [--name <name>] [--blocks <n>] "
      "[--format ...]\n"
      "                  [--boot <master_image>] <image>\n"
      "       dfy-mkdisk --fs prodos [--format ...] --from <source_image> "
      "<image>\n"
      "\n"
      "Writes a new, empty DOS 3.3 disk image.\n"
      "The format follows the name: .po ProDOS order, .2mg 2IMG, .nib NIB,\n"
      ".woz WOZ 2, .d13 13 sectors, anything else DOS order (143,360 bytes);\n"
      "--format names it outright.\n"
      "--sectors 13 makes a DOS 3.2 disk of 13 sectors a track (.d13 unless\n"
      "the name or --format asks for nib or woz).\n"
      "<volume> is a decimal number from 1 to 254 (default 254).\n"
      "--boot copies tracks 0-2 from a master disk that boots; --greeting\n"
      "names the program DOS runs at boot.\n"
      "--from copies all 560 sectors (455 of a 13-sector disk) of an image\n"
      "of any format.\n"
      "--fs prodos writes a blank ProDOS volume instead, named <name>\n"
      "(BLANK), of 280 blocks in any 140K format, or of <n> blocks (280 to\n"
      "65535) as .po, .hdv or .2mg; --boot copies blocks 0-1, PRODOS and\n"
      "the first .SYSTEM file of a ProDOS master; --from copies a ProDOS\n"
      "volume block for block.\n"
      "An existing file is never overwritten.\n",
      words.data());
  return mkdisk_text.data();
}

}  // namespace dfy
