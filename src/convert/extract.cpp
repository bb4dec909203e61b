// Text, binary and raw extraction. The handlers never seek: what they read
// in one call is the start of that call's sector.
#include "convert/extract.h"

#include <array>
#include <cstdio>

#include "core/run_context.h"
#include "dos33/sector_io.h"

namespace dfy {
namespace {

constexpr std::uint8_t dos_return = 0x0D;
constexpr std::uint16_t binary_header_size = 4;

void put_output(std::uint8_t byte) {
  putc_unlocked(byte, run_context.output);
}

}  // namespace

void extract_text() {
  TextExtractState& state = run_context.text_state;
  if (run_context.first_call == 0) {
    state.last_byte = 1;
    run_context.first_call = 1;
  }
  if (state.last_byte == 0) return;
  // The sector is read whole and its host text written in one piece.
  SectorBuffer sector;
  read_image_bytes(sector);
  std::array<std::uint8_t, sector_size> text;
  std::size_t length = 0;
  for (const std::uint8_t byte : sector) {
    state.last_byte = byte;
    // The end test sees the whole byte: 0x80 is text, written as 0x00.
    if (byte == 0x00) break;
    const auto low = static_cast<std::uint8_t>(byte & 0x7F);
    text[length++] = low == dos_return ? std::uint8_t{'\n'} : low;
  }
  fwrite_unlocked(text.data(), 1, length, run_context.output);
}

void extract_binary() {
  BinaryExtractState& state = run_context.binary_state;
  std::uint16_t count = 0;
  if (run_context.first_call == 0) {
    run_context.first_call = 1;
    state.written = 0;
    read_image_byte();  // load address, not needed on the host
    read_image_byte();
    const std::uint8_t low = read_image_byte();
    const std::uint8_t high = read_image_byte();
    state.length = static_cast<std::uint16_t>(low | (high << 8));
    count = binary_header_size;
  }
  for (; state.written < state.length && count < sector_size; ++count) {
    put_output(read_image_byte());
    ++state.written;
  }
}

void extract_raw() {
  for (std::uint16_t i = 0; i < sector_size; ++i) {
    put_output(read_image_byte());
  }
}

}  // namespace dfy
