// The disk nibble codec: 4-and-4 address fields, 6-and-2 data fields, the
// DOS 3.3 interleave, and the CRC-32 of WOZ files.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include "image/gcr.h"
#include "support/test_image.h"

namespace dfy {
namespace {

using Nibbles = std::array<std::uint8_t, data_field_nibbles>;

Nibbles encoded(const SectorBuffer& sector) {
  Nibbles nibbles{};
  encode_data_field(sector, nibbles);
  return nibbles;
}

TEST(GcrTest, FourAndFourRoundTripsEveryByte) {
  for (unsigned v = 0; v < 256; ++v) {
    const auto value = static_cast<std::uint8_t>(v);
    const auto pair = encode_4and4(value);
    // Both halves are valid disk bytes: top bit set, alternate bits set.
    EXPECT_EQ(pair[0] & 0xAA, 0xAA) << v;
    EXPECT_EQ(pair[1] & 0xAA, 0xAA) << v;
    EXPECT_EQ(decode_4and4(pair[0], pair[1]), value) << v;
  }
}

TEST(GcrTest, AddressFieldCarriesVolumeTrackSectorAndChecksum) {
  // Volume 254, track 17, sector 0 as DOS writes it.
  const auto field = encode_address_field(254, 17, 0);
  EXPECT_EQ(field, (std::array<std::uint8_t, 8>{0xFF, 0xFE, 0xAA, 0xBB, 0xAA,
                                                0xAA, 0xFF, 0xEF}));
  for (const auto& [v, t, s] : std::vector<std::array<std::uint8_t, 3>>{
           {254, 0, 0}, {1, 34, 15}, {0x55, 0x11, 0x0A}, {255, 255, 255}}) {
    const auto nibbles = encode_address_field(v, t, s);
    AddressField read{};
    ASSERT_TRUE(decode_address_field(nibbles, read));
    EXPECT_EQ(read.volume, v);
    EXPECT_EQ(read.track, t);
    EXPECT_EQ(read.sector, s);
    auto wrong = nibbles;
    wrong[3] = encode_4and4(static_cast<std::uint8_t>(t ^ 1))[1];
    wrong[2] = encode_4and4(static_cast<std::uint8_t>(t ^ 1))[0];
    EXPECT_FALSE(decode_address_field(wrong, read));
  }
}

TEST(GcrTest, DataFieldRoundTripsEdgeAndRandomSectors) {
  std::vector<SectorBuffer> sectors;
  for (const std::uint8_t fill : {0x00, 0xFF, 0x01, 0x02, 0x03, 0xAA, 0x55}) {
    SectorBuffer s{};
    s.fill(fill);
    sectors.push_back(s);
  }
  SectorBuffer counting{};
  for (std::size_t i = 0; i < counting.size(); ++i) {
    counting[i] = static_cast<std::uint8_t>(i);
  }
  sectors.push_back(counting);
  // A single bit set in each position of the sector, in turn: catches a
  // byte's low bits landing at the wrong place of the first 86 values.
  for (std::size_t i = 0; i < sector_size; ++i) {
    for (const std::uint8_t bit : {0x01, 0x02, 0x80}) {
      SectorBuffer s{};
      s[i] = bit;
      sectors.push_back(s);
    }
  }
  std::mt19937 random(13);
  for (int n = 0; n < 200; ++n) {
    SectorBuffer s{};
    for (auto& byte : s)
      byte = static_cast<std::uint8_t>(random());
    sectors.push_back(s);
  }
  for (const auto& sector : sectors) {
    const Nibbles nibbles = encoded(sector);
    for (const std::uint8_t nibble : nibbles) {
      ASSERT_TRUE(is_data_disk_byte(nibble));
    }
    SectorBuffer back{};
    ASSERT_TRUE(decode_data_field(nibbles, back));
    EXPECT_EQ(back, sector);
  }
}

TEST(GcrTest, DataFieldOfZerosIsAllTheLowestDiskByte) {
  // Every value and every difference is zero, so every nibble is 0x96.
  const Nibbles nibbles = encoded(SectorBuffer{});
  EXPECT_TRUE(std::all_of(nibbles.begin(), nibbles.end(),
                          [](std::uint8_t n) { return n == 0x96; }));
  // Byte 0 = 1 puts its swapped low bits (2) in the first value, byte 0's
  // top bits stay zero: values 2, 0, ... give nibbles 9A 9A 96 ... 96, and
  // the checksum (the last value, 0) is 96 again.
  SectorBuffer one{};
  one[0] = 1;
  const Nibbles first = encoded(one);
  EXPECT_EQ(first[0], 0x9A);
  EXPECT_EQ(first[1], 0x9A);
  EXPECT_EQ(first[2], 0x96);
  EXPECT_EQ(first[342], 0x96);
}

TEST(GcrTest, EverySixAndTwoDiskByteDecodes) {
  // The 64 valid disk bytes: top bit set, at most one pair of adjacent
  // zero bits, a pair of adjacent ones below the top bit, and neither of
  // the two bytes the prologues reserve (AA, D5).
  std::set<std::uint8_t> valid;
  for (unsigned b = 0x80; b < 0x100; ++b) {
    int zero_pairs = 0;
    int one_pairs = 0;
    for (int bit = 0; bit < 7; ++bit) {
      const unsigned pair = (b >> bit) & 3;
      if (pair == 0) ++zero_pairs;
      if (pair == 3 && bit < 6) ++one_pairs;
    }
    if (zero_pairs <= 1 && one_pairs >= 1 && b != 0xAA && b != 0xD5) {
      valid.insert(static_cast<std::uint8_t>(b));
    }
  }
  ASSERT_EQ(valid.size(), 64u);
  for (unsigned b = 0; b < 256; ++b) {
    EXPECT_EQ(is_data_disk_byte(static_cast<std::uint8_t>(b)),
              valid.count(static_cast<std::uint8_t>(b)) == 1)
        << b;
  }
  // Each valid byte, as the first nibble (which is the first value itself),
  // with the checksum set to match, decodes; an invalid one fails.
  for (unsigned b = 0; b < 256; ++b) {
    Nibbles nibbles = encoded(SectorBuffer{});
    nibbles[0] = static_cast<std::uint8_t>(b);
    // The first value is the byte's own, and the same nibble again
    // brings the second value back to zero, so the checksum still holds.
    nibbles[1] = static_cast<std::uint8_t>(b);
    SectorBuffer out{};
    EXPECT_EQ(decode_data_field(nibbles, out),
              valid.count(static_cast<std::uint8_t>(b)) == 1)
        << b;
  }
  // The 64 first values give 64 different low-bit patterns over bytes 0,
  // 86 and 172 (two bits each).
  std::set<std::array<std::uint8_t, 3>> patterns;
  for (const std::uint8_t b : valid) {
    Nibbles nibbles = encoded(SectorBuffer{});
    nibbles[0] = b;
    nibbles[1] = b;
    SectorBuffer out{};
    ASSERT_TRUE(decode_data_field(nibbles, out));
    patterns.insert({out[0], out[86], out[172]});
    for (std::size_t i = 0; i < sector_size; ++i) {
      if (i != 0 && i != 86 && i != 172) {
        EXPECT_EQ(out[i], 0) << i;
      }
    }
  }
  EXPECT_EQ(patterns.size(), 64u);
}

TEST(GcrTest, AChangedNibbleFailsTheChecksum) {
  SectorBuffer sector{};
  std::mt19937 random(7);
  for (auto& byte : sector)
    byte = static_cast<std::uint8_t>(random());
  const Nibbles good = encoded(sector);
  for (std::size_t i = 0; i < data_field_nibbles; ++i) {
    // Any other valid disk byte in one place: a single-value change the
    // exclusive-or chain always notices.
    Nibbles bad = good;
    bad[i] = bad[i] == 0xFF ? 0xFE : 0xFF;
    SectorBuffer out{};
    EXPECT_FALSE(decode_data_field(bad, out)) << i;
    // A flipped bit: either not a disk byte any more, or a wrong checksum.
    for (int bit = 0; bit < 8; ++bit) {
      Nibbles flipped = good;
      flipped[i] = static_cast<std::uint8_t>(flipped[i] ^ (1u << bit));
      EXPECT_FALSE(decode_data_field(flipped, out)) << i << " bit " << bit;
    }
  }
}

TEST(GcrTest, InterleaveTablesAreInverses) {
  std::set<std::uint8_t> logicals(logical_of_physical.begin(),
                                  logical_of_physical.end());
  EXPECT_EQ(logicals.size(), 16u);
  for (std::uint8_t p = 0; p < 16; ++p) {
    ASSERT_LT(logical_of_physical[p], 16);
    EXPECT_EQ(physical_of_logical[logical_of_physical[p]], p);
    EXPECT_EQ(logical_of_physical[physical_of_logical[p]], p);
  }
  // DOS 3.3's order starts 0, 7, 14 and keeps sector 15 last.
  EXPECT_EQ(logical_of_physical[0], 0);
  EXPECT_EQ(logical_of_physical[1], 7);
  EXPECT_EQ(logical_of_physical[2], 14);
  EXPECT_EQ(logical_of_physical[15], 15);
}

// The CRC the test support checks WOZ files with (zlib's, as the program
// itself uses) is the standard CRC-32.
TEST(Crc32Test, MatchesTheStandardCheckValue) {
  using test::crc32;
  const std::string text = "123456789";
  const std::span<const std::uint8_t> bytes(
      reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  EXPECT_EQ(crc32(bytes), 0xCBF43926u);
  EXPECT_EQ(crc32({}), 0u);
  // Continuing over the second half equals one pass over the whole.
  EXPECT_EQ(crc32(bytes.subspan(4), crc32(bytes.first(4))), 0xCBF43926u);
  const std::array<std::uint8_t, 1> zero{0};
  EXPECT_EQ(crc32(zero), 0xD202EF8Du);
}

}  // namespace
}  // namespace dfy
