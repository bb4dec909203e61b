// The whole usage text, which a wrong count of the first four commands
// prints (each later command keeps its own lines beside its routine); and
// the usage of dfy-mkdisk, which --help of dfy shows as well.
#pragma once

namespace dfy {

inline constexpr const char* usage_text =
    "\n"
    "dosferry - utility for transferring files from/to Apple II .dsk images\n"
    "          by the dosferry contributors\n"
    "\n"
    "    Usage:\n"
    "\n"
    "\tdfy dir <dsk_image>\n"
    "\tdfy out [-r] <dsk_image> <dfy_name> [<dest_file>]\n"
    "\tdfy in [-r] <type>[.<hex_addr>] <dsk_image> <dfy_name> [<source>]\n"
    "\tdfy del <dsk_image> <dfy_name>\n"
    "\n"
    "\t-r (raw mode):  Suppress all filetype-dependent processing\n"
    "\t\t\tand copy everything as-is.\n"
    "\n"
    "\t<type>: one of t,i,a,b,s,r,x,y (do not use -)\n"
    "\t<hex_addr>: base address in hex, for type B (binary)\n"
    "\n"
    "\tQuotes may be used around names with spaces, use \\\"\n"
    "\tto include a quote in the name.\n";

inline constexpr const char* mkdisk_usage =
    "usage: dfy-mkdisk [--format dsk|po|2mg|nib|woz|d13] [--sectors 13|16]\n"
    "                  <image> [<volume>]\n"
    "       dfy-mkdisk [--format ...] [--sectors ...] --boot <master_image>\n"
    "                  [--greeting <name>] <image> [<volume>]\n"
    "       dfy-mkdisk [--format ...] [--sectors ...] --from <source_image> "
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
    "An existing file is never overwritten.\n";

// The end of --help, after every command's usage.
inline constexpr const char* help_footer =
    "\n"
    "\tdfy help <command> (or dfy <command> --help) tells what one does.\n"
    "\tEvery option, exit status and image format: man dfy, man dfy-mkdisk.\n";

}  // namespace dfy
