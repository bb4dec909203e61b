// Each command's help, and the refusal of a word that is no command.
#include "cli/command_help.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "cli/command_table.h"
#include "cli/usage.h"
#include "core/fatal.h"

namespace dfy {
namespace {

// What `dfy help <word>` prints besides the usage lines of the word's
// rows: the lines of the forms whose rows have none (the first four
// commands answer a wrong count with the whole usage text), then what the
// command does.
struct CommandHelp {
  std::string_view word;
  const char* forms;
  const char* what;
};

// clang-format off
constexpr std::array command_helps{
    CommandHelp{"dir",
     "usage: dfy dir <dsk_image>...\n",
     "Lists each image's catalog: the volume number, the free sectors and\n"
     "one line per file (a * for a locked file, the type letter, the\n"
     "length in sectors and the name). -j prints it as one JSON object a\n"
     "line; -l adds each file's length in bytes, load address and first\n"
     "track/sector list; -d lists the deleted entries instead, each with\n"
     "the track of its first list that it kept.\n"},
    CommandHelp{"out",
     "usage: dfy out [-r] [-v] <dsk_image> <dfy_name> [<dest_file>]\n",
     "Copies a file out to dest_file, or to standard output (also when\n"
     "dest_file is -): text as host text, binary files without their\n"
     "header, BASIC programs as listings; -r copies the sectors as they\n"
     "are. Binary and raw output go to standard output only when\n"
     "dest_file is - and standard output is no terminal (else status 8).\n"
     "-l writes a random-access text file's records as CSV, -p a\n"
     "screen page as PNG, -x a hex dump, -d 6502 code. A name with * or ?\n"
     "copies every file it matches into the folder dest_file names (or\n"
     "the current one), each under a name of its form (HELLO.bas); one\n"
     "file copied to a folder goes in under the same name (.csv, .png,\n"
     ".hex, .s for -l, -p, -x, -d). -v names each file copied. --as writes\n"
     "the file as an AppleSingle file (its ProDOS type, aux type, access,\n"
     "dates and forks); --naps copies each file's data into the folder as\n"
     "<name>#<tt><aaaa>, its type and aux type in hex.\n"},
    CommandHelp{"in",
     "usage: dfy in [-r] <type>[.<hex_addr>] <dsk_image> <dfy_name> "
     "[<source>]\n",
     "Stores source (standard input when it is left out or -) as a new\n"
     "file: t 7-bit text, b binary loaded at hex_addr (1 to 4 hex digits,\n"
     "2000 when left out), a and i BASIC listings tokenised, other types\n"
     "with -r. Binary and raw input come from standard input only when\n"
     "source is - and standard input is no terminal (else status 12). -f\n"
     "replaces a file of the name, which keeps its place. On a ProDOS\n"
     "volume the name is a path and the type may also be a ProDOS type\n"
     "name (TXT, BIN, SYS, ...) or $XX, with .<aux> its aux type. as\n"
     "stores an AppleSingle file with its type, aux type, access and\n"
     "dates (on a DOS disk as the DOS type of its type: status 21 when\n"
     "there is none; 54 for a source that is no AppleSingle file); naps\n"
     "stores the source with the type and aux type its name ends with\n"
     "(#<tt><aaaa>; status 23 without). -m stores every source given, in\n"
     "order, under its host name without the extension of its form (.txt,\n"
     ".bas, .int, .bin, .raw with -r) in upper case, as the disk's names\n"
     "hold it; every name is checked before anything is written (status 14\n"
     "for one taken or given twice). -v names each file stored.\n"},
    CommandHelp{"del",
     "usage: dfy del [-v] <dsk_image> <dfy_name>\n",
     "Deletes a file and frees its sectors. A name with * or ? deletes\n"
     "every file it matches, none if one of them is locked; -v names each\n"
     "file deleted.\n"},
    CommandHelp{"undel", nullptr,
     "Brings back the first deleted file of the name (its first 29\n"
     "characters) from the list track its entry kept, when every one of\n"
     "its sectors is still free; status 49 when one is taken.\n"},
    CommandHelp{"lock", nullptr,
     "Locks a file: sets the lock flag of its catalog entry. A name with *\n"
     "or ? locks every file it matches; -v names each one.\n"},
    CommandHelp{"unlock", nullptr,
     "Unlocks a file: clears the lock flag of its catalog entry. A name\n"
     "with * or ? unlocks every file it matches; -v names each one.\n"},
    CommandHelp{"ren", nullptr,
     "Renames a file that is not locked; the new name must be free, start\n"
     "with a character from A up and hold no comma.\n"},
    CommandHelp{"check", nullptr,
     "Checks each image's VTOC, catalog and track/sector lists without\n"
     "writing anything: one line per problem, then a count; status 37\n"
     "when there is a problem. --fix rewrites the free-sector map of one\n"
     "image when the map is all that is wrong.\n"},
    CommandHelp{"mkdir", nullptr,
     "Makes a new, empty directory on a ProDOS volume; the directories on\n"
     "its path must be there (status 52 otherwise). A DOS disk has no\n"
     "directories (status 50).\n"},
    CommandHelp{"vol", nullptr,
     "Prints the disk's volume number, or with n (1 to 254) writes it into\n"
     "the VTOC; on a ProDOS volume prints or sets the volume's name.\n"},
    CommandHelp{"unpack", nullptr,
     "Writes every file of the disk into a new folder, each in a form a\n"
     "person reads where that gives the file back, with a manifest,\n"
     "disk.json, and the boot tracks as boot.bin; a ProDOS volume as a\n"
     "folder tree of its directories, blocks 0-1 as boot.bin.\n"},
    CommandHelp{"pack", nullptr,
     "Builds a new image from a folder that unpack made (or a person\n"
     "edited): its manifest's volume, boot tracks, files and locks; a\n"
     "ProDOS volume's directories and files with their types, access and\n"
     "dates.\n"},
    CommandHelp{"sector", nullptr,
     "Shows one sector (DOS track and sector) as a hex dump; -r copies its\n"
     "256 bytes out, -w replaces them with 256 bytes of a file. - names\n"
     "standard output or input, which must be no terminal (else status 8\n"
     "or 12).\n"},
    CommandHelp{"block", nullptr,
     "Shows one 512-byte block as a hex dump; -r copies it out, -w\n"
     "replaces it with 512 bytes of a file. - names standard output or\n"
     "input, which must be no terminal (else status 8 or 12). Block n is\n"
     "two sectors of track n / 8 as ProDOS orders them, on a DOS disk as\n"
     "on a ProDOS volume; a volume of more blocks has its own. A disk of\n"
     "13 sectors a track has no blocks.\n"},
    CommandHelp{"help",
     "usage: dfy help [<command>]\n"
     "usage: dfy <command> --help\n",
     "Prints a command's usage and what it does; without a command, the\n"
     "usage of every command (as dfy --help does).\n"},
};
// clang-format on

const CommandHelp* help_of(std::string_view word) {
  for (const CommandHelp& help : command_helps) {
    if (help.word == word) return &help;
  }
  return nullptr;
}

// ASCII letters folded to lower case, so that DIR is near dir.
constexpr char folded(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The edits (insertions, deletions, substitutions, swaps of neighbours)
// that turn a into b; anything above `most` counts as most + 1.
unsigned edit_distance(std::string_view a, std::string_view b, unsigned most) {
  constexpr std::size_t longest = 32;
  if (a.size() >= longest || b.size() >= longest) return most + 1;
  std::array<std::array<unsigned, longest + 1>, longest + 1> d{};
  for (std::size_t i = 0; i <= a.size(); ++i)
    d[i][0] = static_cast<unsigned>(i);
  for (std::size_t j = 0; j <= b.size(); ++j)
    d[0][j] = static_cast<unsigned>(j);
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const unsigned cost = folded(a[i - 1]) == folded(b[j - 1]) ? 0 : 1;
      unsigned best = d[i - 1][j - 1] + cost;
      if (d[i - 1][j] + 1 < best) best = d[i - 1][j] + 1;
      if (d[i][j - 1] + 1 < best) best = d[i][j - 1] + 1;
      if (i > 1 && j > 1 && folded(a[i - 1]) == folded(b[j - 2]) &&
          folded(a[i - 2]) == folded(b[j - 1]) && d[i - 2][j - 2] + 1 < best) {
        best = d[i - 2][j - 2] + 1;
      }
      d[i][j] = best;
    }
  }
  return d[a.size()][b.size()] > most ? most + 1 : d[a.size()][b.size()];
}

// The words of other disk tools, of shells and of DOS itself, each with
// the command that does that work here. None of them is a command word.
struct OtherWord {
  std::string_view word;
  std::string_view command;
};
constexpr std::array other_words{
    OtherWord{"catalog", "dir"},  OtherWord{"cat", "dir"},
    OtherWord{"ls", "dir"},       OtherWord{"list", "dir"},
    OtherWord{"get", "out"},      OtherWord{"extract", "out"},
    OtherWord{"export", "out"},   OtherWord{"load", "out"},
    OtherWord{"bload", "out"},    OtherWord{"put", "in"},
    OtherWord{"add", "in"},       OtherWord{"import", "in"},
    OtherWord{"save", "in"},      OtherWord{"bsave", "in"},
    OtherWord{"rm", "del"},       OtherWord{"delete", "del"},
    OtherWord{"erase", "del"},    OtherWord{"mv", "ren"},
    OtherWord{"rename", "ren"},   OtherWord{"info", "check"},
    OtherWord{"verify", "check"},
};

bool same_folded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (folded(a[i]) != folded(b[i])) return false;
  }
  return true;
}

