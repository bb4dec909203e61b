// check on disks that dfy itself makes: from a new disk of dfy-mkdisk or
// the image builder, a fixed pseudo-random sequence of `in` and `del`
// runs (sound, failing and refused ones alike), each followed by check,
// which must find nothing and leave the image as it was.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "support/dfy_test.h"

namespace dfy::test {
namespace {

// Draws from a fixed generator by plain modulo, so the sequence is the
// same with every standard library.
class Draw {
 public:
  explicit Draw(std::uint32_t seed) : engine_(seed) {}
  std::uint32_t below(std::uint32_t n) { return engine_() % n; }
  bool one_in(std::uint32_t n) { return below(n) == 0; }

 private:
  std::mt19937 engine_;
};

// Names drawn for in and del alike: enough that most imports find their
// name free, few enough that deletes mostly find a file.
const std::vector<std::string> names{
    "ALPHA", "BETA",  "GAMMA", "DELTA", "MY FILE", "EPSILON", "ZETA",
    "ETA",   "THETA", "IOTA",  "KAPPA", "LAMBDA",  "MU",      "NU",
    "XI",    "PI",    "RHO",   "SIGMA", "TAU",     "UPSILON", "PHI",
    "CHI",   "PSI",   "OMEGA", "A.B",   "Z 9"};

// Bytes for a file of about this many sectors; now and then a large one,
// which may not fit on the disk any more.
std::size_t draw_size(Draw& draw) {
  if (draw.one_in(12)) return 100 * 256 + draw.below(150 * 256);
  return draw.below(12 * 256);
}

Bytes random_bytes(Draw& draw, std::size_t n) {
  Bytes out(n);
  for (std::uint8_t& b : out)
    b = static_cast<std::uint8_t>(draw.below(256));
  return out;
}

Bytes host_text(Draw& draw, std::size_t n) {
  Bytes out(n);
  for (std::uint8_t& b : out) {
    b = draw.one_in(30) ? '\n'
                        : static_cast<std::uint8_t>(' ' + draw.below(95));
  }
  return out;
}

// Raw text cut into 256-byte blocks: some whole blocks of zeros, which
// become holes.
Bytes raw_text(Draw& draw, std::size_t n) {
  Bytes out = random_bytes(draw, n);
  for (std::size_t block = 0; block * 256 < n; ++block) {
    if (!draw.one_in(3)) continue;
    for (std::size_t i = block * 256; i < n && i < block * 256 + 256; ++i)
      out[i] = 0;
  }
  return out;
}

// A raw file whose header holds its true length after the header.
Bytes with_length_header(Draw& draw, std::size_t n, bool with_address) {
  const std::size_t header = with_address ? 4 : 2;
  Bytes out = random_bytes(draw, std::max(n, header));
  const std::size_t length = out.size() - header;
  out[header - 2] = static_cast<std::uint8_t>(length & 0xFF);
  out[header - 1] = static_cast<std::uint8_t>(length >> 8);
  return out;
}

// One in or del run; returns its arguments after writing its source.
std::vector<std::string> draw_run(
    Draw& draw, const std::function<void(const Bytes&)>& put) {
  const std::string name = names[draw.below(names.size())];
  if (draw.below(20) < 7) return {"del", "disk.dsk", name};
  const std::size_t n = draw_size(draw);
  switch (draw.below(6)) {
    case 0:
      put(host_text(draw, n));
      return {"in", "t", "disk.dsk", name, "source"};
    case 1:
      put(random_bytes(draw, std::min<std::size_t>(n, 65535)));
      return {"in", "b.300", "disk.dsk", name, "source"};
    case 2:
      put(raw_text(draw, n));
      return {"in", "-r", "t", "disk.dsk", name, "source"};
    case 3: {
      const char* types[] = {"s", "r", "x", "y"};
      put(random_bytes(draw, n));
      return {"in", "-r", types[draw.below(4)], "disk.dsk", name, "source"};
    }
    case 4:
      put(with_length_header(draw, std::min<std::size_t>(n, 65535), true));
      return {"in", "-r", "b", "disk.dsk", name, "source"};
    default:
      put(with_length_header(draw, std::min<std::size_t>(n, 65535), false));
      return {"in",       "-r", draw.one_in(2) ? "a" : "i",
              "disk.dsk", name, "source"};
  }
}

class StartingDisk : public DfyTest,
                     public ::testing::WithParamInterface<int> {};

TEST_P(StartingDisk, InAndDelLeaveNothingForCheckToFind) {
  const int start = GetParam();
  if (start == 0) {
    ASSERT_EQ(run_mkdisk({"disk.dsk"}).status, 0);
  } else if (start == 1) {
    ASSERT_EQ(run_mkdisk({"disk.dsk", "17"}).status, 0);
  } else {
    TestImage image;
    image.add_file("ALPHA", 0x00, dos_text("FIRST\n"));
    image.add_file("BETA", 0x04, binary_content(0x800, Bytes(600, 9)));
    image.add_file("GAMMA", 0x00, Bytes(130 * 256, 0xC1));
    save(image);
  }
  Draw draw(static_cast<std::uint32_t>(1000 + start));
  const auto put_source = [this](const Bytes& b) { put("source", b); };
  for (int step = 0; step < 100; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    const std::vector<std::string> args = draw_run(draw, put_source);
    const int status = run(args).status;
    // Sound runs, a full disk, a missing name and a taken one.
    EXPECT_TRUE(status == 0 || status == 3 || status == 4 || status == 14)
        << status;
    const Bytes before = file("disk.dsk");
    expect_run(run({"check", "disk.dsk"}), 0, "No problems found.\n", "");
    ASSERT_EQ(file("disk.dsk"), before);
  }
}

INSTANTIATE_TEST_SUITE_P(CheckProperty, StartingDisk,
                         ::testing::Values(0, 1, 2));

}  // namespace
}  // namespace dfy::test
