// dfy-mkdisk: writes a new DOS 3.3 disk image.
#include "cli/mkdisk.h"

int main(int argc, char** argv) {
  return dfy::run_mkdisk(argc, argv);
}