// The command to suggest for `word`: the one another tool's word stands
// for, else the command word nearest it, within one edit for a word of up
// to four letters and two for a longer one; empty for none and for a word
// that starts with '-'. Of two as near, the one first in the table.
std::string_view nearest_command(std::string_view word) {
  constexpr std::size_t short_word = 4;
  // A mistyped option is no mistyped command.
  if (word.starts_with('-')) return {};
  for (const OtherWord& other : other_words) {
    if (same_folded(word, other.word)) return other.command;
  }
  const unsigned most_edits = word.size() <= short_word ? 1 : 2;
  std::string_view nearest;
  unsigned best = most_edits + 1;
  const auto consider = [&](std::string_view candidate) {
    const unsigned d = edit_distance(word, candidate, most_edits);
    if (d < best) {
      best = d;
      nearest = candidate;
    }
  };
  for (const CommandRow& row : command_rows())
    consider(row.word);
  consider("help");
  return nearest;
}

// The refusal's line and the usage text after it, in one message.
constinit std::array<char, 8192> message{};

void add(std::size_t& used, std::string_view text) {
  const std::size_t room = message.size() - 1 - used;
  const std::size_t n = text.size() < room ? text.size() : room;
  std::memcpy(message.data() + used, text.data(), n);
  used += n;
  message[used] = '\0';
}

}  // namespace

