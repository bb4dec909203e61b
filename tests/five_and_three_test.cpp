// The 5-and-3 data field of 13-sector disks, checked against a decoder of
// the tests' own that reads the field as DOS 3.2's RWTS does: a secondary
// buffer of 154 values, written last to first, then a primary buffer of
// 256 values, first to last.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <set>

#include "image/five_and_three.h"

namespace dfy {
namespace {

using Nibbles = std::array<std::uint8_t, data_field_nibbles_53>;

constexpr std::array<std::uint8_t, 32> translate{
    0xAB, 0xAD, 0xAE, 0xAF, 0xB5, 0xB6, 0xB7, 0xBA, 0xBB, 0xBD, 0xBE,
    0xBF, 0xD6, 0xD7, 0xDA, 0xDB, 0xDD, 0xDE, 0xDF, 0xEA, 0xEB, 0xED,
    0xEE, 0xEF, 0xF5, 0xF6, 0xF7, 0xFA, 0xFB, 0xFD, 0xFE, 0xFF};

int value_of(std::uint8_t nibble) {
  const auto at = std::find(translate.begin(), translate.end(), nibble);
  return at == translate.end() ? -1 : static_cast<int>(at - translate.begin());
}

// The tests' own decoder. The running exclusive or of the translated
// nibbles gives the values; S[153] down to S[0] come first, then P[0] to
// P[255]. For X = 50 - g: P[51k + X] holds the top five bits of byte
// 5g + k; S[X], S[51 + X] and S[102 + X] hold the low three bits of bytes
// 5g, 5g + 1 and 5g + 2, each with bit 2, 1 or 0 of bytes 5g + 3 and
// 5g + 4 below them. P[255] and S[153] are byte 255's.
bool reference_decode(const Nibbles& nibbles, SectorBuffer& out) {
  std::array<std::uint8_t, 256> primary{};
  std::array<std::uint8_t, 154> secondary{};
  int running = 0;
  for (std::size_t i = 0; i < nibbles.size(); ++i) {
    const int v = value_of(nibbles[i]);
    if (v < 0) return false;
    running ^= v;
    if (i < 154) {
      secondary[153 - i] = static_cast<std::uint8_t>(running);
    } else if (i < 410) {
      primary[i - 154] = static_cast<std::uint8_t>(running);
    }
  }
  if (running != 0) return false;
  for (int x = 0; x < 51; ++x) {
    const int g = 50 - x;
    const std::uint8_t a = secondary[x];
    const std::uint8_t b = secondary[51 + x];
    const std::uint8_t c = secondary[102 + x];
    out[5 * g] = static_cast<std::uint8_t>(primary[x] << 3 | a >> 2);
    out[5 * g + 1] = static_cast<std::uint8_t>(primary[51 + x] << 3 | b >> 2);
    out[5 * g + 2] = static_cast<std::uint8_t>(primary[102 + x] << 3 | c >> 2);
    out[5 * g + 3] =
        static_cast<std::uint8_t>(primary[153 + x] << 3 | ((a >> 1) & 1) << 2 |
                                  ((b >> 1) & 1) << 1 | ((c >> 1) & 1));
    out[5 * g + 4] = static_cast<std::uint8_t>(
        primary[204 + x] << 3 | (a & 1) << 2 | (b & 1) << 1 | (c & 1));
  }
  out[255] =
      static_cast<std::uint8_t>(primary[255] << 3 | (secondary[153] & 7));
  return true;
}

Nibbles encoded(const SectorBuffer& sector) {
  Nibbles nibbles{};
  encode_data_field_53(sector, nibbles);
  return nibbles;
}

// Encodes, checks the nibbles, and decodes with both decoders.
void expect_round_trip(const SectorBuffer& sector, const char* what,
                       std::size_t at) {
  const Nibbles nibbles = encoded(sector);
  int all = 0;
  for (const std::uint8_t nibble : nibbles) {
    ASSERT_TRUE(is_data_disk_byte_53(nibble)) << what << " " << at;
    all ^= value_of(nibble);
  }
  EXPECT_EQ(all, 0) << what << " " << at;
  SectorBuffer theirs{};
  ASSERT_TRUE(reference_decode(nibbles, theirs)) << what << " " << at;
  ASSERT_EQ(theirs, sector) << what << " " << at;
  SectorBuffer ours{};
  ASSERT_TRUE(decode_data_field_53(nibbles, ours)) << what << " " << at;
  ASSERT_EQ(ours, sector) << what << " " << at;
}

TEST(FiveAndThreeTest, EveryByteValueAtEveryPositionRoundTrips) {
  // Each byte value in each of the 256 places (every group position A-E
  // of every group, and byte 255), over a background of zeros and over one
  // of random bytes, so that a bit landing in a neighbour's place shows.
  std::mt19937 random(32);
  SectorBuffer background{};
  for (auto& byte : background)
    byte = static_cast<std::uint8_t>(random());
  for (std::size_t at = 0; at < sector_size; ++at) {
    for (unsigned v = 0; v < 256; ++v) {
      SectorBuffer alone{};
      alone[at] = static_cast<std::uint8_t>(v);
      expect_round_trip(alone, "alone", at);
      SectorBuffer among = background;
      among[at] = static_cast<std::uint8_t>(v);
      expect_round_trip(among, "among", at);
    }
  }
}

TEST(FiveAndThreeTest, RandomAndEdgeSectorsRoundTrip) {
  std::mt19937 random(3);
  for (int n = 0; n < 300; ++n) {
    SectorBuffer s{};
    for (auto& byte : s)
      byte = static_cast<std::uint8_t>(random());
    expect_round_trip(s, "random", static_cast<std::size_t>(n));
  }
  for (const std::uint8_t fill : {0x00, 0xFF, 0x07, 0xF8, 0xAA, 0x55}) {
    SectorBuffer s{};
    s.fill(fill);
    expect_round_trip(s, "fill", fill);
  }
}

TEST(FiveAndThreeTest, KnownFields) {
  // Zeros: every value and difference is 0, every nibble AB.
  const Nibbles zeros = encoded(SectorBuffer{});
  EXPECT_TRUE(std::all_of(zeros.begin(), zeros.end(),
                          [](std::uint8_t n) { return n == 0xAB; }));
  // Byte 255 = 0xFF: value 0 is 7 (BA), values 1-408 are 0 (the first of
  // them, 0 ^ 7, is BA again), value 409 is 31 (FF) and the checksum 31.
  SectorBuffer last{};
  last[255] = 0xFF;
  const Nibbles field = encoded(last);
  EXPECT_EQ(field[0], 0xBA);
  EXPECT_EQ(field[1], 0xBA);
  EXPECT_EQ(field[2], 0xAB);
  EXPECT_EQ(field[408], 0xAB);
  EXPECT_EQ(field[409], 0xFF);
  EXPECT_EQ(field[410], 0xFF);
  // Byte 0 (group 0's A) = 0x09: its top bits (1) are value 154 + 50, its
  // low bits (1) value 103 as 1 << 2.
  SectorBuffer first{};
  first[0] = 0x09;
  const Nibbles a = encoded(first);
  EXPECT_EQ(a[103], translate[4]);
  EXPECT_EQ(a[104], translate[4]);
  EXPECT_EQ(a[204], translate[1]);
  EXPECT_EQ(a[205], translate[1]);
  EXPECT_EQ(a[410], translate[0]);
}

TEST(FiveAndThreeTest, TheThirtyTwoDiskBytes) {
  // Top bit set, no two adjacent zero bits, from AB up, D5 left out.
  std::set<std::uint8_t> valid;
  for (unsigned b = 0xAB; b < 0x100; ++b) {
    bool adjacent_zeros = false;
    for (int bit = 0; bit < 7; ++bit) {
      if (((b >> bit) & 3) == 0) adjacent_zeros = true;
    }
    if (!adjacent_zeros && b != 0xD5)
      valid.insert(static_cast<std::uint8_t>(b));
  }
  ASSERT_EQ(valid.size(), 32u);
  EXPECT_TRUE(std::equal(valid.begin(), valid.end(), translate.begin()));
  for (unsigned b = 0; b < 256; ++b) {
    EXPECT_EQ(is_data_disk_byte_53(static_cast<std::uint8_t>(b)),
              valid.count(static_cast<std::uint8_t>(b)) == 1)
        << b;
  }
}

TEST(FiveAndThreeTest, AChangedNibbleFails) {
  SectorBuffer sector{};
  std::mt19937 random(5);
  for (auto& byte : sector)
    byte = static_cast<std::uint8_t>(random());
  const Nibbles good = encoded(sector);
  for (std::size_t i = 0; i < good.size(); ++i) {
    // Another of the 32: the exclusive-or chain always notices.
    Nibbles bad = good;
    bad[i] = bad[i] == 0xFF ? 0xFE : 0xFF;
    SectorBuffer out{};
    EXPECT_FALSE(decode_data_field_53(bad, out)) << i;
    // A byte outside the 32 (AA, D5, or one with two adjacent zero bits).
    for (const std::uint8_t outside : {0xAA, 0xD5, 0x96, 0xE7}) {
      Nibbles wrong = good;
      wrong[i] = outside;
      EXPECT_FALSE(decode_data_field_53(wrong, out)) << i;
    }
  }
}

TEST(FiveAndThreeTest, InterleaveStepsBackThreeRoundTheTrack) {
  std::set<std::uint8_t> seen(sector_of_place_13.begin(),
                              sector_of_place_13.end());
  EXPECT_EQ(seen.size(), 13u);
  for (std::size_t p = 0; p < 13; ++p) {
    EXPECT_EQ(sector_of_place_13[p], (10 * p) % 13) << p;
    EXPECT_EQ((sector_of_place_13[p] + 13 - 3) % 13,
              sector_of_place_13[(p + 1) % 13])
        << p;
  }
}

}  // namespace
}  // namespace dfy
