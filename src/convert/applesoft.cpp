// Applesoft listing. A program is its 2-byte length, then lines of a 4-byte
// header (link to the next line, line number) and text ending in 0x00; a
// zero link ends the program. The lister keeps its place between sectors,
// so headers and lines may run on from one sector into the next; once the
// end link is read, nothing more of the file is listed.
#include "convert/applesoft.h"

#include <cstdio>

#include "convert/applesoft_tokens.h"
#include "core/disk_geometry.h"
#include "core/run_context.h"
#include "dos33/sector_io.h"

namespace dfy {
namespace {

constexpr std::uint16_t header_size = 4;
constexpr std::uint16_t not_ended = 0x0801;

}  // namespace

void list_applesoft() {
  ApplesoftListerState& state = run_context.applesoft_state;
  std::FILE* out = run_context.output;
  std::uint16_t count = 0;
  if (run_context.first_call == 0) {
    run_context.first_call = 1;
    read_image_byte();  // program length, not needed for the listing
    read_image_byte();
    count = 2;
    state.link = not_ended;
    state.header_left = 0;
    state.in_line = 0;
  } else if (state.link == 0) {
    // The end link was read in an earlier sector: what follows it (a file
    // saved again shorter keeps its old sectors) is no part of the program.
    return;
  }

  while (state.link != 0 && count < sector_size) {
    if (state.in_line == 0 && state.header_left == 0) {
      state.header_left = header_size;
    }
    while (state.header_left > 0 && count < sector_size) {
      state.header[header_size - state.header_left] = read_image_byte();
      ++count;
      --state.header_left;
      // A zero link ends the program at once: the two bytes after it may
      // lie past the end of the file's last sector.
      if (state.header_left == 2 && state.header[0] == 0 &&
          state.header[1] == 0) {
        state.header_left = 0;
      }
    }
    if (state.in_line == 0 && state.header_left == 0) {
      state.link =
          static_cast<std::uint16_t>(state.header[0] | (state.header[1] << 8));
      if (state.link != 0) {
        state.in_line = 1;
        std::fprintf(out, "\n");
        std::fprintf(out, " %u ",
                     unsigned{static_cast<std::uint16_t>(
                         state.header[2] | (state.header[3] << 8))});
      }
    }
    while (state.in_line != 0 && state.link != 0 && count < sector_size) {
      const std::uint8_t byte = read_image_byte();
      state.in_line = byte;
      if (byte >= 0x80) {
        const std::string_view text = applesoft_tokens[byte & 0x7F];
        std::fprintf(out, "%.*s", static_cast<int>(text.size()), text.data());
      } else if (byte != 0) {
        std::fprintf(out, "%c", byte);
      }
      ++count;
    }
  }
  if (state.link == 0) std::fprintf(out, "\n\n");
}

}  // namespace dfy
