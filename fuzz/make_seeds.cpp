// Writes the fuzzer's starting corpus: images from the test image builder,
// sound and damaged, paired with each command.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "support/test_image.h"

using dfy::fuzz::Op;
using dfy::test::Bytes;
using dfy::test::TestImage;

namespace {

Bytes applesoft() {
  return {0x0B, 0x00, 0x09, 0x08, 0x0A, 0x00, 0xBA,
          '"',  'H',  '"',  0x00, 0x00, 0x00};
}

Bytes integer_basic() {
  return {0x0C, 0x00, 0x0B, 0x0A, 0x00, 0x62, 0x28,
          0xC8, 0x29, 0x71, 0xB5, 0x05, 0x00, 0x01};
}

TestImage files_image() {
  TestImage image;
  image.add_file("HELLO", 0x00,
                 dfy::test::dos_text("HELLO WORLD\nSECOND LINE\n"));
  image.add_file("CODE", 0x84, dfy::test::binary_content(0x300, {1, 2, 3}));
  image.add_file("PROG", 0x02, applesoft());
  image.add_file("INT", 0x01, integer_basic());
  image.add_file("SHAPE", 0x08, {1, 0, 4, 0, 0x12, 0x3F, 0});
  image.add_file("LONG", 0x00, Bytes(130 * 256, 0xC1));
  const dfy::TrackSector list = image.take_sector();
  const dfy::TrackSector a = image.take_sector();
  image.write_list(list, {0, 0}, {a, {0, 0}, a});
  image.add_entry("RANDOM", 0x00, list, 3);
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seeds <corpus_dir>\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::filesystem::create_directories(dir);

  std::vector<TestImage> images{TestImage(), files_image()};
  TestImage catalog_loop = files_image();
  catalog_loop.poke(17, 15, 1, {17, 15});
  images.push_back(catalog_loop);
  TestImage list_loop = files_image();
  list_loop.poke(18, 15, 1, {18, 15});
  images.push_back(list_loop);
  TestImage far_link = files_image();
  far_link.poke(17, 15, 11, {40, 2});
  images.push_back(far_link);

  struct Command {
    Op op;
    std::string name;
    std::string type;
    Bytes source;
  };
  const std::vector<Command> commands{
      {Op::dir, "", "", {}},
      {Op::out, "HELLO", "", {}},
      {Op::out, "CODE", "", {}},
      {Op::out, "PROG", "", {}},
      {Op::out, "INT", "", {}},
      {Op::out_raw, "RANDOM", "", {}},
      {Op::out_raw, "SHAPE", "", {}},
      {Op::del, "LONG", "", {}},
      {Op::del, "HELLO", "", {}},
      {Op::in, "NEW", "t", dfy::test::bytes_of("SOME TEXT\nMORE\n")},
      {Op::in, "BIN", "b.300", Bytes(300, 0x60)},
      {Op::in_raw, "SPARSE", "t", Bytes(600, 0)},
      {Op::in_raw, "RAW", "s", {1, 2, 3}},
      {Op::lock, "HELLO", "", {}},
      {Op::unlock, "CODE", "", {}},
      {Op::ren, "HELLO", "", dfy::test::bytes_of("GREETING")},
      {Op::ren, "CODE", "", dfy::test::bytes_of("NEW")},
      {Op::ren, "PROG", "", dfy::test::bytes_of("INT")},
      {Op::ren, "INT", "", dfy::test::bytes_of("A,B")},
      {Op::dir_json, "", "", {}},
      {Op::in, "LIST", "a",
       dfy::test::bytes_of("20 end\r\n10 ?\"HI\":REM X\n30 DATA 1, A TO\n"
                           "1 0 X=ATN(1)\n20\n")},
      {Op::check, "", "", {}},
  };
  int n = 0;
  for (const TestImage& image : images) {
    for (const Command& c : commands) {
      const Bytes seed =
          dfy::fuzz::encode(c.op, c.name, c.type, c.source, image.bytes);
      dfy::test::write_file(dir / ("seed-" + std::to_string(n++)), seed);
    }
  }
  return 0;
}
