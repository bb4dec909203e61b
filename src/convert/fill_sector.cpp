// The import filler. The look-ahead byte is read right after each stored
// byte, so the call that stores the last source byte already reports the
// end, and a source that ends on a sector boundary gets no empty sector.
//
// In text mode a host CR followed at once by LF is one line end, stored as
// one 0x8D: the LF is passed over as the look-ahead byte, so the pair may
// span two sectors. A lone CR or a lone LF is one line end each.
#include "convert/fill_sector.h"

#include <cstdio>

#include "core/disk_geometry.h"
#include "core/run_context.h"
#include "dos33/sector_io.h"

namespace dfy {
namespace {

constexpr std::uint8_t host_newline = 0x0A;
constexpr std::uint8_t dos_return = 0x0D;
constexpr int host_carriage_return = 0x0D;
constexpr int host_line_feed = 0x0A;

int read_source(ImportMode mode) {
  if (mode == ImportMode::program) {
    FillState& state = run_context.fill_state;
    if (state.program_taken == state.program.size()) return EOF;
    return state.program[state.program_taken++];
  }
  return getc_unlocked(run_context.input);
}

}  // namespace

bool fill_sector(ImportMode mode) {
  FillState& state = run_context.fill_state;
  std::uint16_t k = 0;
  if (run_context.first_call == 0) {
    run_context.first_call = 1;
    state.byte_count = 0;
    state.program_taken = 0;
    state.lookahead = read_source(mode);
    if (mode == ImportMode::binary) {
      write_image_byte(static_cast<std::uint8_t>(run_context.base_address));
      write_image_byte(
          static_cast<std::uint8_t>(run_context.base_address >> 8));
      state.length_field_pos = image_position();
      // Place-holder until the length is known.
      write_image_byte(0xFF);
      write_image_byte(0xFF);
      k = 4;
    }
  }
  for (; state.lookahead != EOF && k < sector_size; ++k) {
    auto byte = static_cast<std::uint8_t>(state.lookahead);
    if (mode == ImportMode::text) {
      if ((byte & 0x7F) == host_newline) byte = dos_return;
      byte |= 0x80;
    }
    write_image_byte(byte);
    const int stored = state.lookahead;
    state.lookahead = read_source(mode);
    ++state.byte_count;
    if (mode == ImportMode::text && stored == host_carriage_return &&
        state.lookahead == host_line_feed) {
      state.lookahead = read_source(mode);
    }
  }
  for (; k < sector_size; ++k)
    write_image_byte(0);

  const bool exhausted = state.lookahead == EOF;
  if (exhausted && mode == ImportMode::binary) {
    // The sector is committed before the seek: a seek that had to send it
    // could fail unnoticed and leave it to be sent after the length field
    // was placed, one sector further on.
    commit_image_writes();
    // The length field holds the data length; cmd_in refuses a binary
    // source longer than 65535 bytes before its entry is written.
    seek_image(state.length_field_pos);
    write_image_byte(static_cast<std::uint8_t>(state.byte_count));
    write_image_byte(static_cast<std::uint8_t>(state.byte_count >> 8));
  }
  return exhausted;
}

}  // namespace dfy
