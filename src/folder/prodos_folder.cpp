// unpack and pack of prodos volumes: not yet taken.
#include <cstdio>

#include "core/fatal.h"
#include "core/run_context.h"
#include "folder/manifest.h"
#include "folder/volume_folders.h"

namespace dfy {

void unpack_prodos_volume() {
  std::fprintf(stderr, "%s: unpack takes DOS disks only.\n",
               run_context.image_name);
  fatal_exit(ExitStatus::prodos_read_only, "");
}

void pack_prodos_folder(const FormatRow&) {
  refuse_manifest("pack makes DOS disks only");
}

}  // namespace dfy
