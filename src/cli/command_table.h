// One row per command: its word and options, the shape of its arguments,
// its usage line and status, whether it writes the image, and its routine.
// The front end reads the row; nothing else knows a command's arguments.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "core/fatal.h"

namespace dfy {

// What one argument after the command word and its options is.
enum class Argument : std::uint8_t {
  image,          // the disk image, opened before the routine runs
  apple_name,     // the Apple file name, into target_name
  new_name,       // the second Apple name of ren, into new_name
  type,           // the type argument of in, <type>[.<hex_addr>]
  record_length,  // the value of out -l, a decimal number
  destination,    // out's host file; absent: standard output
  source,         // in's host file; absent: standard input
  volume,         // the volume number of vol, into new_volume
  folder,         // the folder of unpack and pack, into folder_name
  new_image,      // an image the routine makes; only its name is kept
};

// How the routine uses the image.
enum class ImageAccess : std::uint8_t {
  read_only,  // opened "rb"
  update,     // opened "rb+"; a failed close is a failed image write
  made,       // not opened: the routine makes the image itself
};

// How many images a row takes. A row of several images has the image as
// its only argument; with two or more images the command runs on each in
// turn, in one process, and the run goes on past an image that fails.
enum class Images : std::uint8_t {
  one,       // exactly one image
  several,   // one or more: a line "<name>:" before each image's output,
             // a failed image's message on standard error after it
  as_lines,  // one or more: a line of output per image, a failed image's
             // line saying why (dir -j's error object)
  checked,   // as `several`, then a line of how many images have problems
};

inline constexpr std::size_t max_options = 2;
inline constexpr std::size_t max_arguments = 4;
inline constexpr std::size_t max_exclusive_options = 5;

struct CommandRow {
  std::string_view word;
  // Option words that must all come right after the command word, in any
  // order; a row with fewer options is tried after one with more.
  std::array<std::string_view, max_options> options;
  // When set, the row is chosen only if the argument count then fits it
  // ("dir -j" with no image is dir of an image named "-j"; "vol" with one
  // argument reads the image, with two it writes it).
  bool options_need_fit;
  // Option words of the command of which one at most may be given: one of
  // them where the row's arguments begin, up to the image, is a second
  // option and a wrong count.
  std::array<std::string_view, max_exclusive_options> exclusive_options;
  // The arguments after the options, in order; the first `required` must
  // be there, the rest may be left out.
  std::array<Argument, max_arguments> arguments;
  std::uint8_t required;
  std::uint8_t argument_count;
  Images images;
  // The routine writes on standard output, which is the run's output.
  bool standard_output;
  // Printed on standard error with usage_status for a wrong count.
  const char* usage;
  // The row's line in --help, "usage: " and all; null when the usage text
  // of the first commands already shows it.
  const char* help_line;
  ExitStatus usage_status;
  ImageAccess access;
  void (*routine)();
  // `--format <word>` may stand anywhere after the command word; the word
  // goes into format_word.
  bool takes_format = false;
};

// Every command row, in the order the front end tries them.
std::span<const CommandRow> command_rows();

// Whether the row was chosen with option `word` ("-r" for raw mode).
bool row_has_option(const CommandRow& row, std::string_view word);

}  // namespace dfy
