#include "image/five_and_three.h"

namespace dfy {
namespace {

// The 32 disk bytes that carry five bits each: every byte from AB up with
// its top bit set and no two adjacent zero bits, less D5 (a prologue's
// first byte), in ascending order.
constexpr std::array<std::uint8_t, 32> disk_byte_of_five{
    0xAB, 0xAD, 0xAE, 0xAF, 0xB5, 0xB6, 0xB7, 0xBA, 0xBB, 0xBD, 0xBE,
    0xBF, 0xD6, 0xD7, 0xDA, 0xDB, 0xDD, 0xDE, 0xDF, 0xEA, 0xEB, 0xED,
    0xEE, 0xEF, 0xF5, 0xF6, 0xF7, 0xFA, 0xFB, 0xFD, 0xFE, 0xFF};

// Marks a byte that is not one of the 32.
constexpr std::uint8_t not_a_disk_byte = 0xFF;

constexpr std::array<std::uint8_t, 256> make_five_of_disk_byte() {
  std::array<std::uint8_t, 256> five{};
  for (auto& value : five)
    value = not_a_disk_byte;
  for (std::size_t i = 0; i < disk_byte_of_five.size(); ++i) {
    five[disk_byte_of_five[i]] = static_cast<std::uint8_t>(i);
  }
  return five;
}
constexpr std::array<std::uint8_t, 256> five_of_disk_byte =
    make_five_of_disk_byte();

// The sector's first 255 bytes are 51 groups of five (A B C D E); the
// disk values, in the order they pass the head:
//   0               byte 255's low three bits
//   1 + g           C's low three bits, D's bit 0, E's bit 0
//   52 + g          B's low three bits, D's bit 1, E's bit 1
//   103 + g         A's low three bits, D's bit 2, E's bit 2
//   154 + 51k + 50 - g   the top five bits of the group's byte k
//   409             byte 255's top five bits
constexpr std::size_t groups = 51;
constexpr std::size_t low_bits_first = 1;
constexpr std::size_t high_bits_first = 1 + 3 * groups;
constexpr std::size_t value_count = high_bits_first + 5 * groups + 1;
static_assert(value_count == 410);
static_assert(value_count + 1 == data_field_nibbles_53);
constexpr std::size_t last_byte = 5 * groups;
static_assert(last_byte == 255);

// Where the low three bits of the group's bytes A, B and C go, and which
// bit of D and E rides with them.
constexpr std::array<std::size_t, 3> low_row_of_byte{2, 1, 0};

using Values = std::array<std::uint8_t, value_count>;

void spread(ConstSectorSpan data, Values& values) {
  values[0] = data[last_byte] & 0x07;
  values[value_count - 1] = static_cast<std::uint8_t>(data[last_byte] >> 3);
  for (std::size_t g = 0; g < groups; ++g) {
    const std::uint8_t* group = data.data() + 5 * g;
    const std::uint8_t d = group[3];
    const std::uint8_t e = group[4];
    for (std::size_t k = 0; k < 3; ++k) {
      const std::size_t row = low_row_of_byte[k];
      values[low_bits_first + row * groups + g] = static_cast<std::uint8_t>(
          (group[k] & 0x07) << 2 | ((d >> row) & 1) << 1 | ((e >> row) & 1));
    }
    for (std::size_t k = 0; k < 5; ++k) {
      values[high_bits_first + k * groups + (groups - 1 - g)] =
          static_cast<std::uint8_t>(group[k] >> 3);
    }
  }
}

void gather(const Values& values, SectorSpan out) {
  out[last_byte] = static_cast<std::uint8_t>(values[value_count - 1] << 3 |
                                             (values[0] & 0x07));
  for (std::size_t g = 0; g < groups; ++g) {
    std::uint8_t* group = out.data() + 5 * g;
    for (std::size_t k = 0; k < 5; ++k) {
      group[k] = static_cast<std::uint8_t>(
          values[high_bits_first + k * groups + (groups - 1 - g)] << 3);
    }
    for (std::size_t k = 0; k < 3; ++k) {
      const std::size_t row = low_row_of_byte[k];
      const std::uint8_t v = values[low_bits_first + row * groups + g];
      group[k] = static_cast<std::uint8_t>(group[k] | v >> 2);
      group[3] = static_cast<std::uint8_t>(group[3] | ((v >> 1) & 1) << row);
      group[4] = static_cast<std::uint8_t>(group[4] | (v & 1) << row);
    }
  }
}

}  // namespace

bool is_data_disk_byte_53(std::uint8_t nibble) {
  return five_of_disk_byte[nibble] != not_a_disk_byte;
}

void encode_data_field_53(ConstSectorSpan data,
                          std::span<std::uint8_t, data_field_nibbles_53> out) {
  Values values{};
  spread(data, values);
  // Each value goes to the disk exclusive-ored with the one before it; the
  // last value itself follows as the checksum.
  std::uint8_t previous = 0;
  for (std::size_t i = 0; i < value_count; ++i) {
    out[i] = disk_byte_of_five[values[i] ^ previous];
    previous = values[i];
  }
  out[value_count] = disk_byte_of_five[previous];
}

bool decode_data_field_53(
    std::span<const std::uint8_t, data_field_nibbles_53> in, SectorSpan out) {
  Values values{};
  std::uint8_t previous = 0;
  for (std::size_t i = 0; i < value_count; ++i) {
    const std::uint8_t five = five_of_disk_byte[in[i]];
    if (five == not_a_disk_byte) return false;
    values[i] = static_cast<std::uint8_t>(five ^ previous);
    previous = values[i];
  }
  if (five_of_disk_byte[in[value_count]] != previous) return false;
  gather(values, out);
  return true;
}

}  // namespace dfy
