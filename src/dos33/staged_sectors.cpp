// The memory copy behind staging: a C stdio stream with functions of its
// own over a static disk-sized buffer, so the sector access functions and
// the import filler work on it as they do on the image. While it is the
// run's image stream it owns the image file: closing it closes the image.
#include "dos33/staged_sectors.h"

#include <sys/types.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "core/fatal.h"
#include "core/run_context.h"
#include "dos33/sector_io.h"

namespace dfy {
namespace {

struct Staging {
  std::FILE* image;        // the image, set aside while sectors are staged
  std::uint32_t position;  // of the memory stream
};
constinit Staging staging{};
std::array<std::uint8_t, image_size> staged_disk;
std::array<char, sector_size> staged_buffer;

ssize_t staged_read(void*, char* buffer, std::size_t size) {
  if (staging.position >= image_size) return 0;
  const std::size_t count =
      std::min<std::size_t>(size, image_size - staging.position);
  std::memcpy(buffer, staged_disk.data() + staging.position, count);
  staging.position += static_cast<std::uint32_t>(count);
  return static_cast<ssize_t>(count);
}

ssize_t staged_write(void*, const char* buffer, std::size_t size) {
  if (staging.position >= image_size || size > image_size - staging.position)
    return -1;
  std::memcpy(staged_disk.data() + staging.position, buffer, size);
  staging.position += static_cast<std::uint32_t>(size);
  return static_cast<ssize_t>(size);
}

int staged_seek(void*, off64_t* offset, int whence) {
  off64_t base = 0;
  if (whence == SEEK_CUR) base = staging.position;
  if (whence == SEEK_END) base = image_size;
  const off64_t target = base + *offset;
  if (target < 0 || target > off64_t{image_size}) return -1;
  staging.position = static_cast<std::uint32_t>(target);
  *offset = target;
  return 0;
}

// A run that ends while staging closes the copy and the image behind it;
// write_staged_sectors has taken the image back before it closes the copy.
int staged_close(void*) {
  std::FILE* image = staging.image;
  staging = Staging{};
  if (image == nullptr) return 0;
  return std::fclose(image) == 0 ? 0 : -1;
}

}  // namespace

void begin_staging() {
  staged_disk.fill(0);
  staging = Staging{run_context.image, 0};
  const cookie_io_functions_t functions{staged_read, staged_write, staged_seek,
                                        staged_close};
  std::FILE* copy = fopencookie(nullptr, "r+", functions);
  if (copy == nullptr) {
    report_file_error(run_context.image_name);
    fatal_exit(ExitStatus::image_write_failed, "");
  }
  std::setvbuf(copy, staged_buffer.data(), _IOFBF, staged_buffer.size());
  run_context.image = copy;
}

void write_staged_sectors(std::span<const TrackSector> sectors) {
  std::FILE* copy = run_context.image;
  run_context.image = staging.image;
  staging.image = nullptr;
  // Everything written to the copy went through commit_image_writes, so
  // closing it sends nothing.
  std::fclose(copy);
  for (const TrackSector ts : sectors) {
    const std::size_t at =
        (std::size_t{ts.track} * sectors_per_track + ts.sector) * sector_size;
    write_sector(ts.track, ts.sector,
                 ConstSectorSpan(staged_disk.data() + at, sector_size));
  }
}

}  // namespace dfy
