// dfy: moves files between the host and Apple II DOS 3.3 disk images.
#include "cli/front_end.h"

int main(int argc, char** argv) {
  return dfy::run_command_line(argc, argv);
}
