// out -x and out -d: a file's data as a hex dump or as 6502 code. Both
// take the data `out -r` gives, the body of a binary file after its
// header, starting at the binary's load address or at 0.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <span>

#include "commands/commands.h"
#include "commands/file_export.h"
#include "commands/out_file.h"
#include "commands/output.h"
#include "convert/hex_dump.h"
#include "core/run_context.h"
#include "disasm/disassemble.h"
#include "dos33/sector_io.h"
#include "dos33/ts_list.h"
#include "dos33/vtoc.h"
#include "types/file_types.h"

namespace dfy {
namespace {

// The most a file's data can be: every pair position of the longest list
// chain the walk follows, holes included (a random-access text file's
// holes read as zeros and can make it far longer than its disk). Pages of
// the buffer that a file does not reach are never touched.
constexpr std::size_t most_file_bytes =
    std::size_t{max_sector_count} * pairs_per_list * sector_size;
std::array<std::uint8_t, most_file_bytes> gathered;
constinit std::size_t gathered_size = 0;

std::span<std::uint8_t, sector_size> next_gathered_sector() {
  // The walk stops before the buffer is full; the test keeps it so.
  if (gathered_size + sector_size > gathered.size()) {
    gathered_size = gathered.size() - sector_size;
  }
  const std::span<std::uint8_t, sector_size> sector(
      gathered.data() + gathered_size, sector_size);
  gathered_size += sector_size;
  return sector;
}

void gather_sector() {
  read_image_bytes(next_gathered_sector());
}

void gather_hole() {
  const std::span<std::uint8_t, sector_size> sector = next_gathered_sector();
  std::fill(sector.begin(), sector.end(), 0);
}

struct FileData {
  std::span<const std::uint8_t> bytes;
  std::uint16_t start;
};

// The named file's data as `out -r` gives it, or a binary's body.
FileData gather_file_data() {
  find_out_file();
  const FileTypeRow* row = file_type_row(run_context.entry.type);
  const bool keeps_holes = row != nullptr && row->sparse_raw;
  gathered_size = 0;
  convert_file_with_holes(
      {run_context.entry.list_track, run_context.entry.list_sector},
      gather_sector, keeps_holes ? gather_hole : nullptr);
  const std::span<const std::uint8_t> data(gathered.data(), gathered_size);
  if (row == nullptr || !has_load_address(*row)) return {data, 0};
  if (data.size() < binary_header_size) return {{}, 0};
  const std::uint16_t address = get_u16le(data.first<2>());
  const std::uint16_t length = get_u16le(data.subspan<2, 2>());
  const std::span<const std::uint8_t> body = data.subspan(binary_header_size);
  return {body.first(std::min<std::size_t>(length, body.size())), address};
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