bool is_command_word(std::string_view word) {
  if (word == "help") return true;
  for (const CommandRow& row : command_rows()) {
    if (row.word == word) return true;
  }
  return false;
}

bool print_command_help(std::string_view word) {
  if (!is_command_word(word)) return false;
  const CommandHelp* help = help_of(word);
  if (help != nullptr && help->forms != nullptr) {
    std::fputs(help->forms, stdout);
  }
  // Each row's own lines, once: rows of one word may share them.
  const char* printed = nullptr;
  for (const CommandRow& row : command_rows()) {
    if (row.word != word || row.usage == nullptr || row.usage == printed) {
      continue;
    }
    std::fputs(usage_lines(row), stdout);
    printed = row.usage;
  }
  if (help != nullptr) {
    std::fputc('\n', stdout);
    std::fputs(help->what, stdout);
  }
  return true;
}

void refuse_unknown_command(int argc, char** argv) {
  if (argc < 2) fatal_exit(ExitStatus::no_command, usage_text);
  std::size_t used = 0;
  // An image where the command goes, and the command after it.
  for (int i = 2; i < argc; ++i) {
    if (!is_command_word(argv[i]) || std::string_view(argv[i]) == "help") {
      continue;
    }
    add(used, "dfy: the command comes first: dfy ");
    add(used, argv[i]);
    for (int j = 1; j < argc; ++j) {
      if (j == i) continue;
      add(used, " ");
      add(used, argv[j]);
    }
    add(used, "\n");
    add(used, usage_text);
    fatal_exit(ExitStatus::no_command, message.data());
  }
  add(used, "dfy: \"");
  add(used, argv[1]);
  add(used, "\" is not a dfy command");
  const std::string_view nearest = nearest_command(argv[1]);
  if (!nearest.empty()) {
    add(used, "; did you mean \"");
    add(used, nearest);
    add(used, "\"?");
  }
  add(used, "\n");
  add(used, usage_text);
  fatal_exit(ExitStatus::no_command, message.data());
}

}  // namespace dfy
