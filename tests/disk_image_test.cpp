// The open image over each image format, in this process: what its stream
// view and sector access read, where ftell says it is, and the file behind
// it.
#include "image/disk_image.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "support/test_image.h"

namespace dfy::test {
namespace {

TEST(DiskImageTest, EveryFormatReadsAsItsDosOrderBytes) {
  TestImage image;
  std::mt19937 random(5);
  for (int t = 0; t < 35; ++t) {
    if (t == 17) continue;  // the VTOC and catalog stay
    for (int s = 0; s < 16; ++s) {
      for (auto& byte : image.sector(t, s))
        byte = static_cast<std::uint8_t>(random());
    }
  }
  const auto dir = std::filesystem::temp_directory_path() /
                   ("dfy-disk-image-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  for (const FormatRow* format : all_image_formats) {
    SCOPED_TRACE(format_name(format));
    const auto path = dir / (std::string("x") + format_extension(format));
    image.save(path, format);
    std::FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    std::FILE* stream = file;
    ASSERT_EQ(open_image_format(stream, path.c_str(), false),
              ImageOpening::opened);
    EXPECT_STREQ(format_name(&image_format()), format_name(format));
    // Every format, DOS order included, is read through the stream view,
    // which owns the file.
    EXPECT_NE(stream, file);
    struct stat by_name {};
    struct stat by_number {};
    ASSERT_EQ(stat(path.c_str(), &by_name), 0);
    ASSERT_EQ(fstat(image_file_number(stream), &by_number), 0);
    EXPECT_EQ(by_name.st_ino, by_number.st_ino);

    Bytes read(image_size + 1);
    ASSERT_EQ(std::fseek(stream, 0, SEEK_SET), 0);
    EXPECT_EQ(std::fread(read.data(), 1, read.size(), stream), image_size);
    read.resize(image_size);
    EXPECT_EQ(read, image.bytes);
    // A byte read moves the position by one, as on a file.
    ASSERT_EQ(std::fseek(stream, 4660, SEEK_SET), 0);
    EXPECT_EQ(std::fgetc(stream), image.bytes[4660]);
    EXPECT_EQ(std::fgetc(stream), image.bytes[4661]);
    EXPECT_EQ(std::ftell(stream), 4662);
    for (std::uint16_t t = 0; t < 35; ++t) {
      for (std::uint16_t s = 0; s < 16; ++s) {
        EXPECT_TRUE(sector_readable(t, s));
        // Sector access sees the same bytes, served from memory.
        const ConstSectorSpan bytes = image_sector(t, s);
        EXPECT_TRUE(
            std::equal(bytes.begin(), bytes.end(), image.sector(t, s).begin()))
            << t << "/" << s;
      }
    }
    EXPECT_EQ(std::fclose(stream), 0);
    // Closing forgets the image.
    EXPECT_STREQ(format_name(&image_format()), "dsk");
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace dfy::test
