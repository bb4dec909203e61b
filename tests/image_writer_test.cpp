// The image writer: every format decodes back to the disk it was made
// from, and the headers, track maps and sizes are as the formats define.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "image/gcr.h"
#include "image/image_writer.h"
#include "image/nibble_track.h"
#include "support/dfy_test.h"

namespace dfy::test {
namespace {

std::uint32_t u32(const Bytes& file, std::size_t at) {
  return static_cast<std::uint32_t>(file[at] | (file[at + 1] << 8) |
                                    (file[at + 2] << 16)) |
         (static_cast<std::uint32_t>(file[at + 3]) << 24);
}
std::uint16_t u16(const Bytes& file, std::size_t at) {
  return static_cast<std::uint16_t>(file[at] | (file[at + 1] << 8));
}

// A disk whose every byte is random: nothing can land in the wrong place
// unnoticed.
TestImage random_disk(unsigned seed) {
  TestImage image;
  std::mt19937 random(seed);
  for (auto& byte : image.bytes)
    byte = static_cast<std::uint8_t>(random());
  return image;
}

Bytes encoded(const TestImage& image, const FormatRow* format,
              std::uint8_t volume = 254) {
  const auto bytes =
      encode_image(DiskData(image.bytes.data(), image_size), *format, volume);
  return Bytes(bytes.begin(), bytes.end());
}

TEST(ImageWriterTest, EveryFormatDecodesToTheSameDisk) {
  TestImage files;
  files.add_file("HELLO", 0x00, dos_text("10 PRINT\n"));
  files.add_file("DATA", 0x04, Bytes(3000, 0x5A));
  for (const TestImage& image : {TestImage(), files, random_disk(1)}) {
    for (const FormatRow* format : all_image_formats) {
      SCOPED_TRACE(format_name(format));
      const Bytes file = encoded(image, format);
      EXPECT_EQ(
          image_format_of(file, std::string("x") + format_extension(format)),
          format);
      EXPECT_EQ(decode_image(file, format), image.bytes);
    }
  }
}

TEST(ImageWriterTest, FileSizes) {
  const TestImage image;
  for (const auto& [format, size] :
       std::vector<std::pair<const FormatRow*, std::size_t>>{
           {&dos_order_row, 143360},
           {&prodos_order_row, 143360},
           {&two_img_dos_row, 143424},
           {&two_img_prodos_row, 143424},
           {&nib_row, 232960},
           {&woz1_row, 256 + 35 * 6656},
           {&woz2_row, 1536 + 35 * 13 * 512}}) {
    EXPECT_EQ(encoded(image, format).size(), size) << format_name(format);
  }
}

TEST(ImageWriterTest, ProdosOrderPlacesEachLogicalSector) {
  // Every sector filled with its own logical number and track.
  TestImage image;
  for (int t = 0; t < 35; ++t) {
    for (int s = 0; s < 16; ++s) {
      auto sector = image.sector(t, s);
      std::fill(sector.begin(), sector.end(), static_cast<std::uint8_t>(s));
      sector[0] = static_cast<std::uint8_t>(t);
    }
  }
  const int position[16] = {0, 14, 13, 12, 11, 10, 9, 8,
                            7, 6,  5,  4,  3,  2,  1, 15};
  const Bytes file = encoded(image, &prodos_order_row);
  const Bytes two_img = encoded(image, &two_img_prodos_row);
  for (int t = 0; t < 35; ++t) {
    for (int s = 0; s < 16; ++s) {
      const std::size_t at =
          static_cast<std::size_t>(t * 16 + position[s]) * 256;
      EXPECT_EQ(file[at], t);
      EXPECT_EQ(file[at + 1], s) << t << "/" << s;
      EXPECT_EQ(two_img[64 + at + 255], s) << t << "/" << s;
    }
  }
  // DOS order stays the disk's own bytes.
  EXPECT_EQ(encoded(image, &dos_order_row), image.bytes);
  const Bytes two_img_dos = encoded(image, &two_img_dos_row);
  EXPECT_EQ(Bytes(two_img_dos.begin() + 64, two_img_dos.end()), image.bytes);
}

TEST(ImageWriterTest, TwoImgHeader) {
  const TestImage image;
  // A WOZ file made first leaves nothing behind in the header.
  encoded(random_disk(6), &woz2_row);
  for (const auto& [format, order, blocks] :
       std::vector<std::tuple<const FormatRow*, std::uint32_t, std::uint32_t>>{
           {&two_img_dos_row, 0, 0}, {&two_img_prodos_row, 1, 280}}) {
    SCOPED_TRACE(format_name(format));
    const Bytes file = encoded(image, format, 7);
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 8), bytes_of("2IMGDFRY"));
    EXPECT_EQ(u16(file, 8), 64);           // header size
    EXPECT_EQ(u16(file, 10), 1);           // version
    EXPECT_EQ(u32(file, 12), order);       // image format
    EXPECT_EQ(u32(file, 16), 0x100u | 7);  // volume 7, and its flag
    EXPECT_EQ(u32(file, 20), blocks);
    EXPECT_EQ(u32(file, 24), 64u);      // data offset
    EXPECT_EQ(u32(file, 28), 143360u);  // data length
    // No comment, no creator data, reserved bytes zero.
    EXPECT_EQ(Bytes(file.begin() + 32, file.begin() + 64), Bytes(32, 0));
  }
}

