// The 6502's and the 65C02's instruction sets, one row per opcode byte:
// the mnemonic and the addressing mode, which gives the instruction's
// length and how its operand is written. A byte that is no instruction of
// the processor has the mode `none` and the mnemonic "???".
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace dfy {

enum class AddressMode : std::uint8_t {
  none,                       // no instruction: one byte, "???"
  implied,                    // RTS
  accumulator,                // ASL (shown without an operand)
  immediate,                  // LDA #$00
  zero_page,                  // LDA $00
  zero_page_x,                // LDA $00,X
  zero_page_y,                // LDX $00,Y
  absolute,                   // LDA $0300
  absolute_x,                 // LDA $0300,X
  absolute_y,                 // LDA $0300,Y
  indirect,                   // JMP ($0036)
  indexed_indirect,           // LDA ($00,X)
  indirect_indexed,           // LDA ($00),Y
  zero_page_indirect,         // LDA ($00), 65C02
  absolute_indexed_indirect,  // JMP ($0300,X), 65C02
  relative,                   // BNE $0300, the branch's target
};

// The bytes of an instruction of the mode, opcode included.
constexpr std::uint8_t instruction_length(AddressMode mode) {
  switch (mode) {
    case AddressMode::absolute:
    case AddressMode::absolute_x:
    case AddressMode::absolute_y:
    case AddressMode::indirect:
    case AddressMode::absolute_indexed_indirect:
      return 3;
    case AddressMode::none:
    case AddressMode::implied:
    case AddressMode::accumulator:
      return 1;
    default:
      return 2;
  }
}

struct Opcode {
  std::string_view mnemonic;
  AddressMode mode;
};

// Indexed by the opcode byte.
using OpcodeTable = std::array<Opcode, 256>;

namespace opcode_modes {
using enum AddressMode;

// The NMOS 6502: its 151 documented opcodes.
inline constexpr OpcodeTable nmos_6502_opcodes{{
    {"BRK", implied},           // 00
    {"ORA", indexed_indirect},  // 01
    {"???", none},              // 02
    {"???", none},              // 03
    {"???", none},              // 04
    {"ORA", zero_page},         // 05
    {"ASL", zero_page},         // 06
    {"???", none},              // 07
    {"PHP", implied},           // 08
    {"ORA", immediate},         // 09
    {"ASL", accumulator},       // 0A
    {"???", none},              // 0B
    {"???", none},              // 0C
    {"ORA", absolute},          // 0D
    {"ASL", absolute},          // 0E
    {"???", none},              // 0F
    {"BPL", relative},          // 10
    {"ORA", indirect_indexed},  // 11
    {"???", none},              // 12
    {"???", none},              // 13
    {"???", none},              // 14
    {"ORA", zero_page_x},       // 15
    {"ASL", zero_page_x},       // 16
    {"???", none},              // 17
    {"CLC", implied},           // 18
    {"ORA", absolute_y},        // 19
    {"???", none},              // 1A
    {"???", none},              // 1B
    {"???", none},              // 1C
    {"ORA", absolute_x},        // 1D
    {"ASL", absolute_x},        // 1E
    {"???", none},              // 1F
    {"JSR", absolute},          // 20
    {"AND", indexed_indirect},  // 21
    {"???", none},              // 22
    {"???", none},              // 23
    {"BIT", zero_page},         // 24
    {"AND", zero_page},         // 25
    {"ROL", zero_page},         // 26
    {"???", none},              // 27
    {"PLP", implied},           // 28
    {"AND", immediate},         // 29
    {"ROL", accumulator},       // 2A
    {"???", none},              // 2B
    {"BIT", absolute},          // 2C
    {"AND", absolute},          // 2D
    {"ROL", absolute},          // 2E
    {"???", none},              // 2F
    {"BMI", relative},          // 30
    {"AND", indirect_indexed},  // 31
    {"???", none},              // 32
    {"???", none},              // 33
    {"???", none},              // 34
    {"AND", zero_page_x},       // 35
    {"ROL", zero_page_x},       // 36
    {"???", none},              // 37
    {"SEC", implied},           // 38
    {"AND", absolute_y},        // 39
    {"???", none},              // 3A
    {"???", none},              // 3B
    {"???", none},              // 3C
    {"AND", absolute_x},        // 3D
    {"ROL", absolute_x},        // 3E
    {"???", none},              // 3F
    {"RTI", implied},           // 40
    {"EOR", indexed_indirect},  // 41
    {"???", none},              // 42
    {"???", none},              // 43
    {"???", none},              // 44
    {"EOR", zero_page},         // 45
    {"LSR", zero_page},         // 46
    {"???", none},              // 47
    {"PHA", implied},           // 48
    {"EOR", immediate},         // 49
    {"LSR", accumulator},       // 4A
    {"???", none},              // 4B
    {"JMP", absolute},          // 4C
    {"EOR", absolute},          // 4D
    {"LSR", absolute},          // 4E
    {"???", none},              // 4F
    {"BVC", relative},          // 50
    {"EOR", indirect_indexed},  // 51
    {"???", none},              // 52
    {"???", none},              // 53
    {"???", none},              // 54
    {"EOR", zero_page_x},       // 55
    {"LSR", zero_page_x},       // 56
    {"???", none},              // 57
    {"CLI", implied},           // 58
    {"EOR", absolute_y},        // 59
    {"???", none},              // 5A
    {"???", none},              // 5B
    {"???", none},              // 5C
    {"EOR", absolute_x},        // 5D
    {"LSR", absolute_x},        // 5E
    {"???", none},              // 5F
    {"RTS", implied},           // 60
    {"ADC", indexed_indirect},  // 61
    {"???", none},              // 62
    {"???", none},              // 63
    {"???", none},              // 64
    {"ADC", zero_page},         // 65
    {"ROR", zero_page},         // 66
    {"???", none},              // 67
    {"PLA", implied},           // 68
    {"ADC", immediate},         // 69
    {"ROR", accumulator},       // 6A
    {"???", none},              // 6B
    {"JMP", indirect},          // 6C
    {"ADC", absolute},          // 6D
    {"ROR", absolute},          // 6E
    {"???", none},              // 6F
    {"BVS", relative},          // 70
    {"ADC", indirect_indexed},  // 71
    {"???", none},              // 72
    {"???", none},              // 73
    {"???", none},              // 74
    {"ADC", zero_page_x},       // 75
    {"ROR", zero_page_x},       // 76
    {"???", none},              // 77
    {"SEI", implied},           // 78
    {"ADC", absolute_y},        // 79
    {"???", none},              // 7A
    {"???", none},              // 7B
    {"???", none},              // 7C
    {"ADC", absolute_x},        // 7D
    {"ROR", absolute_x},        // 7E
    {"???", none},              // 7F
    {"???", none},              // 80
    {"STA", indexed_indirect},  // 81
    {"???", none},              // 82
    {"???", none},              // 83
    {"STY", zero_page},         // 84
    {"STA", zero_page},         // 85
    {"STX", zero_page},         // 86
    {"???", none},              // 87
    {"DEY", implied},           // 88
    {"???", none},              // 89
    {"TXA", implied},           // 8A
    {"???", none},              // 8B
    {"STY", absolute},          // 8C
    {"STA", absolute},          // 8D
    {"STX", absolute},          // 8E
    {"???", none},              // 8F
    {"BCC", relative},          // 90
    {"STA", indirect_indexed},  // 91
    {"???", none},              // 92
    {"???", none},              // 93
    {"STY", zero_page_x},       // 94
    {"STA", zero_page_x},       // 95
    {"STX", zero_page_y},       // 96
    {"???", none},              // 97
    {"TYA", implied},           // 98
    {"STA", absolute_y},        // 99
    {"TXS", implied},           // 9A
    {"???", none},              // 9B
    {"???", none},              // 9C
    {"STA", absolute_x},        // 9D
    {"???", none},              // 9E
    {"???", none},              // 9F
    {"LDY", immediate},         // A0
    {"LDA", indexed_indirect},  // A1
    {"LDX", immediate},         // A2
    {"???", none},              // A3
    {"LDY", zero_page},         // A4
    {"LDA", zero_page},         // A5
    {"LDX", zero_page},         // A6
    {"???", none},              // A7
    {"TAY", implied},           // A8
    {"LDA", immediate},         // A9
    {"TAX", implied},           // AA
    {"???", none},              // AB
    {"LDY", absolute},          // AC
    {"LDA", absolute},          // AD
    {"LDX", absolute},          // AE
    {"???", none},              // AF
    {"BCS", relative},          // B0
    {"LDA", indirect_indexed},  // B1
    {"???", none},              // B2
    {"???", none},              // B3
    {"LDY", zero_page_x},       // B4
    {"LDA", zero_page_x},       // B5
    {"LDX", zero_page_y},       // B6
    {"???", none},              // B7
    {"CLV", implied},           // B8
    {"LDA", absolute_y},        // B9
    {"TSX", implied},           // BA
    {"???", none},              // BB
    {"LDY", absolute_x},        // BC
    {"LDA", absolute_x},        // BD
    {"LDX", absolute_y},        // BE
    {"???", none},              // BF
    {"CPY", immediate},         // C0
    {"CMP", indexed_indirect},  // C1
    {"???", none},              // C2
    {"???", none},              // C3
    {"CPY", zero_page},         // C4
    {"CMP", zero_page},         // C5
    {"DEC", zero_page},         // C6
    {"???", none},              // C7
    {"INY", implied},           // C8
    {"CMP", immediate},         // C9
    {"DEX", implied},           // CA
    {"???", none},              // CB
    {"CPY", absolute},          // CC
    {"CMP", absolute},          // CD
    {"DEC", absolute},          // CE
    {"???", none},              // CF
    {"BNE", relative},          // D0
    {"CMP", indirect_indexed},  // D1
    {"???", none},              // D2
    {"???", none},              // D3
    {"???", none},              // D4
    {"CMP", zero_page_x},       // D5
    {"DEC", zero_page_x},       // D6
    {"???", none},              // D7
    {"CLD", implied},           // D8
    {"CMP", absolute_y},        // D9
    {"???", none},              // DA
    {"???", none},              // DB
    {"???", none},              // DC
    {"CMP", absolute_x},        // DD
    {"DEC", absolute_x},        // DE
    {"???", none},              // DF
    {"CPX", immediate},         // E0
    {"SBC", indexed_indirect},  // E1
    {"???", none},              // E2
    {"???", none},              // E3
    {"CPX", zero_page},         // E4
    {"SBC", zero_page},         // E5
    {"INC", zero_page},         // E6
    {"???", none},              // E7
    {"INX", implied},           // E8
    {"SBC", immediate},         // E9
    {"NOP", implied},           // EA
    {"???", none},              // EB
    {"CPX", absolute},          // EC
    {"SBC", absolute},          // ED
    {"INC", absolute},          // EE
    {"???", none},              // EF
    {"BEQ", relative},          // F0
    {"SBC", indirect_indexed},  // F1
    {"???", none},              // F2
    {"???", none},              // F3
    {"???", none},              // F4
    {"SBC", zero_page_x},       // F5
    {"INC", zero_page_x},       // F6
    {"???", none},              // F7
    {"SED", implied},           // F8
    {"SBC", absolute_y},        // F9
    {"???", none},              // FA
    {"???", none},              // FB
    {"???", none},              // FC
    {"SBC", absolute_x},        // FD
    {"INC", absolute_x},        // FE
    {"???", none},              // FF
}};

// The 65C02: the 6502's opcodes and its 27 new ones.
inline constexpr OpcodeTable cmos_65c02_opcodes{{
    {"BRK", implied},                    // 00
    {"ORA", indexed_indirect},           // 01
    {"???", none},                       // 02
    {"???", none},                       // 03
    {"TSB", zero_page},                  // 04
    {"ORA", zero_page},                  // 05
    {"ASL", zero_page},                  // 06
    {"???", none},                       // 07
    {"PHP", implied},                    // 08
    {"ORA", immediate},                  // 09
    {"ASL", accumulator},                // 0A
    {"???", none},                       // 0B
    {"TSB", absolute},                   // 0C
    {"ORA", absolute},                   // 0D
    {"ASL", absolute},                   // 0E
    {"???", none},                       // 0F
    {"BPL", relative},                   // 10
    {"ORA", indirect_indexed},           // 11
    {"ORA", zero_page_indirect},         // 12
    {"???", none},                       // 13
    {"TRB", zero_page},                  // 14
    {"ORA", zero_page_x},                // 15
    {"ASL", zero_page_x},                // 16
    {"???", none},                       // 17
    {"CLC", implied},                    // 18
    {"ORA", absolute_y},                 // 19
    {"INC", accumulator},                // 1A
    {"???", none},                       // 1B
    {"TRB", absolute},                   // 1C
    {"ORA", absolute_x},                 // 1D
    {"ASL", absolute_x},                 // 1E
    {"???", none},                       // 1F
    {"JSR", absolute},                   // 20
    {"AND", indexed_indirect},           // 21
    {"???", none},                       // 22
    {"???", none},                       // 23
    {"BIT", zero_page},                  // 24
    {"AND", zero_page},                  // 25
    {"ROL", zero_page},                  // 26
    {"???", none},                       // 27
    {"PLP", implied},                    // 28
    {"AND", immediate},                  // 29
    {"ROL", accumulator},                // 2A
    {"???", none},                       // 2B
    {"BIT", absolute},                   // 2C
    {"AND", absolute},                   // 2D
    {"ROL", absolute},                   // 2E
    {"???", none},                       // 2F
    {"BMI", relative},                   // 30
    {"AND", indirect_indexed},           // 31
    {"AND", zero_page_indirect},         // 32
    {"???", none},                       // 33
    {"BIT", zero_page_x},                // 34
    {"AND", zero_page_x},                // 35
    {"ROL", zero_page_x},                // 36
    {"???", none},                       // 37
    {"SEC", implied},                    // 38
    {"AND", absolute_y},                 // 39
    {"DEC", accumulator},                // 3A
    {"???", none},                       // 3B
    {"BIT", absolute_x},                 // 3C
    {"AND", absolute_x},                 // 3D
    {"ROL", absolute_x},                 // 3E
    {"???", none},                       // 3F
    {"RTI", implied},                    // 40
    {"EOR", indexed_indirect},           // 41
    {"???", none},                       // 42
    {"???", none},                       // 43
    {"???", none},                       // 44
    {"EOR", zero_page},                  // 45
    {"LSR", zero_page},                  // 46
    {"???", none},                       // 47
    {"PHA", implied},                    // 48
    {"EOR", immediate},                  // 49
    {"LSR", accumulator},                // 4A
    {"???", none},                       // 4B
    {"JMP", absolute},                   // 4C
    {"EOR", absolute},                   // 4D
    {"LSR", absolute},                   // 4E
    {"???", none},                       // 4F
    {"BVC", relative},                   // 50
    {"EOR", indirect_indexed},           // 51
    {"EOR", zero_page_indirect},         // 52
    {"???", none},                       // 53
    {"???", none},                       // 54
    {"EOR", zero_page_x},                // 55
    {"LSR", zero_page_x},                // 56
    {"???", none},                       // 57
    {"CLI", implied},                    // 58
    {"EOR", absolute_y},                 // 59
    {"PHY", implied},                    // 5A
    {"???", none},                       // 5B
    {"???", none},                       // 5C
    {"EOR", absolute_x},                 // 5D
    {"LSR", absolute_x},                 // 5E
    {"???", none},                       // 5F
    {"RTS", implied},                    // 60
    {"ADC", indexed_indirect},           // 61
    {"???", none},                       // 62
    {"???", none},                       // 63
    {"STZ", zero_page},                  // 64
    {"ADC", zero_page},                  // 65
    {"ROR", zero_page},                  // 66
    {"???", none},                       // 67
    {"PLA", implied},                    // 68
    {"ADC", immediate},                  // 69
    {"ROR", accumulator},                // 6A
    {"???", none},                       // 6B
    {"JMP", indirect},                   // 6C
    {"ADC", absolute},                   // 6D
    {"ROR", absolute},                   // 6E
    {"???", none},                       // 6F
    {"BVS", relative},                   // 70
    {"ADC", indirect_indexed},           // 71
    {"ADC", zero_page_indirect},         // 72
    {"???", none},                       // 73
    {"STZ", zero_page_x},                // 74
    {"ADC", zero_page_x},                // 75
    {"ROR", zero_page_x},                // 76
    {"???", none},                       // 77
    {"SEI", implied},                    // 78
    {"ADC", absolute_y},                 // 79
    {"PLY", implied},                    // 7A
    {"???", none},                       // 7B
    {"JMP", absolute_indexed_indirect},  // 7C
    {"ADC", absolute_x},                 // 7D
    {"ROR", absolute_x},                 // 7E
    {"???", none},                       // 7F
    {"BRA", relative},                   // 80
    {"STA", indexed_indirect},           // 81
    {"???", none},                       // 82
    {"???", none},                       // 83
    {"STY", zero_page},                  // 84
    {"STA", zero_page},                  // 85
    {"STX", zero_page},                  // 86
    {"???", none},                       // 87
    {"DEY", implied},                    // 88
    {"BIT", immediate},                  // 89
    {"TXA", implied},                    // 8A
    {"???", none},                       // 8B
    {"STY", absolute},                   // 8C
    {"STA", absolute},                   // 8D
    {"STX", absolute},                   // 8E
    {"???", none},                       // 8F
    {"BCC", relative},                   // 90
    {"STA", indirect_indexed},           // 91
    {"STA", zero_page_indirect},         // 92
    {"???", none},                       // 93
    {"STY", zero_page_x},                // 94
    {"STA", zero_page_x},                // 95
    {"STX", zero_page_y},                // 96
    {"???", none},                       // 97
    {"TYA", implied},                    // 98
    {"STA", absolute_y},                 // 99
    {"TXS", implied},                    // 9A
    {"???", none},                       // 9B
    {"STZ", absolute},                   // 9C
    {"STA", absolute_x},                 // 9D
    {"STZ", absolute_x},                 // 9E
    {"???", none},                       // 9F
    {"LDY", immediate},                  // A0
    {"LDA", indexed_indirect},           // A1
    {"LDX", immediate},                  // A2
    {"???", none},                       // A3
    {"LDY", zero_page},                  // A4
    {"LDA", zero_page},                  // A5
    {"LDX", zero_page},                  // A6
    {"???", none},                       // A7
    {"TAY", implied},                    // A8
    {"LDA", immediate},                  // A9
    {"TAX", implied},                    // AA
    {"???", none},                       // AB
    {"LDY", absolute},                   // AC
    {"LDA", absolute},                   // AD
    {"LDX", absolute},                   // AE
    {"???", none},                       // AF
    {"BCS", relative},                   // B0
    {"LDA", indirect_indexed},           // B1
    {"LDA", zero_page_indirect},         // B2
    {"???", none},                       // B3
    {"LDY", zero_page_x},                // B4
    {"LDA", zero_page_x},                // B5
    {"LDX", zero_page_y},                // B6
    {"???", none},                       // B7
    {"CLV", implied},                    // B8
    {"LDA", absolute_y},                 // B9
    {"TSX", implied},                    // BA
    {"???", none},                       // BB
    {"LDY", absolute_x},                 // BC
    {"LDA", absolute_x},                 // BD
    {"LDX", absolute_y},                 // BE
    {"???", none},                       // BF
    {"CPY", immediate},                  // C0
    {"CMP", indexed_indirect},           // C1
    {"???", none},                       // C2
    {"???", none},                       // C3
    {"CPY", zero_page},                  // C4
    {"CMP", zero_page},                  // C5
    {"DEC", zero_page},                  // C6
    {"???", none},                       // C7
    {"INY", implied},                    // C8
    {"CMP", immediate},                  // C9
    {"DEX", implied},                    // CA
    {"???", none},                       // CB
    {"CPY", absolute},                   // CC
    {"CMP", absolute},                   // CD
    {"DEC", absolute},                   // CE
    {"???", none},                       // CF
    {"BNE", relative},                   // D0
    {"CMP", indirect_indexed},           // D1
    {"CMP", zero_page_indirect},         // D2
    {"???", none},                       // D3
    {"???", none},                       // D4
    {"CMP", zero_page_x},                // D5
    {"DEC", zero_page_x},                // D6
    {"???", none},                       // D7
    {"CLD", implied},                    // D8
    {"CMP", absolute_y},                 // D9
    {"PHX", implied},                    // DA
    {"???", none},                       // DB
    {"???", none},                       // DC
    {"CMP", absolute_x},                 // DD
    {"DEC", absolute_x},                 // DE
    {"???", none},                       // DF
    {"CPX", immediate},                  // E0
    {"SBC", indexed_indirect},           // E1
    {"???", none},                       // E2
    {"???", none},                       // E3
    {"CPX", zero_page},                  // E4
    {"SBC", zero_page},                  // E5
    {"INC", zero_page},                  // E6
    {"???", none},                       // E7
    {"INX", implied},                    // E8
    {"SBC", immediate},                  // E9
    {"NOP", implied},                    // EA
    {"???", none},                       // EB
    {"CPX", absolute},                   // EC
    {"SBC", absolute},                   // ED
    {"INC", absolute},                   // EE
    {"???", none},                       // EF
    {"BEQ", relative},                   // F0
    {"SBC", indirect_indexed},           // F1
    {"SBC", zero_page_indirect},         // F2
    {"???", none},                       // F3
    {"???", none},                       // F4
    {"SBC", zero_page_x},                // F5
    {"INC", zero_page_x},                // F6
    {"???", none},                       // F7
    {"SED", implied},                    // F8
    {"SBC", absolute_y},                 // F9
    {"PLX", implied},                    // FA
    {"???", none},                       // FB
    {"???", none},                       // FC
    {"SBC", absolute_x},                 // FD
    {"INC", absolute_x},                 // FE
    {"???", none},                       // FF
}};

}  // namespace opcode_modes

using opcode_modes::cmos_65c02_opcodes;
using opcode_modes::nmos_6502_opcodes;

// How many rows of a table are instructions.
constexpr unsigned instruction_count(const OpcodeTable& table) {
  unsigned count = 0;
  for (const Opcode& row : table) {
    if (row.mode != AddressMode::none) ++count;
  }
  return count;
}
static_assert(instruction_count(nmos_6502_opcodes) == 151);
static_assert(instruction_count(cmos_65c02_opcodes) == 151 + 27);

// The 65C02 keeps every opcode of the 6502 as it is.
constexpr bool keeps_nmos_opcodes() {
  for (std::size_t i = 0; i < nmos_6502_opcodes.size(); ++i) {
    const Opcode& old = nmos_6502_opcodes[i];
    if (old.mode == AddressMode::none) continue;
    if (old.mode != cmos_65c02_opcodes[i].mode ||
        old.mnemonic != cmos_65c02_opcodes[i].mnemonic) {
      return false;
    }
  }
  return true;
}
static_assert(keeps_nmos_opcodes());

}  // namespace dfy
