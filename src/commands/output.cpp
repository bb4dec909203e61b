// Ending the run's output, and the refusal of a host file that is the
// image itself.
#include "commands/output.h"

#include <sys/stat.h>

#include <cstdio>

#include "core/fatal.h"
#include "core/run_context.h"
#include "image/disk_image.h"

namespace dfy {
namespace {

// Whether a file is the image itself (same device and inode, whatever path
// or link names it). The image of a format read through a decoded copy is
// compared by the file behind that copy.
bool is_the_image(const struct stat& file) {
  struct stat image {};
  if (fstat(image_file_number(run_context.image), &image) != 0) return false;
  return file.st_dev == image.st_dev && file.st_ino == image.st_ino;
}

// Whether the file open as `fd` is the image itself.
bool is_the_image_file(int fd) {
  struct stat file {};
  return fstat(fd, &file) == 0 && is_the_image(file);
}

[[noreturn]] void refuse_the_image(const char* message) {
  fatal_exit(ExitStatus::out_dest_is_image, message);
}

[[noreturn]] void refuse_image_as_destination() {
  refuse_the_image("Destination is the disk image.\n");
}

// Opening the image itself as the destination would truncate it before a
// byte is read: an existing destination that is the image is refused.
void refuse_named_image() {
  struct stat destination {};
  if (stat(run_context.host_name, &destination) != 0) return;
  if (is_the_image(destination)) refuse_image_as_destination();
}

// Standard output opened onto the image (`1<>disk.dsk`) would have the
// output written over the disk: refused the same way, before a byte is
// written.
void refuse_stdout_image() {
  if (is_the_image_file(fileno(run_context.output))) {
    refuse_image_as_destination();
  }
}

}  // namespace

void refuse_stdout_onto(std::span<char* const> image_names) {
  struct stat output {};
  const int descriptor = fileno(stdout);
  // An image is a regular file or a drive: standard output of any other
  // kind (a pipe, a terminal) is none, and no image needs looking at.
  if (descriptor < 0 || fstat(descriptor, &output) != 0 ||
      (!S_ISREG(output.st_mode) && !S_ISBLK(output.st_mode))) {
    return;
  }
  for (const char* name : image_names) {
    struct stat image {};
    if (stat(name, &image) == 0 && output.st_dev == image.st_dev &&
        output.st_ino == image.st_ino) {
      refuse_image_as_destination();
    }
  }
}

void refuse_source_image() {
  if (is_the_image_file(fileno(run_context.input))) {
    refuse_the_image("Source is the disk image.\n");
  }
}

void open_destination(const char* mode) {
  run_context.open_mode = mode;
  if (run_context.output != nullptr) {
    refuse_stdout_image();
    return;
  }
  refuse_named_image();
  run_context.output = std::fopen(run_context.host_name, mode);
  if (run_context.output == nullptr) {
    report_file_error(run_context.host_name);
    fatal_exit(ExitStatus::out_open_failed, "");
  }
}

void close_output() {
  // Standard output stays open: the front end checks it after the command.
  if (run_context.output == stdout) {
    run_context.output = nullptr;
    return;
  }
  refuse_failed_output(!close_stream(run_context.output),
                       run_context.host_name);
}

void refuse_failed_output(bool failed, const char* name) {
  if (failed) {
    report_file_error(name);
    fatal_exit(ExitStatus::out_write_failed, "");
  }
}

}  // namespace dfy
