// 6502 disassembly in the layout of the Apple monitor's L command, one
// instruction a line:
//
//   0300-   A9 00       LDA   #$00
//   0302-   20 ED FD    JSR   $FDED
//   0305-   D0 F9       BNE   $0300
//   0307-   0A          ASL
//
// the address, `-` and 3 spaces, the instruction's bytes padded to 8
// characters, 4 spaces, the mnemonic, and 3 spaces and the operand when
// there is one (a branch shows its target). A byte that is no instruction
// is "???" with that one byte, and so is each byte of an instruction cut
// off by the end of the data.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>

#include "core/file_view.h"
#include "disasm/opcodes.h"

namespace dfy {

// Writes the disassembly of the file's bytes, the first at `start`;
// addresses count on modulo 64 KiB, as the processor's do.
void write_disassembly(const FileView& file, std::uint16_t start,
                       const OpcodeTable& opcodes, std::FILE* out);

inline void write_disassembly(std::span<const std::uint8_t> bytes,
                              std::uint16_t start, const OpcodeTable& opcodes,
                              std::FILE* out) {
  write_disassembly(FileView{bytes}, start, opcodes, out);
}

}  // namespace dfy
