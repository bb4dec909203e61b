// The import filler: turns the host form of a file into one 256-byte DOS
// data sector per call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace dfy {

enum class ImportMode : std::uint8_t {
  raw = 0,     // bytes unchanged
  text = 1,    // bit 7 set on every byte, newline stored as 0x8D
  binary = 2,  // 4-byte header (load address, length) before the data
  // Bytes unchanged, taken from FillState.program instead of the input.
  program = 3,
};

struct FillState {
  std::uint32_t byte_count;        // source bytes placed, header excluded
  std::uint32_t length_field_pos;  // image offset of a binary length field
  int lookahead;                   // next source byte, or EOF
  // The file body of a tokenised program, for ImportMode::program, and
  // the bytes of it taken so far.
  std::span<const std::uint8_t> program;
  std::size_t program_taken;
};

// Writes exactly 256 bytes at the image's current position from the run's
// input and returns true when the source is exhausted. In binary mode the
// call that exhausts the source also fills in the length field of the
// file's first sector and leaves the image just behind it. In program mode
// the source is FillState.program, set before the first call.
bool fill_sector(ImportMode mode);

}  // namespace dfy
