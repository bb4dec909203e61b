// Opening an image and checking its VTOC, as every command that reads a
// disk starts.
#include "dos33/open_disk.h"

#include <array>
#include <cstdio>

#include "core/fatal.h"
#include "core/run_context.h"
#include "dos33/sector_io.h"
#include "dos33/vtoc.h"
#include "image/disk_image.h"

namespace dfy {
namespace {

// A 2IMG or WOZ image that holds no usable disk fails the VTOC check.
bool image_format_refused = false;

}  // namespace

void open_image(const char* name, bool for_update) {
  run_context.image = std::fopen(name, for_update ? "rb+" : "rb");
  if (run_context.image != nullptr && for_update) {
    // An update stream with a block-sized buffer reads the whole block
    // around every sector it seeks to, then seeks back to write. With a
    // buffer of one sector, every sector seek is block aligned: a sector
    // costs one seek and one read or write.
    static std::array<char, sector_size> update_buffer;
    std::setvbuf(run_context.image, update_buffer.data(), _IOFBF,
                 update_buffer.size());
  }
  if (run_context.image == nullptr || seek_sector(0, 0) != 0) {
    report_file_error(name);
    fatal_exit(ExitStatus::image_open_failed, "");
  }
  image_format_refused = open_image_format(run_context.image, name,
                                           for_update) == ImageOpening::refused;
}

void validate_vtoc() {
  const SectorSpan bytes = sector_bytes(run_context.vtoc);
  read_sector(vtoc_track, vtoc_sector, bytes);
  bool valid = !image_format_refused;
  for (const SignatureByte& sig : vtoc_signature) {
    if (bytes[sig.offset] != sig.value) valid = false;
  }
  if (!valid) {
    fatal_exit(ExitStatus::not_dos33_image,
               "Not an Apple DOS 3.3 .dsk image.\n");
  }
}

}  // namespace dfy
