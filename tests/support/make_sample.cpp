// Writes a small sample image for the README's quick start: a text file, a
// locked binary and an empty Applesoft program on a blank disk.
#include <cstdio>

#include "support/test_image.h"

int main(int argc, char** argv) {
  using namespace dfy::test;
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_sample <dsk_image>\n");
    return 2;
  }
  TestImage image;
  image.add_file("README", 0x00,
                 dos_text("THIS DISK WAS MADE FOR THE DFY QUICK START.\n"));
  image.add_file("LOADER", 0x84, binary_content(0x0300, {0x60}));
  Bytes program;
  append_u16(program, 2);
  append_u16(program, 0);
  image.add_file("HELLO", 0x02, program);
  image.save(argv[1]);
  return 0;
}
