// Help that says what is wrong: a command's own help (`dfy help <command>`,
// `dfy <command> --help`), and the line before the usage text when the
// command word names no command.
#pragma once

#include <string_view>

namespace dfy {

// Whether `word` is a command word of the table, or "help".
bool is_command_word(std::string_view word);

// Prints the command's usage lines and a few lines of what it does on
// standard output; false, printing nothing, for a word that is none.
bool print_command_help(std::string_view word);

// A command line whose command word names no command: status 25 with a
// line saying so before the usage text. `dfy: "<word>" is not a dfy
// command`, with `; did you mean "<command>"?` when a command is within two
// edits of it; for an image given where the command goes (`dfy demo.dsk
// dir`), `dfy: the command comes first: dfy dir demo.dsk`.
[[noreturn]] void refuse_unknown_command(int argc, char** argv);

}  // namespace dfy
