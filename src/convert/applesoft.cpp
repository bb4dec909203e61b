// Applesoft listing. A program is its 2-byte length, then lines of a 4-byte
// header (link to the next line, line number) and text ending in 0x00; a
// zero link ends the program. Once the end link is read, nothing more of
// the file is listed: a file saved again shorter keeps its old sectors.
#include "convert/applesoft.h"

#include <array>

#include "convert/applesoft_tokens.h"

namespace dfy {
namespace {

constexpr std::size_t length_size = 2;
constexpr std::size_t header_size = 4;

}  // namespace

void list_applesoft(const FileView& file, std::FILE* out) {
  const std::size_t size = file.size();
  // The program length is not needed for the listing.
  std::size_t at = length_size;
  if (size < at) return;
  bool in_line = false;
  for (;;) {
    std::array<std::uint8_t, header_size> header{};
    std::size_t header_read = 0;
    while (header_read < header_size && at < size) {
      header[header_read++] = file[at++];
      // A zero link ends the program at once: the two bytes after it may
      // lie past the end of the file's last sector.
      if (header_read == 2 && header[0] == 0 && header[1] == 0) break;
    }
    const bool ended = header_read >= 2 && header[0] == 0 && header[1] == 0;
    if (ended) {
      std::fprintf(out, "\n\n");
      return;
    }
    if (header_read < header_size) return;
    in_line = true;
    std::fprintf(out, "\n");
    std::fprintf(
        out, " %u ",
        unsigned{static_cast<std::uint16_t>(header[2] | (header[3] << 8))});
    while (in_line && at < size) {
      const std::uint8_t byte = file[at++];
      in_line = byte != 0;
      if (byte >= 0x80) {
        const std::string_view text = applesoft_tokens[byte & 0x7F];
        std::fprintf(out, "%.*s", static_cast<int>(text.size()), text.data());
      } else if (byte != 0) {
        std::fprintf(out, "%c", byte);
      }
    }
    if (in_line) return;
  }
}

}  // namespace dfy
