#include "image/gcr.h"

#include <cstddef>

namespace dfy {
namespace {

// The 64 disk bytes that carry six bits each: every byte with its top bit
// set, no two adjacent zero bits and at least one pair of adjacent ones
// (besides the top two bits), in ascending order.
constexpr std::array<std::uint8_t, 64> disk_byte_of_six{
    0x96, 0x97, 0x9A, 0x9B, 0x9D, 0x9E, 0x9F, 0xA6, 0xA7, 0xAB, 0xAC,
    0xAD, 0xAE, 0xAF, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB9, 0xBA,
    0xBB, 0xBC, 0xBD, 0xBE, 0xBF, 0xCB, 0xCD, 0xCE, 0xCF, 0xD3, 0xD6,
    0xD7, 0xD9, 0xDA, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF, 0xE5, 0xE6, 0xE7,
    0xE9, 0xEA, 0xEB, 0xEC, 0xED, 0xEE, 0xEF, 0xF2, 0xF3, 0xF4, 0xF5,
    0xF6, 0xF7, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF};

// Marks a byte that is not one of the 64.
constexpr std::uint8_t not_a_disk_byte = 0xFF;

constexpr std::array<std::uint8_t, 256> make_six_of_disk_byte() {
  std::array<std::uint8_t, 256> six{};
  for (auto& value : six)
    value = not_a_disk_byte;
  for (std::size_t i = 0; i < disk_byte_of_six.size(); ++i) {
    six[disk_byte_of_six[i]] = static_cast<std::uint8_t>(i);
  }
  return six;
}
constexpr std::array<std::uint8_t, 256> six_of_disk_byte =
    make_six_of_disk_byte();

// The first 86 six-bit values of a data field hold the low two bits of
// the sector's bytes, three bytes to a value: byte i in bits 0-1, byte
// i + 86 in bits 2-3 and byte i + 172 in bits 4-5, each pair with its two
// bits swapped. The 256 values after them are the bytes' top six bits.
constexpr std::size_t low_bits_values = 86;
constexpr std::size_t six_bit_values = low_bits_values + sector_size;
static_assert(six_bit_values + 1 == data_field_nibbles);

constexpr std::uint8_t swapped_low_bits(std::uint8_t byte) {
  return static_cast<std::uint8_t>(((byte & 0x01) << 1) | ((byte & 0x02) >> 1));
}

}  // namespace

// DOS 3.3 places logical sectors on the track in this order, so that a
// sector read leaves time to process it before the next one passes.
const std::array<std::uint8_t, max_sectors_per_track> logical_of_physical{
    0, 7, 14, 6, 13, 5, 12, 4, 11, 3, 10, 2, 9, 1, 8, 15};
const std::array<std::uint8_t, max_sectors_per_track> physical_of_logical{
    0, 13, 11, 9, 7, 5, 3, 1, 14, 12, 10, 8, 6, 4, 2, 15};

std::array<std::uint8_t, 2> encode_4and4(std::uint8_t value) {
  return {static_cast<std::uint8_t>((value >> 1) | 0xAA),
          static_cast<std::uint8_t>(value | 0xAA)};
}

std::uint8_t decode_4and4(std::uint8_t first, std::uint8_t second) {
  return static_cast<std::uint8_t>(((first << 1) | 0x01) & second);
}

std::array<std::uint8_t, address_field_nibbles> encode_address_field(
    std::uint8_t volume, std::uint8_t track, std::uint8_t sector) {
  const std::uint8_t checksum = volume ^ track ^ sector;
  std::array<std::uint8_t, address_field_nibbles> field{};
  const std::array<std::uint8_t, 4> values{volume, track, sector, checksum};
  for (std::size_t i = 0; i < values.size(); ++i) {
    const auto pair = encode_4and4(values[i]);
    field[2 * i] = pair[0];
    field[2 * i + 1] = pair[1];
  }
  return field;
}

bool decode_address_field(
    std::span<const std::uint8_t, address_field_nibbles> in,
    AddressField& out) {
  out.volume = decode_4and4(in[0], in[1]);
  out.track = decode_4and4(in[2], in[3]);
  out.sector = decode_4and4(in[4], in[5]);
  return decode_4and4(in[6], in[7]) == (out.volume ^ out.track ^ out.sector);
}

bool is_data_disk_byte(std::uint8_t nibble) {
  return six_of_disk_byte[nibble] != not_a_disk_byte;
}

void encode_data_field(ConstSectorSpan data,
                       std::span<std::uint8_t, data_field_nibbles> out) {
  std::array<std::uint8_t, six_bit_values> values{};
  for (std::size_t i = 0; i < sector_size; ++i) {
    values[i % low_bits_values] |= static_cast<std::uint8_t>(
        swapped_low_bits(data[i]) << (2 * (i / low_bits_values)));
    values[low_bits_values + i] = static_cast<std::uint8_t>(data[i] >> 2);
  }
  // Each value goes to the disk exclusive-ored with the one before it; the
  // last value itself follows as the checksum.
  std::uint8_t previous = 0;
  for (std::size_t i = 0; i < six_bit_values; ++i) {
    out[i] = disk_byte_of_six[values[i] ^ previous];
    previous = values[i];
  }
  out[six_bit_values] = disk_byte_of_six[previous];
}

bool decode_data_field(std::span<const std::uint8_t, data_field_nibbles> in,
                       SectorSpan out) {
  std::array<std::uint8_t, six_bit_values> values{};
  std::uint8_t previous = 0;
  for (std::size_t i = 0; i < six_bit_values; ++i) {
    const std::uint8_t six = six_of_disk_byte[in[i]];
    if (six == not_a_disk_byte) return false;
    values[i] = static_cast<std::uint8_t>(six ^ previous);
    previous = values[i];
  }
  if (six_of_disk_byte[in[six_bit_values]] != previous) return false;
  for (std::size_t i = 0; i < sector_size; ++i) {
    const auto low = static_cast<std::uint8_t>(
        (values[i % low_bits_values] >> (2 * (i / low_bits_values))) & 0x03);
    out[i] = static_cast<std::uint8_t>((values[low_bits_values + i] << 2) |
                                       swapped_low_bits(low));
  }
  return true;
}

}  // namespace dfy
