// Opening an image and checking its VTOC, as every command that reads a
// disk starts.
#include "dos33/open_disk.h"

#include <sys/stat.h>

#include <array>
#include <climits>
#include <cstdio>

#include "container/container.h"
#include "core/fatal.h"
#include "core/run_context.h"
#include "dos33/sector_io.h"
#include "dos33/sector_order.h"
#include "dos33/vtoc.h"

namespace dfy {

namespace {

// A folder opens read-only on this system and reads as nothing, which
// would pass for a file that holds no disk: it is named for what it is,
// before anything else is tried.
void refuse_folder(const char* name) {
  struct stat file {};
  if (stat(name, &file) != 0 || !S_ISDIR(file.st_mode)) return;
  static std::array<char, PATH_MAX + 32> message;
  std::snprintf(message.data(), message.size(), "%s: Is a directory.\n", name);
  fatal_exit(ExitStatus::image_open_failed, message.data());
}

}  // namespace

void open_image(const char* name, bool for_update) {
  refuse_folder(name);
  run_context.image = std::fopen(name, for_update ? "rb+" : "rb");
  if (run_context.image == nullptr ||
      std::fseek(run_context.image, 0, SEEK_SET) != 0) {
    report_file_error(name);
    fatal_exit(ExitStatus::image_open_failed, "");
  }
  // The file is read into memory; run_context.image becomes its stream
  // view.
  switch (open_container_image(run_context.image, name, for_update)) {
    case ContainerOpening::opened:
      break;
    case ContainerOpening::refused:
      fatal_exit(ExitStatus::image_refused, container_refusal());
    case ContainerOpening::read_only:
      fatal_exit(ExitStatus::image_not_replaceable, container_refusal());
    case ContainerOpening::failed:
      report_file_error(name);
      fatal_exit(ExitStatus::image_open_failed, "");
  }
  choose_sector_order();
}

void validate_vtoc() {
  const SectorSpan bytes = sector_bytes(run_context.vtoc);
  read_sector(vtoc_track, vtoc_sector, bytes);
  bool valid = true;
  for (const SignatureByte& sig : vtoc_signature) {
    if (bytes[sig.offset] != sig.value) valid = false;
  }
  if (!valid) {
    fatal_exit(ExitStatus::not_dos33_image,
               "Not an Apple DOS 3.3 .dsk image.\n");
  }
}

}  // namespace dfy
