/*
 * Folds each byte into the checksum by one lookup in a table built at compile time.
 */
#include "image/crc32.h"

#include <array>

namespace dfy {
namespace {

constexpr std::uint32_t polynomial = 0xEDB88320;

constexpr std::array<std::uint32_t, 256> make_table() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < table.size(); ++n) {
    std::uint32_t c = n;
    for (int bit = 0; bit < 8; ++bit) {
      // Low bit first: 0x80 shifts down to 1 in seven steps, and the eighth leaves the polynomial
      // itself.
      c = (c & 1) != 0 ? polynomial ^ (c >> 1) : c >> 1;
    }
    table[n] = c;
  }
  return table;
}
constexpr std::array<std::uint32_t, 256> table = make_table();

}  // namespace

std::uint32_t crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc) {
  // Undoes the final inversion of an earlier call, so pieces chain; empty input returns `crc`
  // unchanged.
  std::uint32_t c = ~crc;
  for (const std::uint8_t byte : bytes) {
    c = table[(c ^ byte) & 0xFF] ^ (c >> 8);
  }
  return ~c;
}

}  // namespace dfy
