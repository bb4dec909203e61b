// Sector addressing and transfer on the image stream. There is no sector
// cache: every operation seeks first, so reads and writes on an image opened
// for update are always separated by a positioning call.
#include "dos33/sector_io.h"

#include <stdio_ext.h>

#include <array>
#include <cstdio>

#include "core/fatal.h"
#include "core/run_context.h"
#include "image/disk_image.h"

namespace dfy {
namespace {

// A run that needs a sector it cannot read ends there, and nothing more
// reaches the image.
[[noreturn]] void unreadable_sector(std::uint16_t track, std::uint16_t sector) {
  stop_image_writes();
  static std::array<char, 64> message;
  std::snprintf(message.data(), message.size(),
                "Unreadable sector: track %u, sector %u.\n", unsigned{track},
                unsigned{sector});
  fatal_exit(ExitStatus::unreadable_sector, message.data());
}

}  // namespace

int seek_sector(std::uint16_t track, std::uint16_t sector) {
  if (track >= track_count || sector >= sectors_per_track) {
    fatal_exit(ExitStatus::seek_out_of_range, "seek on .dsk out of range.\n");
  }
  if (!sector_readable(track, sector)) unreadable_sector(track, sector);
  const std::uint32_t offset =
      (std::uint32_t{track} * sectors_per_track + sector) * sector_size;
  return std::fseek(run_context.image, static_cast<long>(offset), SEEK_SET);
}

void read_sector(std::uint16_t track, std::uint16_t sector, SectorSpan buffer) {
  seek_sector(track, sector);
  for (std::uint8_t& byte : buffer)
    byte = read_image_byte();
}

void write_sector(std::uint16_t track, std::uint16_t sector,
                  ConstSectorSpan buffer) {
  seek_sector(track, sector);
  for (std::uint8_t byte : buffer)
    write_image_byte(byte);
  commit_image_writes();
}

void commit_image_writes() {
  // The update stream's buffer holds one sector, so a sector costs one
  // write here and the seek before the next transfer has nothing to send.
  if (std::fflush(run_context.image) != 0 ||
      std::ferror(run_context.image) != 0) {
    // A stream may keep the bytes whose write failed and send them again
    // when it is closed: they are dropped, so nothing reaches the image
    // after the failure.
    __fpurge(run_context.image);
    report_file_error(run_context.image_name);
    fatal_exit(ExitStatus::image_write_failed, "");
  }
}

// A run has one thread, so the streams need no locking per byte.
std::uint8_t read_image_byte() {
  // EOF's low byte is 0xFF, so a short image reads as 0xFF past its end.
  return static_cast<std::uint8_t>(getc_unlocked(run_context.image));
}

void write_image_byte(std::uint8_t value) {
  putc_unlocked(value, run_context.image);
}

void seek_image(std::uint32_t offset) {
  std::fseek(run_context.image, static_cast<long>(offset), SEEK_SET);
}

}  // namespace dfy
