// The single way a run fails: a message, the streams closed, an exit status
// that names the failure.
#pragma once

namespace dfy {

// Exit statuses. Each nonzero status is raised at exactly one place.
enum class ExitStatus : int {
  success = 0,
  seek_out_of_range = 1,      // a sector outside tracks 0-34, sectors 0-15
  corrupted_directory = 2,    // catalog chain loops or is too long
  disk_full = 3,              // in: no free sector anywhere on the disk
  del_not_found = 4,          // del: no live entry of that name
  del_corrupted_list = 5,     // del: track/sector list chain loops
  out_not_found = 6,          // out: no live entry of that name
  out_raw_only_type = 7,      // out: type S, R, X, Y or unknown without -r
  out_stdout_binary = 8,      // out: binary or raw output to stdout
  out_open_failed = 9,        // out: destination cannot be opened
  out_corrupted_list = 10,    // out: list chain loops or is too long
  in_raw_only_type = 11,      // in: type other than t or b without -r
  in_stdin_binary = 12,       // in: binary or raw input from stdin
  in_open_failed = 13,        // in: source cannot be opened
  in_file_exists = 14,        // in, ren: a live entry already has the name
  in_catalog_full = 15,       // in: no free catalog slot
  in_bad_first_char = 16,     // in, ren: name starts below 'A'
  in_comma_in_name = 17,      // in, ren: name holds a comma
  dir_usage = 18,             // dir: wrong argument count
  out_usage = 19,             // out: wrong argument count
  in_usage = 20,              // in: wrong argument count
  bad_type_letter = 21,       // in: type argument is not a type letter
  address_not_binary = 22,    // in: .<hex_addr> after a type other than b
  bad_type_modifier = 23,     // in: anything but .<hex_addr> after the type
  del_usage = 24,             // del: wrong argument count
  no_command = 25,            // missing or unknown command word
  image_open_failed = 26,     // image cannot be opened or positioned
  not_dos33_image = 27,       // VTOC signature bytes differ
  out_write_failed = 28,      // out, dir, check: output write/close failed
  in_read_failed = 29,        // in: source read error
  image_write_failed = 30,    // a write to the image or its close failed
  out_dest_is_image = 31,     // out: the destination is the image itself
  binary_too_large = 32,      // in b: source longer than the length field holds
  listing_refused = 33,       // in a, in i: the listing cannot be stored
  entry_not_found = 34,       // lock, unlock, ren: no live entry of that name
  command_usage = 35,         // lock, unlock, ren, check: wrong argument count
  file_locked = 36,           // ren: the entry is locked
  check_found_problems = 37,  // check: at least one finding
  unreadable_sector = 38,     // nibble image: a sector cannot be read
};

// Writes the message to standard error as it is, closes the image, input
// and output streams in that order, puts the run context back into the
// state a fresh run finds, and ends the process with the status.
[[noreturn]] void fatal_exit(ExitStatus code, const char* message);

// A program that runs many commands in one process (a fuzzing harness)
// installs a hook that fatal_exit calls instead of ending the process. The
// hook must not return: it throws or jumps back to the caller's loop.
using ExitHook = void (*)(ExitStatus code);
void set_exit_hook(ExitHook hook);

// Prints the platform's error report for a file ("name: reason") on
// standard error, as before the statuses whose own message is empty.
void report_file_error(const char* name);

}  // namespace dfy
