// out -p: screen pages as PNG pictures, read back with libpng and compared
// pixel by pixel; the sizes that are refused.
#include <array>
#include <string>
#include <vector>

#include "support/dfy_test.h"
#include "support/png_pixels.h"

namespace dfy::test {
namespace {

using OutPictureTest = DfyTest;

constexpr int width = 280;
constexpr int height = 192;

struct Colour {
  std::uint8_t r, g, b;
  bool operator==(const Colour&) const = default;
};

// The colours by number, as a picture must show them.
constexpr std::array<Colour, 16> colours{{
    {0, 0, 0},
    {227, 30, 96},
    {96, 78, 189},
    {255, 68, 253},
    {0, 163, 96},
    {156, 156, 156},
    {20, 207, 253},
    {208, 195, 255},
    {96, 114, 3},
    {255, 106, 60},
    {156, 156, 156},
    {255, 160, 208},
    {20, 245, 60},
    {208, 221, 141},
    {114, 255, 208},
    {255, 255, 255},
}};
constexpr int black = 0, violet = 3, blue = 6, orange = 9, green = 12,
              white = 15;

// A picture as colour numbers, row by row.
using Pixels = std::vector<int>;

// The PNG read back by libpng as 8-bit RGB, each pixel turned into the
// number of its colour in the table (-1 for a colour not in it).
Pixels colour_numbers(const Bytes& file) {
  const RgbPicture picture = read_png(file);
  EXPECT_EQ(picture.error, "");
  EXPECT_EQ(picture.width, unsigned{width});
  EXPECT_EQ(picture.height, unsigned{height});
  Pixels pixels;
  const std::vector<std::uint8_t>& rgb = picture.rgb;
  for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
    const Colour c{rgb[i], rgb[i + 1], rgb[i + 2]};
    int number = -1;
    for (int n = 0; n < 16; ++n) {
      if (colours[static_cast<std::size_t>(n)] == c) {
        number = n;
        break;
      }
    }
    // The two greys are one colour: 5 stands for both.
    pixels.push_back(number);
  }
  return pixels;
}

// Compares pixel by pixel and names the first pixels that differ.
void expect_pixels(const Pixels& got, const Pixels& want) {
  ASSERT_EQ(got.size(), want.size());
  int shown = 0;
  for (std::size_t i = 0; i < got.size() && shown < 10; ++i) {
    if (got[i] != want[i]) {
      ADD_FAILURE() << "pixel x=" << i % width << " y=" << i / width
                    << ": colour " << got[i] << ", want " << want[i];
      ++shown;
    }
  }
}

// A hi-res page of 8,192 bytes whose lit pixels are few and known.
struct HiresCase {
  Bytes page = Bytes(8192, 0);
  Pixels want = Pixels(width * height, black);

