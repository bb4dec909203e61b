// Format detection and the DOS-order stream over the other formats. The
// stream is a C stdio stream with functions of its own (fopencookie), so
// seeking, ftell, byte reads and writes and flushes work on it as they do
// on a DOS-order file; its write function stores every sector it touches
// into the file before it returns.
#include "image/disk_image.h"

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <span>
#include <string_view>

#include "core/disk_geometry.h"
#include "image/crc32.h"
#include "image/nibble_disk.h"

namespace dfy {
namespace {

// ProDOS order: logical sector s of a track lies in this sector-sized slot
// of the track, two slots to a 512-byte block.
constexpr std::array<std::uint8_t, sectors_per_track> prodos_slot_of_logical{
    0, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 15};

// 2IMG: a header of 64 bytes, numbers little endian.
constexpr std::size_t two_img_header_size = 64;
constexpr std::size_t two_img_order_field = 12;
constexpr std::size_t two_img_offset_field = 24;
constexpr std::size_t two_img_length_field = 28;
constexpr std::uint32_t two_img_dos_order = 0;
constexpr std::uint32_t two_img_prodos_order = 1;

// NIB: 35 tracks of 6,656 nibbles.
constexpr std::uint32_t nib_track_size = 6656;
constexpr std::uint32_t nib_file_size = nib_track_size * track_count;

// WOZ: an eight-byte signature, the CRC-32 of everything after the first
// 12 bytes, then chunks of a four-letter id, a 32-bit size and the data.
constexpr std::array<std::uint8_t, 4> woz_signature_tail{0xFF, 0x0A, 0x0D,
                                                         0x0A};
constexpr std::size_t woz_crc_field = 8;
constexpr std::size_t woz_first_chunk = 12;
constexpr std::size_t chunk_header_size = 8;
constexpr std::size_t info_disk_type = 1;
constexpr std::uint8_t disk_type_5_25 = 1;
constexpr std::size_t tmap_size = 160;
constexpr std::size_t quarter_tracks_per_track = 4;
constexpr std::uint8_t tmap_no_track = 0xFF;
// Version 1: one 6,656-byte record per track, its bit count at 6,648.
constexpr std::size_t woz1_record_size = 6656;
constexpr std::size_t woz1_bits_size = 6646;
constexpr std::size_t woz1_bit_count_field = 6648;
// Version 2: 160 entries of first block (16 bits), block count (16 bits)
// and bit count (32 bits); blocks of 512 bytes from the file's start.
constexpr std::size_t woz2_entries = 160;
constexpr std::size_t woz2_entry_size = 8;
constexpr std::size_t woz_block_size = 512;

// Largest nibble file held (8 MiB; a WOZ file of a 5.25-inch disk is
// usually under 300 KiB).
constexpr std::size_t max_file_size = std::size_t{1} << 23;

// The whole file of a nibble image; for sector images, the data read.
std::array<std::uint8_t, max_file_size> file_bytes;
// The disk in DOS logical order.
std::array<std::uint8_t, image_size> disk;
std::array<char, sector_size> stream_buffer;

struct OpenImage {
  std::FILE* file;  // the image file itself
  std::uint32_t file_size;
  std::uint32_t data_offset;  // sector images: where the 143,360 bytes start
  std::uint32_t position;     // of the DOS-order stream
  ImageFormat format;
  bool translated;
  bool writes_stopped;
};
constinit OpenImage open_image{};

std::uint16_t get16(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

std::uint32_t get32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint32_t>(get16(bytes, at)) |
         (static_cast<std::uint32_t>(get16(bytes, at + 2)) << 16);
}

bool is_nibble_format(ImageFormat format) {
  return format == ImageFormat::nib || format == ImageFormat::woz1 ||
         format == ImageFormat::woz2;
}

bool name_ends_in_po(const char* name) {
  const std::string_view text(name);
  if (text.size() < 3) return false;
  const std::string_view end = text.substr(text.size() - 3);
  return end[0] == '.' && (end[1] | 0x20) == 'p' && (end[2] | 0x20) == 'o';
}

// Where a logical sector's 256 bytes lie in a sector image (64 bits: a
// 2IMG header may put the data anywhere).
std::uint64_t sector_place(std::uint16_t track, std::uint16_t sector) {
  const bool prodos = open_image.format == ImageFormat::prodos_order ||
                      open_image.format == ImageFormat::two_img_prodos;
  const std::uint16_t slot = prodos ? prodos_slot_of_logical[sector] : sector;
  return std::uint64_t{open_image.data_offset} +
         (std::uint32_t{track} * sectors_per_track + slot) * sector_size;
}

std::span<std::uint8_t, sector_size> disk_sector(std::uint16_t track,
                                                 std::uint16_t sector) {
  return std::span<std::uint8_t, sector_size>(
      disk.data() +
          (std::size_t{track} * sectors_per_track + sector) * sector_size,
      sector_size);
}

// Reads up to `length` bytes of the file from `offset` into file_bytes;
// returns the count read. The file is read and written with positioned
// system calls, never through its stream's buffer, so no byte of a failed
// write can stay behind and reach the file later.
std::size_t read_file(std::uint64_t offset, std::size_t length) {
  const int fd = fileno(open_image.file);
  std::size_t got = 0;
  while (got < length) {
    const ssize_t n = pread(fd, file_bytes.data() + got, length - got,
                            static_cast<off_t>(offset + got));
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

// Sector images: the data as far as the file holds it, 0xFF beyond, as a
// short DOS-order image reads.
void load_sector_image() {
  const std::size_t got = read_file(open_image.data_offset, image_size);
  std::fill(file_bytes.begin() + static_cast<std::ptrdiff_t>(got),
            file_bytes.begin() + image_size, 0xFF);
  for (std::uint16_t t = 0; t < track_count; ++t) {
    for (std::uint16_t s = 0; s < sectors_per_track; ++s) {
      const std::uint64_t from = sector_place(t, s) - open_image.data_offset;
      std::copy_n(file_bytes.begin() + static_cast<std::ptrdiff_t>(from),
                  sector_size, disk_sector(t, s).begin());
    }
  }
}

// The WOZ chunks this program needs: where their data starts (0: absent).
struct WozChunks {
  std::size_t info;
  std::size_t tmap;
  std::size_t trks;
  std::size_t trks_size;
};

WozChunks find_woz_chunks(std::span<const std::uint8_t> file) {
  WozChunks chunks{};
  std::size_t at = woz_first_chunk;
  while (at + chunk_header_size <= file.size()) {
    const std::uint32_t size = get32(file, at + 4);
    const std::size_t data = at + chunk_header_size;
    if (size > file.size() - data) break;
    const std::string_view id(reinterpret_cast<const char*>(&file[at]), 4);
    if (id == "INFO" && size > info_disk_type) chunks.info = data;
    if (id == "TMAP" && size >= tmap_size) chunks.tmap = data;
    if (id == "TRKS") {
      chunks.trks = data;
      chunks.trks_size = size;
    }
    at = data + size;
  }
  return chunks;
}

// Finds each whole track's bit stream; false when the file is no WOZ of a
// 5.25-inch disk that can be read.
bool find_woz_tracks(std::span<const std::uint8_t> file, NibbleTracks& tracks) {
  const WozChunks chunks = find_woz_chunks(file);
  if (chunks.info == 0 || chunks.tmap == 0 || chunks.trks == 0 ||
      file[chunks.info + info_disk_type] != disk_type_5_25) {
    return false;
  }
  tracks = {};
  for (std::size_t t = 0; t < track_count; ++t) {
    const std::uint8_t entry = file[chunks.tmap + t * quarter_tracks_per_track];
    if (entry == tmap_no_track) continue;
    NibbleTrack track{};
    std::size_t room = 0;
    if (open_image.format == ImageFormat::woz1) {
      const std::size_t record = chunks.trks + entry * woz1_record_size;
      if ((entry + 1) * woz1_record_size > chunks.trks_size) continue;
      track = {static_cast<std::uint32_t>(record),
               get16(file, record + woz1_bit_count_field)};
      room = woz1_bits_size;
    } else {
      if (entry >= woz2_entries ||
          woz2_entries * woz2_entry_size > chunks.trks_size) {
        continue;
      }
      const std::size_t at = chunks.trks + entry * woz2_entry_size;
      track = {static_cast<std::uint32_t>(get16(file, at) * woz_block_size),
               get32(file, at + 4)};
      room = std::size_t{get16(file, at + 2)} * woz_block_size;
    }
    const std::size_t bytes = (std::size_t{track.length} + 7) / 8;
    if (bytes <= room && track.offset + bytes <= file.size()) {
      tracks[t] = track;
    }
  }
  return true;
}

// Reads the whole nibble file and finds its tracks; false when it is no
// image of a 5.25-inch disk that can be read.
bool load_nibble_image() {
  if (open_image.file_size > max_file_size) return false;
  const std::size_t got = read_file(0, open_image.file_size);
  if (got != open_image.file_size) return false;
  const std::span<const std::uint8_t> file(file_bytes.data(), got);
  NibbleTracks tracks{};
  NibbleCoding coding = NibbleCoding::bits;
  if (open_image.format == ImageFormat::nib) {
    coding = NibbleCoding::bytes;
    for (std::uint32_t t = 0; t < track_count; ++t)
      tracks[t] = {t * nib_track_size, nib_track_size};
  } else if (!find_woz_tracks(file, tracks)) {
    return false;
  }
  open_nibble_disk(file, coding, tracks, disk);
  return true;
}

bool write_file_bytes(std::uint64_t offset, const void* bytes,
                      std::size_t length) {
  const int fd = fileno(open_image.file);
  const auto* from = static_cast<const std::uint8_t*>(bytes);
  while (length > 0) {
    const ssize_t n = pwrite(fd, from, length, static_cast<off_t>(offset));
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    from += n;
    offset += static_cast<std::uint64_t>(n);
    length -= static_cast<std::size_t>(n);
  }
  return true;
}

// Stores one sector of the DOS-order copy into the file.
bool store_sector(std::uint16_t track, std::uint16_t sector) {
  const auto data = disk_sector(track, sector);
  if (!is_nibble_format(open_image.format)) {
    return write_file_bytes(sector_place(track, sector), data.data(),
                            data.size());
  }
  // Unreadable sectors are never reached: seek_sector stops the run first.
  if (!nibble_sector_readable(track, sector)) return true;
  const FileRange range = encode_nibble_sector(
      std::span<std::uint8_t>(file_bytes.data(), open_image.file_size), track,
      sector, data);
  return write_file_bytes(range.offset, &file_bytes[range.offset],
                          range.length);
}

bool store_woz_crc() {
  const std::uint32_t crc = crc32(std::span<const std::uint8_t>(
      &file_bytes[woz_first_chunk], open_image.file_size - woz_first_chunk));
  for (std::size_t i = 0; i < 4; ++i)
    file_bytes[woz_crc_field + i] = static_cast<std::uint8_t>(crc >> (8 * i));
  return write_file_bytes(woz_crc_field, &file_bytes[woz_crc_field], 4);
}

// A nibble image's tracks are decoded when the stream first reaches them.
void decode_tracks(std::uint32_t start, std::size_t count) {
  if (!is_nibble_format(open_image.format) || count == 0) return;
  constexpr std::uint32_t track_bytes = sectors_per_track * sector_size;
  const auto last = static_cast<std::uint32_t>(start + count - 1);
  for (std::uint32_t t = start / track_bytes; t <= last / track_bytes; ++t)
    decode_nibble_track(static_cast<std::uint16_t>(t));
}

ssize_t stream_read(void*, char* buffer, std::size_t size) {
  if (open_image.position >= image_size) return 0;
  const std::size_t count =
      std::min<std::size_t>(size, image_size - open_image.position);
  decode_tracks(open_image.position, count);
  std::memcpy(buffer, disk.data() + open_image.position, count);
  open_image.position += static_cast<std::uint32_t>(count);
  return static_cast<ssize_t>(count);
}

// Every sector the bytes touch goes to the file before the write counts as
// done; the first failure stops all writing.
ssize_t stream_write(void*, const char* buffer, std::size_t size) {
  if (open_image.writes_stopped) return -1;
  if (size == 0) return 0;
  const std::uint32_t start = open_image.position;
  if (start >= image_size || size > image_size - start) {
    open_image.writes_stopped = true;
    return -1;
  }
  decode_tracks(start, size);
  std::memcpy(disk.data() + start, buffer, size);
  open_image.position += static_cast<std::uint32_t>(size);
  bool stored = true;
  const std::uint32_t first = start / sector_size;
  const std::uint32_t last =
      (start + static_cast<std::uint32_t>(size) - 1) / sector_size;
  for (std::uint32_t index = first; stored && index <= last; ++index) {
    stored =
        store_sector(static_cast<std::uint16_t>(index / sectors_per_track),
                     static_cast<std::uint16_t>(index % sectors_per_track));
  }
  if (stored && (open_image.format == ImageFormat::woz1 ||
                 open_image.format == ImageFormat::woz2)) {
    stored = store_woz_crc();
  }
  if (!stored) {
    open_image.writes_stopped = true;
    return -1;
  }
  return static_cast<ssize_t>(size);
}

int stream_seek(void*, off64_t* offset, int whence) {
  off64_t base = 0;
  if (whence == SEEK_CUR) base = open_image.position;
  if (whence == SEEK_END) base = image_size;
  const off64_t target = base + *offset;
  if (target < 0 || target > off64_t{0x7FFFFFFF}) return -1;
  open_image.position = static_cast<std::uint32_t>(target);
  *offset = target;
  return 0;
}

int stream_close(void*) {
  const bool closed = std::fclose(open_image.file) == 0;
  open_image = OpenImage{};
  return closed ? 0 : -1;
}

// The format the file's first bytes, size and name say; refused for a
// 2IMG that holds nibbles or no 143,360-byte disk.
ImageOpening detect_format(const char* name) {
  std::array<std::uint8_t, two_img_header_size> header{};
  const int fd = fileno(open_image.file);
  const ssize_t got = pread(fd, header.data(), header.size(), 0);
  struct stat status {};
  const bool sized = fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
  open_image.file_size = sized && status.st_size <= off_t{0x7FFFFFFF}
                             ? static_cast<std::uint32_t>(status.st_size)
                             : 0;
  const std::span<const std::uint8_t> head(header.data(),
                                           got > 0 ? std::size_t(got) : 0);
  const auto starts_with = [&](std::string_view magic) {
    return head.size() >= magic.size() &&
           std::equal(magic.begin(), magic.end(), head.begin(),
                      [](char a, std::uint8_t b) {
                        return static_cast<std::uint8_t>(a) == b;
                      });
  };
  const bool woz_tail =
      head.size() >= 8 && std::equal(woz_signature_tail.begin(),
                                     woz_signature_tail.end(), &head[4]);
  if (woz_tail && (starts_with("WOZ1") || starts_with("WOZ2"))) {
    open_image.format = head[3] == '1' ? ImageFormat::woz1 : ImageFormat::woz2;
    return ImageOpening::translated;
  }
  if (starts_with("2IMG")) {
    if (head.size() < two_img_header_size ||
        get32(head, two_img_length_field) != image_size) {
      return ImageOpening::refused;
    }
    const std::uint32_t order = get32(head, two_img_order_field);
    if (order != two_img_dos_order && order != two_img_prodos_order) {
      return ImageOpening::refused;
    }
    open_image.format = order == two_img_dos_order
                            ? ImageFormat::two_img_dos
                            : ImageFormat::two_img_prodos;
    open_image.data_offset = get32(head, two_img_offset_field);
    return ImageOpening::translated;
  }
  if (sized && open_image.file_size == nib_file_size) {
    open_image.format = ImageFormat::nib;
    return ImageOpening::translated;
  }
  if (name_ends_in_po(name)) {
    open_image.format = ImageFormat::prodos_order;
    return ImageOpening::translated;
  }
  return ImageOpening::dos_order;
}

}  // namespace

ImageOpening open_image_format(std::FILE*& image, const char* name,
                               bool for_update) {
  open_image = OpenImage{};
  open_image.file = image;
  const ImageOpening found = detect_format(name);
  if (found != ImageOpening::translated) {
    open_image = OpenImage{};
    return found;
  }
  if (is_nibble_format(open_image.format)) {
    if (!load_nibble_image()) {
      open_image = OpenImage{};
      return ImageOpening::refused;
    }
  } else {
    load_sector_image();
  }
  const cookie_io_functions_t functions{stream_read, stream_write, stream_seek,
                                        stream_close};
  std::FILE* stream = fopencookie(nullptr, for_update ? "r+" : "r", functions);
  if (stream == nullptr) {
    open_image = OpenImage{};
    return ImageOpening::refused;
  }
  std::setvbuf(stream, stream_buffer.data(), _IOFBF, stream_buffer.size());
  open_image.translated = true;
  image = stream;
  return ImageOpening::translated;
}

ImageFormat image_format() {
  return open_image.translated ? open_image.format : ImageFormat::dos_order;
}

int image_file_number(std::FILE* image) {
  return open_image.translated ? fileno(open_image.file) : fileno(image);
}

bool sector_readable(std::uint16_t track, std::uint16_t sector) {
  return !open_image.translated || !is_nibble_format(open_image.format) ||
         nibble_sector_readable(track, sector);
}

void stop_image_writes() {
  open_image.writes_stopped = true;
}

}  // namespace dfy