// The nibbles of a NIB track: sync gaps, then address and data fields of
// physical sectors 0 to 15 naming the volume and track.
TEST(ImageWriterTest, NibTracksCarryStandardFields) {
  const TestImage image = random_disk(2);
  const Bytes file = encoded(image, &nib_row, 9);
  ASSERT_EQ(file.size(), 232960u);
  for (int t = 0; t < 35; ++t) {
    const auto track = file.begin() + t * 6656;
    // The track starts with sync nibbles and ends with them.
    EXPECT_EQ(Bytes(track, track + 64), Bytes(64, 0xFF)) << t;
    EXPECT_EQ(track[6655], 0xFF);
    std::size_t at = 64;
    for (int p = 0; p < 16; ++p) {
      SCOPED_TRACE(std::to_string(t) + "/" + std::to_string(p));
      EXPECT_EQ(Bytes(track + static_cast<std::ptrdiff_t>(at),
                      track + static_cast<std::ptrdiff_t>(at + 3)),
                (Bytes{0xD5, 0xAA, 0x96}));
      std::array<std::uint8_t, 8> field{};
      std::copy(track + static_cast<std::ptrdiff_t>(at + 3),
                track + static_cast<std::ptrdiff_t>(at + 11), field.begin());
      AddressField address{};
      EXPECT_TRUE(decode_address_field(field, address));
      EXPECT_EQ(address.volume, 9);
      EXPECT_EQ(address.track, t);
      EXPECT_EQ(address.sector, p);
      at += 11;
      EXPECT_EQ(Bytes(track + static_cast<std::ptrdiff_t>(at),
                      track + static_cast<std::ptrdiff_t>(at + 9)),
                (Bytes{0xDE, 0xAA, 0xEB, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
      at += 9;
      EXPECT_EQ(Bytes(track + static_cast<std::ptrdiff_t>(at),
                      track + static_cast<std::ptrdiff_t>(at + 3)),
                (Bytes{0xD5, 0xAA, 0xAD}));
      at += 3;
      std::array<std::uint8_t, 343> data{};
      std::copy(track + static_cast<std::ptrdiff_t>(at),
                track + static_cast<std::ptrdiff_t>(at + 343), data.begin());
      SectorBuffer sector{};
      EXPECT_TRUE(decode_data_field(data, sector));
      const int logical = logical_of_physical[static_cast<std::size_t>(p)];
      EXPECT_EQ(Bytes(sector.begin(), sector.end()),
                sector_of(image.bytes, t, logical));
      at += 343;
      EXPECT_EQ(Bytes(track + static_cast<std::ptrdiff_t>(at),
                      track + static_cast<std::ptrdiff_t>(at + 3)),
                (Bytes{0xDE, 0xAA, 0xEB}));
      at += 3 + 19;
      EXPECT_EQ(track[static_cast<std::ptrdiff_t>(at - 1)], 0xFF);
    }
  }
}

TEST(ImageWriterTest, WozHeadersAndChunks) {
  const TestImage image = random_disk(3);
  for (const FormatRow* format : {&woz1_row, &woz2_row}) {
    const bool v2 = format == &woz2_row;
    SCOPED_TRACE(format_name(format));
    const Bytes file = encoded(image, format);
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 8),
              (Bytes{'W', 'O', 'Z', static_cast<std::uint8_t>(v2 ? '2' : '1'),
                     0xFF, 0x0A, 0x0D, 0x0A}));
    EXPECT_EQ(u32(file, 8),
              crc32(std::span<const std::uint8_t>(file).subspan(12)));
    // INFO
    EXPECT_EQ(Bytes(file.begin() + 12, file.begin() + 16), bytes_of("INFO"));
    EXPECT_EQ(u32(file, 16), 60u);
    EXPECT_EQ(file[20], v2 ? 2 : 1);  // INFO version
    EXPECT_EQ(file[21], 1);           // 5.25-inch disk
    EXPECT_EQ(file[22], 0);           // not write protected
    EXPECT_EQ(Bytes(file.begin() + 25, file.begin() + 57),
              bytes_of("dosferry                        "));
    if (v2) {
      EXPECT_EQ(file[57], 1);        // one side
      EXPECT_EQ(file[59], 32);       // 4 microsecond bits
      EXPECT_EQ(u16(file, 64), 13);  // largest track in blocks
    }
    // TMAP: track t at quarter tracks 4t - 1 to 4t + 1.
    EXPECT_EQ(Bytes(file.begin() + 80, file.begin() + 84), bytes_of("TMAP"));
    EXPECT_EQ(u32(file, 84), 160u);
    for (int q = 0; q < 160; ++q) {
      const int t = (q + 1) / 4;
      const int expected = q % 4 != 2 && t < 35 ? t : 0xFF;
      EXPECT_EQ(file[88 + static_cast<std::size_t>(q)], expected) << q;
    }
    EXPECT_EQ(Bytes(file.begin() + 248, file.begin() + 252), bytes_of("TRKS"));
    EXPECT_EQ(u32(file, 252), file.size() - 256);
    for (std::size_t t = 0; t < 35; ++t) {
      std::size_t bits_at = 0;
      if (v2) {
        const std::size_t entry = 256 + 8 * t;
        EXPECT_EQ(u16(file, entry), 3 + 13 * t);
        EXPECT_EQ(u16(file, entry + 2), 13);
        EXPECT_EQ(u32(file, entry + 4), track_bit_count);
        bits_at = (3 + 13 * t) * 512;
      } else {
        const std::size_t record = 256 + 6656 * t;
        EXPECT_EQ(u16(file, record + 6646), (track_bit_count + 7) / 8);
        EXPECT_EQ(u16(file, record + 6648), track_bit_count);
        EXPECT_EQ(u16(file, record + 6650), 0xFFFF);  // no splice point
        bits_at = record;
      }
      // The first gap: sync nibbles of ten bits, FF and two zero bits.
      EXPECT_EQ(Bytes(file.begin() + static_cast<std::ptrdiff_t>(bits_at),
                      file.begin() + static_cast<std::ptrdiff_t>(bits_at + 5)),
                (Bytes{0xFF, 0x3F, 0xCF, 0xF3, 0xFC}))
          << t;
    }
    if (v2) {
      // TRK entries past the last track are empty.
      EXPECT_EQ(Bytes(file.begin() + 256 + 35 * 8, file.begin() + 1536),
                Bytes(1536 - 256 - 35 * 8, 0));
    }
  }
  // 51,104 bits: 5,808 field nibbles and 464 sync nibbles.
  EXPECT_EQ(track_bit_count, 5808u * 8 + 464u * 10);
}

TEST(ImageWriterTest, NibbleBitsWrapAndLeaveTheRestAlone) {
  // A stream of 20 bits in three bytes, all ones: D5 and two zero bits
  // from bit 16 on take bits 16-19 and wrap to bits 0-5.
  Bytes stream{0xFF, 0xFF, 0xFF};
  EXPECT_EQ(put_nibble_bits(stream, 20, 16, 0xD5, 2), 6u);
  EXPECT_EQ(stream, (Bytes{0x53, 0xFF, 0xDF}));
  EXPECT_EQ(put_nibble_bits(stream, 20, 6, 0x00), 14u);
  EXPECT_EQ(stream, (Bytes{0x50, 0x03, 0xDF}));
}

TEST(ImageWriterTest, AFlippedDataBitMakesTheSectorUnreadable) {
  const TestImage image = random_disk(4);
  for (const FormatRow* format : {&nib_row, &woz1_row, &woz2_row}) {
    SCOPED_TRACE(format_name(format));
    Bytes file = encoded(image, format);
    const std::size_t at = data_field_position(file, format, 17, 3);
    flip_bit(file, format, at + (format == &nib_row ? 100 : 800));
    if (format != &nib_row) {
      EXPECT_EQ(u32(file, 8),
                crc32(std::span<const std::uint8_t>(file).subspan(12)));
    }
    try {
      decode_image(file, format);
      ADD_FAILURE() << "damaged sector decoded";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), "unreadable sector: track 17, sector 3");
    }
    // Flipping it back mends it.
    flip_bit(file, format, at + (format == &nib_row ? 100 : 800));
    EXPECT_EQ(decode_image(file, format), image.bytes);
  }
}

using ImageFileTest = DfyTest;

TEST_F(ImageFileTest, SavedFilesDecodeByTheirNames) {
  const TestImage image = random_disk(5);
  for (const FormatRow* format : all_image_formats) {
    const std::string name =
        std::string("disk-") + format_name(format) + format_extension(format);
    save(image, name, format);
    EXPECT_EQ(file(name), encoded(image, format)) << name;
    EXPECT_EQ(dos_order_of(path(name)), image.bytes) << name;
  }
  // The same ProDOS-order bytes under a name without .po are DOS order.
  save(image, "po-bytes.dsk", &prodos_order_row);
  EXPECT_NE(dos_order_of(path("po-bytes.dsk")), image.bytes);
  save(image, "upper.PO", &prodos_order_row);
  EXPECT_EQ(dos_order_of(path("upper.PO")), image.bytes);
}

}  // namespace
}  // namespace dfy::test