  void set(int y, int x, int colour) {
    want[static_cast<std::size_t>(y * width + x)] = colour;
  }
};

HiresCase known_hires_page() {
  HiresCase c;
  Bytes& p = c.page;
  // Row 0 starts at offset 0; byte b holds pixels 7b to 7b+6.
  p[0] = 0x03;  // pixels 0 and 1 lit: a white pair at the left edge
  c.set(0, 0, white);
  c.set(0, 1, white);
  p[2] = 0x01;  // pixel 14 alone, even column, palette 0: violet
  c.set(0, 14, violet);
  p[3] = 0x01;  // pixel 21, odd, palette 0: green
  c.set(0, 21, green);
  p[4] = 0x81;  // pixel 28, even, palette 1: blue
  c.set(0, 28, blue);
  p[5] = 0x81;  // pixel 35, odd, palette 1: orange
  c.set(0, 35, orange);
  p[6] = 0x05;  // 42 and 44 lit: the gap at 43 takes 42's colour
  for (int x = 42; x <= 44; ++x)
    c.set(0, x, violet);
  p[8] = 0x55;  // 1010101 from pixel 56: a solid violet line to 62
  for (int x = 56; x <= 62; ++x)
    c.set(0, x, violet);
  // 0101010 from 63: pixels 64, 66, 68 lit; 63 lies between 62 and 64,
  // so the line stays violet to 68.
  p[9] = 0x2A;
  for (int x = 63; x <= 68; ++x)
    c.set(0, x, violet);
  p[10] = 0x40;  // pixel 76 ...
  p[11] = 0x81;  // ... and 77 in the next byte, other palette: white
  c.set(0, 76, white);
  c.set(0, 77, white);
  p[14] = 0x40;  // pixel 104, palette 0 ...
  p[15] = 0x82;  // ... and 106, palette 1: the gap takes 104's violet
  c.set(0, 104, violet);
  c.set(0, 105, violet);
  c.set(0, 106, blue);
  p[17] = 0xAA;  // 0101010 from 119, palette 1: a blue line 120 to 124
  for (int x = 120; x <= 124; ++x)
    c.set(0, x, blue);
  p[20] = 0x7F;  // seven lit pixels in a row: white
  for (int x = 140; x <= 146; ++x)
    c.set(0, x, white);
  p[39] = 0x40;  // pixel 279 alone at the right edge, odd: green
  c.set(0, 279, green);
  // The row interleave: pixel 0 of these rows, each at its own offset.
  const std::vector<std::pair<int, std::size_t>> rows{
      {1, 1024},  {7, 7168},   {8, 128},  {9, 1152},   {63, 8064},  {64, 40},
      {65, 1064}, {127, 8104}, {128, 80}, {190, 7120}, {191, 8144},
  };
  for (const auto& [y, offset] : rows) {
    p[offset] = 0x01;
    c.set(y, 0, violet);
  }
  // The 8 bytes after the last row show nowhere.
  for (std::size_t i = 8184; i < 8192; ++i)
    p[i] = 0x7F;
  return c;
}

TEST_F(OutPictureTest, HiresPixelsFollowTheColourRules) {
  const HiresCase c = known_hires_page();
  TestImage image;
  image.add_file("PIC", 0x04, binary_content(0x2000, c.page));
  image.add_file("RAWPIC", 0x08, c.page);  // 32 sectors, as out -r gives
  save(image);
  expect_run(run({"out", "-p", "disk.dsk", "PIC", "pic.png"}), 0, "", "");
  expect_pixels(colour_numbers(file("pic.png")), c.want);
  expect_run(run({"out", "-p", "disk.dsk", "RAWPIC", "raw.png"}), 0, "", "");
  expect_pixels(colour_numbers(file("raw.png")), c.want);
  // Without a destination the picture goes to standard output.
  const Bytes png = file("pic.png");
  expect_run(run({"out", "-p", "disk.dsk", "PIC"}), 0,
             std::string(png.begin(), png.end()), "");
}

// A lo-res page with all 16 colours: text row 0 holds colour c in the
// upper block of column c and 15 - c in the lower one; rows 1, 8 and 23
// test the interleave.
TEST_F(OutPictureTest, LoresBlocksShowAllSixteenColours) {
  Bytes page(1016, 0);
  Pixels want(width * height, black);
  auto block = [&](int column, int block_row, int colour) {
    for (int y = block_row * 4; y < block_row * 4 + 4; ++y) {
      for (int x = column * 7; x < column * 7 + 7; ++x)
        want[static_cast<std::size_t>(y * width + x)] = colour;
    }
  };
  for (int c = 0; c < 16; ++c) {
    page[static_cast<std::size_t>(c)] =
        static_cast<std::uint8_t>(c | (15 - c) << 4);
    block(c, 0, c);
    block(c, 1, 15 - c);
  }
  page[128 + 39] = 0x21;  // text row 1, column 39
  block(39, 2, 1);
  block(39, 3, 2);
  page[40 + 5] = 0xC0;  // text row 8
  block(5, 17, 12);
  page[7 * 128 + 80 + 20] = 0x0F;  // text row 23, the last
  block(20, 46, 15);
  // Grey 10 reads back as the same colour as grey 5.
  for (int& pixel : want) {
    if (pixel == 10) pixel = 5;
  }
  TestImage image;
  image.add_file("LORES", 0x04, binary_content(0x400, page));
  Bytes full = page;
  full.resize(1024, 0xFF);  // the page's last 8 bytes show nowhere
  image.add_file("FULL", 0x04, binary_content(0x400, full));
  save(image);
  for (const char* name : {"LORES", "FULL"}) {
    SCOPED_TRACE(name);
    expect_run(run({"out", "-p", "disk.dsk", name, "lores.png"}), 0, "", "");
    expect_pixels(colour_numbers(file("lores.png")), want);
  }
}

// The sizes of both pages are taken; every other size is refused before
// the destination is touched.
TEST_F(OutPictureTest, OtherSizesAreRefused) {
  struct SizeCase {
    std::uint16_t length;
    int status;
  };
  const std::vector<SizeCase> cases{
      {8184, 0},  {8188, 0},  {8192, 0},  {1016, 0}, {1024, 0},  {8183, 44},
      {8193, 44}, {1015, 44}, {1025, 44}, {0, 44},   {4096, 44},
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE("length " + std::to_string(c.length));
    TestImage image;
    image.add_file("PIC", 0x04, binary_content(0x2000, Bytes(c.length, 0x2A)));
    save(image);
    std::filesystem::remove(path("pic.png"));
    const RunResult r = run({"out", "-p", "disk.dsk", "PIC", "pic.png"});
    if (c.status == 0) {
      expect_run(r, 0, "", "");
      EXPECT_EQ(colour_numbers(file("pic.png")).size(),
                std::size_t{width * height});
    } else {
      expect_run(
          r, 44, "",
          "Not a screen picture: " + std::to_string(c.length) + " bytes.\n");
      EXPECT_FALSE(std::filesystem::exists(path("pic.png")));
    }
  }
  // A binary file's length counts only as far as its sectors hold data;
  // a text file comes as out -r gives it, every list whole; a file with
  // no data has none.
  TestImage image;
  Bytes short_data = binary_content(0x2000, Bytes(700, 1));
  short_data[2] = 0x00;  // the header says 8,192 ...
  short_data[3] = 0x20;  // ... but 3 sectors hold only 764 bytes after it
  image.add_file("SHORT", 0x04, short_data);
  image.add_file("TEXT", 0x00, dos_text("HELLO\n"));
  image.add_entry("EMPTY", 0x04, {0, 0}, 0);
  save(image);
  expect_run(run({"out", "-p", "disk.dsk", "SHORT", "pic.png"}), 44, "",
             "Not a screen picture: 764 bytes.\n");
  expect_run(run({"out", "-p", "disk.dsk", "TEXT", "pic.png"}), 44, "",
             "Not a screen picture: 31232 bytes.\n");
  expect_run(run({"out", "-p", "disk.dsk", "EMPTY", "pic.png"}), 44, "",
             "Not a screen picture: 0 bytes.\n");
  expect_run(run({"out", "-p", "disk.dsk", "NONE", "pic.png"}), 6, "",
             "File not found.\n");
  EXPECT_FALSE(std::filesystem::exists(path("pic.png")));
  const std::string usage = run({"out"}).err;
  expect_run(run({"out", "-p", "-r", "disk.dsk", "SHORT", "pic.png"}), 19, "",
             usage);
  expect_run(run({"out", "-r", "-p", "disk.dsk", "SHORT", "pic.png"}), 19, "",
             usage);
  expect_run(run({"out", "-p", "disk.dsk"}), 19, "", usage);
  expect_run(run({"out", "-p", "disk.dsk", "SHORT", "pic.png", "x"}), 19, "",
             usage);
  // The picture is never written over the image.
  image.add_file("PIC", 0x04, binary_content(0x2000, Bytes(8184, 0)));
  save(image);
  expect_run(run({"out", "-p", "disk.dsk", "PIC", "disk.dsk"}), 31, "",
             "Destination is the disk image.\n");
  EXPECT_EQ(file("disk.dsk"), image.bytes);
  // Nor, through standard output opened onto it, are a picture or records.
  image.add_file("TEXT", 0x00, dos_text("A\n"));
  save(image);
  RunOptions onto;
  onto.stdout_in_place = true;
  onto.stdout_path = path("disk.dsk").string();
  expect_run(run({"out", "-p", "disk.dsk", "PIC"}, onto), 31, "",
             "Destination is the disk image.\n");
  expect_run(run({"out", "-l", "8", "disk.dsk", "TEXT"}, onto), 31, "",
             "Destination is the disk image.\n");
  EXPECT_EQ(file("disk.dsk"), image.bytes);
}

TEST_F(OutPictureTest, WriteFailureIsNotReportedAsSuccess) {
  TestImage image;
  image.add_file("PIC", 0x04, binary_content(0x2000, Bytes(8184, 0x55)));
  save(image);
  expect_run(run({"out", "-p", "disk.dsk", "PIC", "/dev/full"}), 28, "",
             "/dev/full: No space left on device\n");
  RunOptions full_stdout;
  full_stdout.stdout_path = "/dev/full";
  expect_run(run({"out", "-p", "disk.dsk", "PIC"}, full_stdout), 28, "",
             "stdout: No space left on device\n");
}

}  // namespace
}  // namespace dfy::test
