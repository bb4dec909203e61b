// The open image: reading the file once, choosing its row of the format
// table, the byte cursor with its stores, and the stream view, a C stdio
// stream with functions of its own (fopencookie) whose close forgets the
// image, so fatal_exit's close of the image stream leaves nothing behind.
#include "image/disk_image.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "image/image_state.h"
#include "image/nibble_disk.h"
#include "image/sector_image.h"

namespace dfy {

constinit OpenImage opened{};

namespace {

// The whole file of an image; for sector images, its data padded. On a
// page boundary, a disk's 143,360 bytes are read into 35 pages, not 36.
alignas(4096) std::array<std::uint8_t, max_file_size> file_data;
// The disk of a nibble image in DOS logical order.
std::array<std::uint8_t, image_size> nibble_disk;
// In memory only: the bytes written past the end of the file as read,
// one bit each.
std::array<std::uint8_t, max_file_size / 8> written_past_end;
// The staged copy of the disk.
std::array<std::uint8_t, image_size> staged_disk;

constinit const char* refusal = "";

// A sector that cannot be read reads as zeros through the stream view.
constexpr SectorBuffer zero_sector{};

constexpr std::uint32_t no_dirty = 0;

void forget_image() {
  if (opened.in_memory_only) {
    for (std::size_t at = opened.held; at < opened.file_length; ++at)
      written_past_end[at / 8] = 0;
  }
  close_nibble_disk();
  if (opened.mapping != nullptr) munmap(opened.mapping, opened.mapping_length);
  opened = OpenImage{};
}

// Detection sees at least this much of the file's start; a file the row
// of which maps it is read no further.
constexpr std::size_t head_size = 8192;
// What read_image_file would read of the file in all.
constinit std::size_t file_wanted = 0;

// The block of a 16-sector disk is two of its DOS logical sectors: those
// that ProDOS order places at 2(n mod 8) and 2(n mod 8) + 1 of the track.
constexpr std::array<std::uint8_t, max_sectors_per_track> sector_at_place() {
  std::array<std::uint8_t, max_sectors_per_track> sector{};
  for (std::uint8_t s = 0; s < max_sectors_per_track; ++s)
    sector[prodos_order_skew[s]] = s;
  return sector;
}
constexpr std::array<std::uint8_t, max_sectors_per_track> logical_sector_at =
    sector_at_place();
static_assert(logical_sector_at[1] == 14 && logical_sector_at[15] == 15);

bool read_disk_block(const FormatRow& row, std::uint32_t block, BlockSpan out) {
  constexpr std::uint32_t blocks_per_track = max_sectors_per_track / 2;
  const auto track = static_cast<std::uint16_t>(block / blocks_per_track);
  const std::uint32_t place = 2 * (block % blocks_per_track);
  for (std::uint32_t half = 0; half < 2; ++half) {
    const std::uint8_t* bytes =
        row.sector(row, track, logical_sector_at[place + half]);
    if (bytes == nullptr) return false;
    std::memcpy(out.data() + half * sector_size, bytes, sector_size);
  }
  return true;
}

// A block of a disk of sectors: the two sectors' bytes put through the
// cursor, each half stored on its own, as every sector write is stored.
// The cursor's position is left where it was.
// Both halves of a block that change, on an image of sectors at their
// places in the file (DOS or ProDOS order, a 2IMG's data): one write from
// the first half's place to the end of the other's, the sectors between
// them as the file holds them, so that no stop falls between the halves
// (a directory entry may span them). False, with nothing done, where that
// does not apply (another format, a span past the end of a file cut
// short), and the halves are written one by one.
enum class PairStore : std::uint8_t { not_here, stored, failed };
PairStore store_sector_pair(std::uint16_t track, std::uint32_t first,
                            std::uint32_t second,
                            std::span<const std::uint8_t, block_size> bytes) {
  if (opened.row->store != store_sector_image) return PairStore::not_here;
  const SectorSkew& skew = *opened.row->variant.skew;
  const std::uint64_t places[2] = {
      opened.data_offset +
          sector_place(skew, track, static_cast<std::uint16_t>(first)),
      opened.data_offset +
          sector_place(skew, track, static_cast<std::uint16_t>(second))};
  const std::uint64_t from = std::min(places[0], places[1]);
  const std::uint64_t to = std::max(places[0], places[1]) + sector_size;
  if (to > opened.size || to > file_bytes().size()) return PairStore::not_here;
  if (opened.writes_stopped) {
    errno = EIO;
    return PairStore::failed;
  }
  for (std::uint32_t half = 0; half < 2; ++half) {
    std::memcpy(file_bytes().data() + places[half],
                bytes.data() + half * sector_size, sector_size);
  }
  if (!write_file_bytes(from, file_bytes().subspan(from, to - from))) {
    opened.writes_stopped = true;
    return PairStore::failed;
  }
  return PairStore::stored;
}

bool write_disk_block(std::uint32_t block,
                      std::span<const std::uint8_t, block_size> bytes) {
  constexpr std::uint32_t blocks_per_track = max_sectors_per_track / 2;
  const auto track = static_cast<std::uint16_t>(block / blocks_per_track);
  const std::uint32_t place = 2 * (block % blocks_per_track);
  if (!opened.staging) {
    for (std::uint32_t half = 0; half < 2; ++half) {
      if (!revive_sector(track, logical_sector_at[place + half])) return false;
    }
  }
  // Bytes another writer left unstored go first.
  if (!image_store()) return false;
  // A half that reads as it is to be is not written: a change to one half
  // of a block is one sector write, so a stop between the halves cannot
  // leave a block half changed where only one half changes.
  std::array<bool, 2> changes{};
  for (std::uint32_t half = 0; half < 2; ++half) {
    const auto sector =
        static_cast<std::uint16_t>(logical_sector_at[place + half]);
    const std::uint8_t* now = opened.row->sector(*opened.row, track, sector);
    changes[half] =
        now == nullptr || !sector_readable(track, sector) ||
        std::memcmp(now, bytes.data() + half * sector_size, sector_size) != 0;
  }
  if (changes[0] && changes[1] && !opened.staging) {
    const PairStore pair = store_sector_pair(
        track, logical_sector_at[place], logical_sector_at[place + 1], bytes);
    if (pair != PairStore::not_here) return pair == PairStore::stored;
  }
  const std::uint32_t position = opened.position;
  bool stored = true;
  for (std::uint32_t half = 0; half < 2 && stored; ++half) {
    if (!changes[half]) continue;
    const std::uint32_t sector = logical_sector_at[place + half];
    opened.position =
        (std::uint32_t{track} * max_sectors_per_track + sector) * sector_size;
    for (std::uint32_t i = 0; i < sector_size; ++i)
      image_put(bytes[half * sector_size + i]);
    stored = image_store();
  }
  opened.position = position;
  return stored;
}

// A block of a block volume: the bytes in memory, then in the file at the
// block's place. A mapped file's pages are its own copy (a private
// mapping), made writable for the block; the file changes by the write
// alone.
bool write_volume_block(std::uint32_t block,
                        std::span<const std::uint8_t, block_size> bytes) {
  if (opened.writes_stopped) {
    errno = EIO;
    return false;
  }
  std::uint8_t* base = opened.mapping != nullptr
                           ? static_cast<std::uint8_t*>(opened.mapping)
                           : file_data.data();
  const auto offset = static_cast<std::size_t>(opened.blocks - base) +
                      std::size_t{block} * block_size;
  // A block that holds the bytes already is not written.
  if (std::memcmp(base + offset, bytes.data(), block_size) == 0) return true;
  if (opened.mapping != nullptr) {
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t first = offset / page * page;
    if (mprotect(base + first, offset + block_size - first,
                 PROT_READ | PROT_WRITE) != 0) {
      return false;
    }
  }
  std::memcpy(base + offset, bytes.data(), block_size);
  if (!write_file_bytes(
          offset, std::span<const std::uint8_t>(base + offset, block_size))) {
    opened.writes_stopped = true;
    return false;
  }
  return true;
}

// Reads up to `length` bytes from the start of the file; a read error
// ends the reading as the end of the file does (a folder reads as
// nothing, as before).
std::size_t read_whole_file(std::size_t length) {
  std::size_t got = 0;
  while (got < length) {
    const ssize_t n = pread(opened.descriptor, file_data.data() + got,
                            length - got, static_cast<off_t>(got));
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

// The disk's bytes through the stream view: its sectors in DOS logical
// order, a track's sectors one after another.
std::uint32_t stream_size() {
  return std::uint32_t{track_count} * opened.sectors_per_track * sector_size;
}

ssize_t stream_read(void*, char* buffer, std::size_t size) {
  std::size_t done = 0;
  while (done < size && opened.stream_position < stream_size()) {
    const std::uint32_t index = opened.stream_position / sector_size;
    const std::uint32_t at = opened.stream_position % sector_size;
    const std::uint8_t* bytes = opened.row->sector(
        *opened.row,
        static_cast<std::uint16_t>(index / opened.sectors_per_track),
        static_cast<std::uint16_t>(index % opened.sectors_per_track));
    if (bytes == nullptr) bytes = zero_sector.data();
    const std::size_t count =
        std::min<std::size_t>(size - done, sector_size - at);
    std::memcpy(buffer + done, bytes + at, count);
    done += count;
    opened.stream_position += static_cast<std::uint32_t>(count);
  }
  return static_cast<ssize_t>(done);
}

ssize_t stream_write(void*, const char*, std::size_t) {
  errno = EBADF;
  return -1;
}

int stream_seek(void*, off64_t* offset, int whence) {
  off64_t base = 0;
  if (whence == SEEK_CUR) base = opened.stream_position;
  if (whence == SEEK_END) base = stream_size();
  const off64_t target = base + *offset;
  if (target < 0 || target > off64_t{0x7FFFFFFF}) {
    errno = EINVAL;
    return -1;
  }
  opened.stream_position = static_cast<std::uint32_t>(target);
  *offset = target;
  return 0;
}

int stream_close(void*) {
  const bool stored = opened.dirty_begin == opened.dirty_end || image_store();
  const int saved = errno;
  const bool closed = opened.file == nullptr || std::fclose(opened.file) == 0;
  forget_image();
  if (!stored) errno = saved;
  return stored && closed ? 0 : -1;
}

// The bytes of the sector holding DOS-order offset `at`, kept while the
// cursor stays in it.
std::uint8_t* sector_memory(std::uint32_t at) {
  const std::uint32_t index = at / sector_size;
  if (opened.staging) return staged_disk.data() + index * sector_size;
  if (opened.cursor_sector != index + 1) {
    opened.cursor_sector = index + 1;
    opened.cursor_bytes = opened.row->sector(
        *opened.row, static_cast<std::uint16_t>(index / max_sectors_per_track),
        static_cast<std::uint16_t>(index % max_sectors_per_track));
  }
  return opened.cursor_bytes;
}

// Chooses the row of the first format that claims the bytes held.
void detect_format(const char* name) {
  const ImageHead head{
      std::span<const std::uint8_t>(file_data.data(), opened.held), opened.size,
      name};
  for (const FormatRow* row : format_table) {
    if (row->detect(head)) {
      opened.row = row;
      break;
    }
  }
}

void read_image_file() {
  struct stat status {};
  const bool regular =
      fstat(opened.descriptor, &status) == 0 && S_ISREG(status.st_mode);
  const std::uint64_t length =
      regular ? static_cast<std::uint64_t>(status.st_size) : 0;
  const std::size_t want =
      regular ? static_cast<std::size_t>(
                    std::min<std::uint64_t>(length, max_file_size))
              : max_file_size;
  // A regular file is read as far as detection needs first; the rest only
  // when its row does not map it.
  file_wanted = want;
  const std::size_t first = regular ? std::min(want, head_size) : want;
  opened.held = static_cast<std::uint32_t>(read_whole_file(first));
  opened.in_memory = opened.held;
  opened.size = regular ? length : opened.held;
}

// Opens the format the bytes held are in and puts the stream view in
// place of `image`.
ImageOpening open_format(std::FILE*& image, const char* name, bool for_update) {
  detect_format(name);
  opened.named_row = opened.row;
  opened.dsk_name =
      name_has_extension(name, ".dsk") || name_has_extension(name, ".do");
  if (!opened.row->blocks_only && opened.held < file_wanted) {
    opened.held = opened.in_memory =
        static_cast<std::uint32_t>(read_whole_file(file_wanted));
  }
  file_wanted = 0;
  if (const char* fault = opened.row->open()) {
    refusal = fault;
    forget_image();
    return ImageOpening::refused;
  }
  const cookie_io_functions_t functions{stream_read, stream_write, stream_seek,
                                        stream_close};
  std::FILE* stream = fopencookie(nullptr, for_update ? "r+" : "r", functions);
  if (stream == nullptr) {
    forget_image();
    return ImageOpening::failed;
  }
  image = stream;
  return ImageOpening::opened;
}

}  // namespace

std::span<std::uint8_t> file_bytes() {
  return std::span<std::uint8_t>(file_data.data(), opened.in_memory);
}

bool holds_volume_blocks(std::uint64_t length) {
  constexpr std::uint64_t fewest_blocks = image_size / block_size;
  constexpr std::uint64_t most_blocks = 65535;
  return length % block_size == 0 && length / block_size >= fewest_blocks &&
         length / block_size <= most_blocks;
}

std::uint8_t* no_sector(const FormatRow&, std::uint16_t, std::uint16_t) {
  return nullptr;
}

bool store_no_sector(const FormatRow&, std::uint16_t, std::uint16_t,
                     std::uint16_t, std::uint16_t) {
  errno = EROFS;
  return false;
}

const char* serve_file_blocks(std::uint64_t offset, std::uint32_t count) {
  const std::uint64_t end = offset + std::uint64_t{count} * block_size;
  if (end > opened.size) {
    return "Damaged ProDOS volume: its blocks run past the end of the "
           "file.\n";
  }
  opened.block_count = count;
  if (end <= opened.held) {
    opened.blocks = file_data.data() + offset;
    return nullptr;
  }
  const auto length = static_cast<std::size_t>(end);
  void* mapping =
      mmap(nullptr, length, PROT_READ, MAP_PRIVATE, opened.descriptor, 0);
  if (mapping == MAP_FAILED) {
    return "ProDOS volume that cannot be mapped into memory.\n";
  }
  opened.mapping = mapping;
  opened.mapping_length = length;
  opened.blocks = static_cast<const std::uint8_t*>(mapping) + offset;
  return nullptr;
}

std::span<std::uint8_t, image_size> decoded_disk() {
  return nibble_disk;
}

bool write_file_bytes(std::uint64_t offset,
                      std::span<const std::uint8_t> bytes) {
  if (opened.in_memory_only) {
    // The bytes are those of file_bytes() at `offset`, already changed.
    if (offset + bytes.size() > file_data.size()) {
      errno = EFBIG;
      return false;
    }
    if (bytes.data() != file_data.data() + offset) {
      std::memmove(file_data.data() + offset, bytes.data(), bytes.size());
    }
    opened.changed = true;
    // Past the end of the file as it was read, a write leaves the bytes
    // before it as zeros, as on a file; the padding in memory stays 0xFF
    // for the run and is cleared when the file's bytes are taken.
    for (std::size_t at = offset; at < offset + bytes.size(); ++at) {
      if (at >= opened.held) written_past_end[at / 8] |= 1u << (at % 8);
    }
    opened.file_length = std::max(
        opened.file_length, static_cast<std::uint32_t>(offset + bytes.size()));
    return true;
  }
  if (lseek(opened.descriptor, static_cast<off_t>(offset), SEEK_SET) < 0) {
    return false;
  }
  while (!bytes.empty()) {
    const ssize_t n = write(opened.descriptor, bytes.data(), bytes.size());
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return true;
}

ImageOpening open_image_format(std::FILE*& image, const char* name,
                               bool for_update) {
  forget_image();
  refusal = "";
  opened.file = image;
  opened.descriptor = fileno(image);
  read_image_file();
  return open_format(image, name, for_update);
}

std::span<std::uint8_t> image_file_buffer() {
  forget_image();
  return file_data;
}

ImageOpening open_image_bytes(std::FILE*& image, std::size_t length,
                              const char* name, bool for_update) {
  forget_image();
  refusal = "";
  opened.file = image;
  opened.descriptor = image != nullptr ? fileno(image) : -1;
  opened.held = opened.in_memory = opened.file_length =
      static_cast<std::uint32_t>(std::min(length, file_data.size()));
  opened.size = opened.held;
  opened.in_memory_only = true;
  return open_format(image, name, for_update);
}

bool image_file_changed() {
  return opened.in_memory_only && opened.changed;
}

std::span<const std::uint8_t> image_file_contents() {
  for (std::size_t at = opened.held; at < opened.file_length; ++at) {
    if ((written_past_end[at / 8] & (1u << (at % 8))) == 0) file_data[at] = 0;
  }
  return std::span<const std::uint8_t>(file_data.data(), opened.file_length);
}

const char* image_refusal() {
  return refusal;
}

const FormatRow& image_format() {
  return opened.row != nullptr ? *opened.row : dos_order_row;
}

std::uint16_t image_sectors_per_track() {
  return opened.sectors_per_track;
}

std::uint64_t image_file_size() {
  return opened.size;
}

bool image_is_dsk_file() {
  return opened.row != nullptr && opened.dsk_name && opened.size == image_size;
}

int image_file_number(std::FILE* image) {
  return opened.row != nullptr ? opened.descriptor : fileno(image);
}

bool sector_readable(std::uint16_t track, std::uint16_t sector) {
  return opened.row == nullptr ||
         opened.row->sector(*opened.row, track, sector) != nullptr;
}

bool revive_sector(std::uint16_t track, std::uint16_t sector) {
  if (sector_readable(track, sector)) return true;
  if (!image_format().holds_nibbles) return false;
  // The cursor may hold the sector's old, missing bytes.
  opened.cursor_sector = 0;
  return revive_nibble_sector(track, sector);
}

bool sector_never_written(std::uint16_t track, std::uint16_t sector) {
  if (opened.row == nullptr) return false;
  return opened.row->holds_nibbles &&
         nibble_sector_never_written(track, sector);
}

void stop_image_writes() {
  opened.writes_stopped = true;
}

ConstSectorSpan image_sector(std::uint16_t track, std::uint16_t sector) {
  if (opened.staging) return staged_sector(track, sector);
  return ConstSectorSpan(opened.row->sector(*opened.row, track, sector),
                         sector_size);
}

void begin_image_staging() {
  staged_disk.fill(0);
  opened.staging = true;
  opened.dirty_begin = opened.dirty_end = no_dirty;
}

void end_image_staging() {
  opened.staging = false;
  opened.dirty_begin = opened.dirty_end = no_dirty;
}

ConstSectorSpan staged_sector(std::uint16_t track, std::uint16_t sector) {
  return ConstSectorSpan(
      staged_disk.data() +
          (std::size_t{track} * max_sectors_per_track + sector) * sector_size,
      sector_size);
}

void image_seek(std::uint32_t offset) {
  opened.position = offset;
}

std::uint32_t image_tell() {
  return opened.position;
}

std::uint8_t image_get() {
  // Most reads stay in the sector the cursor is in.
  const std::uint32_t at = opened.position;
  if (opened.cursor_bytes != nullptr && !opened.staging &&
      at / sector_size + 1 == opened.cursor_sector) {
    ++opened.position;
    return opened.cursor_bytes[at % sector_size];
  }
  if (opened.position >= image_size) {
    ++opened.position;
    return 0xFF;
  }
  const std::uint8_t* bytes = sector_memory(opened.position);
  const std::uint8_t value =
      bytes != nullptr ? bytes[opened.position % sector_size] : 0;
  ++opened.position;
  return value;
}

void image_get_span(std::span<std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const std::uint32_t at = opened.position;
    const std::size_t in_sector = sector_size - at % sector_size;
    const std::size_t count = std::min(in_sector, bytes.size() - done);
    const std::uint8_t* from = at < image_size ? sector_memory(at) : nullptr;
    if (from != nullptr) {
      std::memcpy(bytes.data() + done, from + at % sector_size, count);
    } else {
      // Past the disk's end a byte reads as 0xFF; a sector with no memory
      // reads as zeros.
      std::memset(bytes.data() + done, at < image_size ? 0x00 : 0xFF, count);
    }
    opened.position += static_cast<std::uint32_t>(count);
    done += count;
  }
}

void image_put(std::uint8_t value) {
  const std::uint32_t at = opened.position++;
  if (at >= image_size) return;
  std::uint8_t* bytes = sector_memory(at);
  if (bytes == nullptr) return;
  bytes[at % sector_size] = value;
  if (opened.dirty_begin == opened.dirty_end) {
    opened.dirty_begin = at;
    opened.dirty_end = at + 1;
  } else {
    opened.dirty_begin = std::min(opened.dirty_begin, at);
    opened.dirty_end = std::max(opened.dirty_end, at + 1);
  }
}

bool image_store() {
  const std::uint32_t begin = opened.dirty_begin;
  const std::uint32_t end = opened.dirty_end;
  opened.dirty_begin = opened.dirty_end = no_dirty;
  if (begin == end || opened.staging) return true;
  if (opened.writes_stopped) {
    errno = EIO;
    return false;
  }
  for (std::uint32_t index = begin / sector_size; index * sector_size < end;
       ++index) {
    const std::uint32_t start = std::max(begin, index * sector_size);
    const std::uint32_t stop = std::min(end, (index + 1) * sector_size);
    if (!opened.row->store(
            *opened.row,
            static_cast<std::uint16_t>(index / max_sectors_per_track),
            static_cast<std::uint16_t>(index % max_sectors_per_track),
            static_cast<std::uint16_t>(start - index * sector_size),
            static_cast<std::uint16_t>(stop - start))) {
      opened.writes_stopped = true;
      return false;
    }
  }
  return true;
}

std::uint32_t image_block_count() {
  // A disk of 13 sectors a track holds no blocks.
  if (opened.row == nullptr ||
      opened.sectors_per_track != max_sectors_per_track) {
    return 0;
  }
  if (opened.row->blocks_only) return opened.block_count;
  return image_size / block_size;
}

std::uint16_t block_half_sector(std::uint32_t block, std::uint32_t half) {
  return logical_sector_at[2 * (block % (max_sectors_per_track / 2)) + half];
}

bool image_block_held(std::uint32_t block) {
  if (block >= image_block_count()) return false;
  if (!opened.row->bare_sectors) return true;
  // A sector image cut short reads as 0xFF past its end: a block is held
  // when the file holds both its sectors.
  constexpr std::uint32_t blocks_per_track = max_sectors_per_track / 2;
  const auto track = static_cast<std::uint16_t>(block / blocks_per_track);
  const std::uint32_t place = 2 * (block % blocks_per_track);
  for (std::uint32_t half = 0; half < 2; ++half) {
    const std::uint64_t end = std::uint64_t{opened.data_offset} +
                              sector_place(*opened.row->variant.skew, track,
                                           logical_sector_at[place + half]) +
                              sector_size;
    if (end > opened.size) return false;
  }
  return true;
}

std::uint32_t image_blocks_held() {
  std::uint32_t held = 0;
  for (std::uint32_t block = 0; block < image_block_count(); ++block) {
    if (image_block_held(block)) ++held;
  }
  return held;
}

bool read_image_block(std::uint32_t block, BlockSpan out) {
  if (block >= image_block_count()) return false;
  if (opened.row->blocks_only) {
    std::memcpy(out.data(), opened.blocks + std::size_t{block} * block_size,
                block_size);
    return true;
  }
  return read_disk_block(*opened.row, block, out);
}

bool write_image_block(std::uint32_t block,
                       std::span<const std::uint8_t, block_size> bytes) {
  if (block >= image_block_count()) {
    errno = EINVAL;
    return false;
  }
  if (opened.row->blocks_only) return write_volume_block(block, bytes);
  return write_disk_block(block, bytes);
}

bool image_block_readable(std::uint32_t block) {
  if (block >= image_block_count()) return false;
  if (opened.row->blocks_only) return true;
  constexpr std::uint32_t blocks_per_track = max_sectors_per_track / 2;
  const auto track = static_cast<std::uint16_t>(block / blocks_per_track);
  const std::uint32_t place = 2 * (block % blocks_per_track);
  return opened.row->sector(*opened.row, track, logical_sector_at[place]) !=
             nullptr &&
         opened.row->sector(*opened.row, track, logical_sector_at[place + 1]) !=
             nullptr;
}

bool read_image_block_in_order(const FormatRow& order, std::uint32_t block,
                               BlockSpan out) {
  if (block >= image_size / block_size) return false;
  return read_disk_block(order, block, out);
}

bool image_holds_sectors() {
  return opened.row == nullptr || !opened.row->blocks_only;
}

const FormatRow& image_named_format() {
  return opened.named_row != nullptr ? *opened.named_row : dos_order_row;
}

bool sector_order_open_to_choice() {
  return opened.row != nullptr && opened.row->bare_sectors &&
         opened.size == image_size && opened.held == image_size;
}

ConstSectorSpan sector_in_order(const FormatRow& order, std::uint16_t track,
                                std::uint16_t sector) {
  return ConstSectorSpan(order.sector(order, track, sector), sector_size);
}

void use_sector_order(const FormatRow& order) {
  opened.row = &order;
  opened.cursor_sector = 0;
}

}  // namespace dfy
