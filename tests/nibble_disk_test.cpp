// The nibble decoder on tracks built here from the codec's own fields: NIB
// bytes and WOZ bit streams, fields across the track's end, timing slack
// between nibbles, damaged and missing fields, and in-place writes.
#include "image/nibble_disk.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "image/gcr.h"

namespace dfy {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A nibble and the bits it takes on the disk: 8, more for sync nibbles
// and for field nibbles written with slack before them.
struct DiskNibble {
  std::uint8_t value;
  unsigned bits;
};

Bytes random_disk(unsigned seed) {
  Bytes disk(image_size);
  std::mt19937 random(seed);
  for (auto& byte : disk)
    byte = static_cast<std::uint8_t>(random());
  return disk;
}

ConstSectorSpan sector_of(const Bytes& disk, int track, int sector) {
  return ConstSectorSpan(disk.data() + (track * 16 + sector) * 256, 256);
}

// One standard track: sync gaps of 10-bit FF nibbles, and for every
// physical sector its address field and data field. `slack` extra zero
// bits go before every data nibble of physical sector `slack_sector`.
std::vector<DiskNibble> track_layout(const Bytes& disk, int track,
                                     int slack_sector = -1,
                                     unsigned slack = 0) {
  std::vector<DiskNibble> out;
  const auto sync = [&](int n) {
    for (int i = 0; i < n; ++i)
      out.push_back({0xFF, 10});
  };
  const auto field = [&](auto nibbles, unsigned bits) {
    for (const std::uint8_t n : nibbles)
      out.push_back({n, bits});
  };
  sync(40);
  for (int p = 0; p < 16; ++p) {
    field(address_prologue, 8);
    field(encode_address_field(254, static_cast<std::uint8_t>(track),
                               static_cast<std::uint8_t>(p)),
          8);
    field(std::array<std::uint8_t, 3>{0xDE, 0xAA, 0xEB}, 8);
    sync(6);
    field(data_prologue, 8);
    std::array<std::uint8_t, data_field_nibbles> data{};
    encode_data_field(sector_of(disk, track, logical_of_physical[p]), data);
    field(data, p == slack_sector ? 8 + slack : 8);
    field(std::array<std::uint8_t, 3>{0xDE, 0xAA, 0xEB}, 8);
    sync(18);
  }
  return out;
}

// NIB: the nibbles one to a byte, rotated left by `rotate` so that fields
// cross the track's end, sync nibbles filling 6,656 bytes.
Bytes nib_track(const std::vector<DiskNibble>& layout, std::size_t rotate) {
  Bytes bytes;
  for (const DiskNibble& n : layout)
    bytes.push_back(n.value);
  bytes.resize(6656, 0xFF);
  std::rotate(bytes.begin(), bytes.begin() + rotate, bytes.end());
  return bytes;
}

// WOZ: the bits, rotated left by `rotate` bits; returns the bit count.
std::uint32_t woz_track(const std::vector<DiskNibble>& layout,
                        std::size_t rotate, Bytes& out) {
  std::vector<bool> bits;
  for (const DiskNibble& n : layout) {
    for (unsigned z = 8; z < n.bits; ++z)
      bits.push_back(false);
    for (int b = 7; b >= 0; --b)
      bits.push_back(((n.value >> b) & 1) != 0);
  }
  std::rotate(bits.begin(), bits.begin() + rotate, bits.end());
  const std::size_t start = out.size();
  out.resize(start + (bits.size() + 7) / 8, 0);
  for (std::size_t i = 0; i < bits.size(); ++i) {
    if (bits[i])
      out[start + i / 8] |= static_cast<std::uint8_t>(0x80 >> (i % 8));
  }
  return static_cast<std::uint32_t>(bits.size());
}

struct NibbleFile {
  Bytes file;
  NibbleTracks tracks{};
  NibbleCoding coding;
};

NibbleFile nib_file(const Bytes& disk) {
  NibbleFile f{{}, {}, NibbleCoding::bytes};
  for (int t = 0; t < 35; ++t) {
    const Bytes track = nib_track(track_layout(disk, t), 37u * t);
    f.tracks[t] = {static_cast<std::uint32_t>(f.file.size()), 6656};
    f.file.insert(f.file.end(), track.begin(), track.end());
  }
  return f;
}

NibbleFile woz_file(const Bytes& disk, int slack_track = -1,
                    int slack_sector = -1, unsigned slack = 0) {
  NibbleFile f{Bytes(100, 0x55), {}, NibbleCoding::bits};
  for (int t = 0; t < 35; ++t) {
    const auto layout =
        track_layout(disk, t, t == slack_track ? slack_sector : -1, slack);
    const auto offset = static_cast<std::uint32_t>(f.file.size());
    f.tracks[t] = {offset, woz_track(layout, 1013u * t, f.file)};
  }
  return f;
}

Bytes decode(const NibbleFile& f) {
  Bytes disk(image_size, 0xEE);
  open_nibble_disk(
      f.file, f.coding, f.tracks,
      std::span<std::uint8_t, image_size>(disk.data(), image_size));
  for (std::uint16_t t = 0; t < 35; ++t)
    decode_nibble_track(t);
  return disk;
}

int readable_count() {
  int n = 0;
  for (std::uint16_t t = 0; t < 35; ++t) {
    for (std::uint16_t s = 0; s < 16; ++s)
      n += nibble_sector_readable(t, s) ? 1 : 0;
  }
  return n;
}

TEST(NibbleDiskTest, DecodesNibAndWozTracksAcrossTheirEnds) {
  const Bytes disk = random_disk(1);
  for (const NibbleFile& f : {nib_file(disk), woz_file(disk)}) {
    EXPECT_EQ(decode(f), disk);
    EXPECT_EQ(readable_count(), 560);
  }
}

TEST(NibbleDiskTest, WritesADataFieldInPlaceAndReadsItBack) {
  const Bytes disk = random_disk(2);
  SectorBuffer fresh{};
  for (std::size_t i = 0; i < fresh.size(); ++i)
    fresh[i] = static_cast<std::uint8_t>(255 - i);
  // On the NIB, track 5 is rotated by 185 nibbles: the data field of its
  // sector 0 crosses the track's end.
  for (NibbleFile f : {nib_file(disk), woz_file(disk, 9, 4, 2)}) {
    decode(f);
    const Bytes before = f.file;
    for (const auto& [t, s] :
         {std::pair{5, 0}, std::pair{9, 7}, std::pair{0, 0}}) {
      const FileRange range =
          encode_nibble_sector(f.file, static_cast<std::uint16_t>(t),
                               static_cast<std::uint16_t>(s), fresh);
      EXPECT_EQ(range.offset, f.tracks[t].offset);
      EXPECT_EQ(range.length, f.coding == NibbleCoding::bytes
                                  ? 6656u
                                  : (f.tracks[t].length + 7) / 8);
    }
    EXPECT_EQ(f.file.size(), before.size());
    Bytes expected = disk;
    for (const auto& [t, s] :
         {std::pair{5, 0}, std::pair{9, 7}, std::pair{0, 0}}) {
      std::copy(fresh.begin(), fresh.end(),
                expected.begin() + (t * 16 + s) * 256);
    }
    EXPECT_EQ(decode(f), expected);
    EXPECT_EQ(readable_count(), 560);
    // Only the three tracks written changed.
    for (int t = 0; t < 35; ++t) {
      const auto& where = f.tracks[t];
      const std::size_t bytes = f.coding == NibbleCoding::bytes
                                    ? where.length
                                    : (where.length + 7) / 8;
      const bool same = std::equal(before.begin() + where.offset,
                                   before.begin() + where.offset + bytes,
                                   f.file.begin() + where.offset);
      EXPECT_EQ(same, t != 5 && t != 9 && t != 0) << t;
    }
  }
}

TEST(NibbleDiskTest, SlackBitsBetweenNibblesAreReadAndKept) {
  const Bytes disk = random_disk(3);
  // Physical sector 4 of track 9 is logical sector 13.
  NibbleFile f = woz_file(disk, 9, 4, 2);
  EXPECT_EQ(decode(f), disk);
  SectorBuffer fresh{};
  fresh.fill(0x5A);
  encode_nibble_sector(f.file, 9, 13, fresh);
  Bytes expected = disk;
  std::copy(fresh.begin(), fresh.end(), expected.begin() + (9 * 16 + 13) * 256);
  EXPECT_EQ(decode(f), expected);
  // The track is the one a fresh layout of the new contents gives, with
  // the two zero bits before each data nibble where they were.
  NibbleFile again = woz_file(expected, 9, 4, 2);
  const auto& where = f.tracks[9];
  EXPECT_TRUE(std::equal(f.file.begin() + where.offset,
                         f.file.begin() + where.offset + (where.length + 7) / 8,
                         again.file.begin() + where.offset));
}

TEST(NibbleDiskTest, DamagedOrMissingFieldsLeaveOnlyTheirSectorsUnreadable) {
  const Bytes disk = random_disk(4);
  for (NibbleFile f : {nib_file(disk), woz_file(disk)}) {
    decode(f);
    // Where logical sector 6 of track 20 lies: the first byte that another
    // content of the sector changes.
    Bytes other_file = f.file;
    SectorBuffer other{};
    other.fill(0x11);
    encode_nibble_sector(other_file, 20, 6, other);
    std::size_t field = 0;
    while (other_file[field] == f.file[field])
      ++field;
    // One bit flipped inside that data field, and track 30 gone.
    f.file[field + 20] ^= 0x04;
    f.tracks[30].length = 0;
    const Bytes decoded = decode(f);
    EXPECT_EQ(readable_count(), 560 - 1 - 16);
    EXPECT_FALSE(nibble_sector_readable(20, 6));
    for (std::uint16_t s = 0; s < 16; ++s)
      EXPECT_FALSE(nibble_sector_readable(30, s));
    EXPECT_TRUE(std::equal(disk.begin(), disk.begin() + (20 * 16 + 6) * 256,
                           decoded.begin()));
    EXPECT_TRUE(std::equal(disk.begin() + (20 * 16 + 7) * 256,
                           disk.begin() + 30 * 16 * 256,
                           decoded.begin() + (20 * 16 + 7) * 256));
  }
}

}  // namespace
}  // namespace dfy
