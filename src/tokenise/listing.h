// Turning a BASIC listing (host text) into the file body of a tokenised
// program, for any dialect. This part knows host lines, line numbers as
// keys, the store of lines and the refusal message; a ListingDialect says
// how one line's number is read, how its text becomes tokens and how a
// stored line is laid out in memory.
//
// Use:
//   read_listing(dialect, source, name);  // stores every line, or refuses
//   (check std::ferror(source): a read error ends the reading early)
//   std::span<const std::uint8_t> body = lay_out_listing(dialect);
//
// Host lines end with LF or CR LF; a last line without a line end counts.
// A line made only of the dialect's blank characters (an empty line too)
// is skipped, unless it is too long. Every other line starts with its number,
// read by the dialect; the text after the number is tokenised by the dialect.
// An empty tokenised text deletes the line of that number (as typing the number
// alone does); otherwise the line is stored, replacing any earlier line of the
// same number. Lines are laid out in ascending order of number, whatever their
// order in the source.
//
// A listing that cannot be stored ends the run with status 33
// (listing_refused) and the one line "<source>:<line>: <reason>\n" on
// standard error, the host line counted from 1, before anything is
// written to the image. Reasons raised here for every dialect:
//   "line longer than 65535 characters"  (a host line this long cannot be
//                                         held for tokenising; refused at
//                                         its 65,536th character, without
//                                         reading on to its end)
//   "listing longer than 4194304 bytes"   (the source so far, line ends
//                                         included: over seven times the
//                                         listing of the longest program,
//                                         so only a source that replaces
//                                         lines without end, or never
//                                         ends, gets there)
//   "program longer than 65535 bytes"     (the program, as laid out with
//                                         the lines stored so far, would
//                                         not fit its 16-bit length)
//   "program does not fit below $10000"   (the program, loaded at the
//                                         dialect's load address, would
//                                         reach past $FFFF, where its
//                                         links wrap; the first check
//                                         wins when both fail)
// Everything else is the dialect's to say.
//
// Nothing here allocates: the host line, the tokens, the line store and
// the laid-out body are static buffers, cleared by read_listing, so one
// process may tokenise many listings one after another.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>

namespace dfy {

// The largest program a file body can describe: its length is 16 bits.
inline constexpr std::size_t max_program_size = 65535;
// The memory a program is loaded into: addresses $0000-$FFFF.
inline constexpr std::size_t address_space = 0x10000;
// The longest host line held for tokenising, line end not counted.
inline constexpr std::size_t max_host_line = 65535;
// The longest listing read. A listing as `out` writes it takes at most
// 9 characters for a program byte (" RESTORE ", " NOTRACE "), about
// 590,000 for the longest program.
inline constexpr std::size_t max_listing_size = 4 * 1024 * 1024;

// Where a dialect's tokeniser puts one line's token bytes. Bytes past the
// capacity are dropped and mark the output as overflowed, which the store
// refuses as a program too long, so a tokeniser never checks room itself.
struct TokenOutput {
  std::span<std::uint8_t> bytes;
  std::size_t length;
  bool overflow;

  void put(std::uint8_t byte) {
    if (length < bytes.size()) {
      bytes[length++] = byte;
    } else {
      overflow = true;
    }
  }
};

// One BASIC dialect, as a constexpr record of plain functions and sizes.
// A function that refuses a line returns the reason text (without the
// source, line number or newline); it may point into a static buffer of
// the dialect's own that stays valid until the next call. nullptr means
// the line is fine.
struct ListingDialect {
  // True for a character of which lines that are skipped are made.
  bool (*is_blank)(std::uint8_t c);

  // Reads the line number at the start of `line` (the host line without
  // its line end). On success sets `number` and `text_start`, the index in
  // `line` of the first character after the number.
  const char* (*parse_number)(std::span<const std::uint8_t> line,
                              std::uint16_t& number, std::size_t& text_start);

  // Tokenises line[text_start..] into `out`. The whole host line is passed
  // so that a reason can name a column (index + 1 in `line`). The tokens
  // are the stored line's text without the dialect's end byte; none at
  // all means the line is deleted.
  const char* (*tokenise)(std::span<const std::uint8_t> line,
                          std::size_t text_start, TokenOutput& out);

  // Bytes a stored line adds to its tokens (header and end byte), and the
  // bytes that follow the last line (an end marker, or 0 for none).
  std::uint16_t line_overhead;
  std::uint16_t end_size;
  // Memory address at which the program's first line is loaded; the
  // whole program must lie below address_space. A dialect whose lines
  // hold no addresses gives 0, which every program of 65535 bytes fits.
  std::uint16_t load_address;

  // Writes one stored line into `out`, which is exactly line_overhead +
  // tokens.size() bytes long; `address` is where the line will be loaded
  // (the next line starts at address + out.size()).
  void (*lay_out_line)(std::uint16_t address, std::uint16_t number,
                       std::span<const std::uint8_t> tokens,
                       std::span<std::uint8_t> out);
  // Writes the end_size bytes after the last line (not called when 0).
  void (*lay_out_end)(std::span<std::uint8_t> out);
};

// Reads `source` to its end and stores every line. Returns nullptr when
// every line was stored, else the reason the first line that cannot be
// stored is refused (listing_line_number() is then its host line). Writes
// nothing anywhere; at a read error the reading stops as read_listing's.
const char* store_listing(const ListingDialect& dialect, std::FILE* source);

// The host line store_listing read last, counted from 1.
std::uint64_t listing_line_number();

// Reads `source` to its end and stores every line, or ends the run with
// status 33 for the first line that cannot be stored. `source_name` is
// the name used in the refusal ("stdin" for standard input). At a read
// error the reading stops without storing the line it was reading; the
// caller then finds the stream's error flag set.
void read_listing(const ListingDialect& dialect, std::FILE* source,
                  const char* source_name);

// Lays out the lines stored by the last read_listing as a file body: the
// 16-bit program length, low byte first, then the program (every line in
// ascending order of number, then the end bytes). The span stays valid
// until the next read_listing.
std::span<const std::uint8_t> lay_out_listing(const ListingDialect& dialect);

}  // namespace dfy
