// out -x and out -d: a file's data as a hex dump or as 6502 code. Both
// take the data `out -r` gives, the body of a binary file after its
// header, starting at the binary's load address or at 0.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <span>

#include "commands/commands.h"
#include "commands/out_file.h"
#include "commands/output.h"
#include "convert/hex_dump.h"
#include "core/run_context.h"
#include "disasm/disassemble.h"
#include "dos33/vtoc.h"
#include "transfer/read_out.h"
#include "types/file_types.h"

namespace dfy {
namespace {

struct FileData {
  FileView bytes;
  std::uint16_t start;
};

// The named file's data as `out -r` gives it, or a binary's body.
FileData gather_file_data() {
  find_out_file();
  const FileTypeRow* row = file_type_row(run_context.entry.type);
  const bool keeps_holes = row != nullptr && row->sparse_raw;
  const GatheredFile& file = gather_out_file(
      {run_context.entry.list_track, run_context.entry.list_sector},
      keeps_holes);
  end_out_walk(file);
  if (row == nullptr || !has_load_address(*row)) return {file.view, 0};
  // A binary file keeps no holes: its data lies in one piece.
  const std::span<const std::uint8_t> data = file.view.data;
  if (data.size() < binary_header_size) return {{}, 0};
  const std::uint16_t address = get_u16le(data.first<2>());
  const std::uint16_t length = get_u16le(data.subspan<2, 2>());
  const std::span<const std::uint8_t> body = data.subspan(binary_header_size);
  return {FileView{body.first(std::min<std::size_t>(length, body.size()))},
          address};
}

// Both are text: standard output without a destination, in large blocks.
void open_text_destination() {
  open_destination("w");
  static std::array<char, std::size_t{64} * 1024> output_buffer;
  std::setvbuf(run_context.output, output_buffer.data(), _IOFBF,
               output_buffer.size());
}

void disassemble_file(const OpcodeTable& opcodes) {
  const FileData data = gather_file_data();
  open_text_destination();
  write_disassembly(data.bytes, data.start, opcodes, run_context.output);
  close_output();
}

}  // namespace

void cmd_out_hex() {
  const FileData data = gather_file_data();
  open_text_destination();
  write_hex_dump(data.bytes, data.start,
                 hex_address_digits(data.start, data.bytes.size()),
                 run_context.output);
  close_output();
}

void cmd_out_disassembly() {
  disassemble_file(nmos_6502_opcodes);
}

void cmd_out_disassembly_65c02() {
  disassemble_file(cmos_65c02_opcodes);
}

}  // namespace dfy
