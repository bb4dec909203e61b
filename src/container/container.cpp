// Containers of image files: gzip streams read into memory and written
// back whole.
#include "container/container.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <span>

#include "container/gzip_data.h"
#include "core/fatal.h"
#include "image/disk_image.h"
#include "image/image_format.h"
#include "image/image_writer.h"

namespace dfy {
namespace {

// The open image's container, from its opening to the next.
struct ContainerState {
  Compression compression;
  int descriptor;  // the container's own file
  std::array<char, PATH_MAX> name;
};
constinit ContainerState state{};

std::array<char, PATH_MAX> inner_name{};
std::array<char, PATH_MAX + 128> refusal_line{};
// The file replaced, and the new file written beside it.
std::array<char, PATH_MAX> target_path{};
std::array<char, PATH_MAX + 64> work_path{};

constexpr std::size_t head_size = 512;

// Keeps `name` as the container's, cut short at the longest path.
void keep_name(const char* name) {
  std::snprintf(state.name.data(), state.name.size(), "%s", name);
}

ContainerOpening opening_of(ImageOpening opening) {
  switch (opening) {
    case ImageOpening::opened:
      return ContainerOpening::opened;
    case ImageOpening::refused:
      std::snprintf(refusal_line.data(), refusal_line.size(), "%s",
                    image_refusal());
      return ContainerOpening::refused;
    case ImageOpening::failed:
      break;
  }
  return ContainerOpening::failed;
}

ContainerOpening open_gzip_image(std::FILE*& image, const char* name,
                                 bool for_update) {
  const Inflated inflated =
      inflate_gzip_file(fileno(image), image_file_buffer());
  if (inflated.read_failed) return ContainerOpening::failed;
  if (inflated.fault != nullptr) {
    std::snprintf(refusal_line.data(), refusal_line.size(),
                  "Damaged gzip file: %s.\n", inflated.fault);
    return ContainerOpening::refused;
  }
  state.compression = Compression::gzip;
  state.descriptor = fileno(image);
  keep_name(name);
  return opening_of(open_image_bytes(image, inflated.length,
                                     inner_image_name(name), for_update));
}

bool write_all(void* descriptor, std::span<const std::uint8_t> piece) {
  const int fd = *static_cast<int*>(descriptor);
  while (!piece.empty()) {
    const ssize_t n = write(fd, piece.data(), piece.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    piece = piece.subspan(static_cast<std::size_t>(n));
  }
  return true;
}

// The new file: ".<name>.<process>-<n>.tmp" in the folder of the target,
// made exclusively; -1 with errno set when none can be made.
int create_work_file() {
  const char* slash = std::strrchr(target_path.data(), '/');
  const int folder_length =
      slash == nullptr ? 0 : static_cast<int>(slash - target_path.data() + 1);
  const char* base = target_path.data() + folder_length;
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    const int length = std::snprintf(
        work_path.data(), work_path.size(), "%.*s.%s.%ld-%u.tmp", folder_length,
        target_path.data(), base, static_cast<long>(getpid()), attempt);
    if (length < 0 || static_cast<std::size_t>(length) >= work_path.size()) {
      errno = ENAMETOOLONG;
      return -1;
    }
    const int fd =
        open(work_path.data(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// Writes the new file and renames it over the target; on failure removes
// it, keeping the errno of the failure.
bool replace_target(const struct stat& original) {
  int fd = create_work_file();
  if (fd < 0) return false;
  // The owner stays where the system lets it (only a privileged run can
  // give the file to another user); the permission bits always do.
  if (fchown(fd, original.st_uid, original.st_gid) != 0) {
    // The new file keeps this run's owner.
  }
  bool done = fchmod(fd, original.st_mode & 07777) == 0 &&
              deflate_gzip(image_file_contents(), write_all, &fd) &&
              fsync(fd) == 0;
  int saved = errno;
  if (close(fd) != 0 && done) {
    done = false;
    saved = errno;
  }
  if (done && std::rename(work_path.data(), target_path.data()) == 0) {
    return true;
  }
  if (done) saved = errno;
  unlink(work_path.data());
  errno = saved;
  return false;
}

}  // namespace

ContainerOpening open_container_image(std::FILE*& image, const char* name,
                                      bool for_update) {
  state = ContainerState{};
  refusal_line[0] = '\0';
  std::array<std::uint8_t, head_size> head{};
  const ssize_t got = pread(fileno(image), head.data(), head.size(), 0);
  const std::span<const std::uint8_t> bytes(
      head.data(), got > 0 ? static_cast<std::size_t>(got) : 0);
  if (has_gzip_magic(bytes)) return open_gzip_image(image, name, for_update);
  return opening_of(open_image_format(image, name, for_update));
}

const char* container_refusal() {
  return refusal_line.data();
}

Compression image_compression() {
  return state.compression;
}

const char* compression_name(Compression compression) {
  return compression == Compression::gzip ? "gzip" : "none";
}

const char* inner_image_name(const char* name) {
  std::snprintf(inner_name.data(), inner_name.size(), "%s", name);
  const std::size_t length = std::strlen(inner_name.data());
  if (name_asks_for_gzip(inner_name.data())) inner_name[length - 3] = '\0';
  return inner_name.data();
}

bool name_asks_for_gzip(const char* name) {
  return name_has_extension(name, ".gz");
}

FormatChoice choose_new_image_file_format(const char* name,
                                          const char* format_word) {
  const char* inner = inner_image_name(name);
  FormatChoice choice = choose_new_image_format(inner, format_word);
  if (choice.subject == inner) choice.subject = name;
  return choice;
}

bool write_new_image_file(std::FILE* out, DiskData disk, ImageFormat format,
                          std::uint8_t volume, bool compressed,
                          const DiskShape& shape) {
  if (!compressed) return write_image(out, disk, format, volume, shape);
  return write_gzip_stream(out, encode_image(disk, format, volume, shape));
}

bool store_container_image() {
  if (state.compression != Compression::gzip) return true;
  if (!image_store()) return false;
  if (!image_file_changed()) return true;
  struct stat original {};
  if (fstat(state.descriptor, &original) != 0) return false;
  if (original.st_nlink > 1) {
    std::snprintf(refusal_line.data(), refusal_line.size(),
                  "%s: a gzip image with other hard links cannot be replaced "
                  "in place.\n",
                  state.name.data());
    fatal_exit(ExitStatus::image_not_replaceable, refusal_line.data());
  }
  if (realpath(state.name.data(), target_path.data()) == nullptr) return false;
  return replace_target(original);
}

}  // namespace dfy
