// NIB (.nib): 35 tracks of 6,656 disk nibbles, one to a byte, with no
// header. A file of exactly that size is a NIB; a file named .nib, or one
// whose first track reads as nibbles, of any other size is a NIB cut
// short or run long, and is refused.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdio>

#include "image/gcr.h"
#include "image/image_state.h"
#include "image/nibble_disk.h"
#include "image/nibble_track.h"
#include "image/nibble_track_13.h"

namespace dfy {
namespace {

// Each track takes this many nibbles, however long its own layout is (the
// rest is sync nibbles).
constexpr std::uint32_t track_size = 6656;
constexpr std::uint32_t file_size = track_size * track_count;
static_assert(file_size == 232960);
static_assert(track_nibbles <= track_size);
static_assert(max_track_nibbles_13 <= track_size);

// Whether the bytes read look like the start of a nibble track: every one
// with its top bit set, and an address prologue among them.
bool reads_as_nibbles(std::span<const std::uint8_t> bytes) {
  const std::span<const std::uint8_t> first =
      bytes.first(std::min<std::size_t>(bytes.size(), track_size));
  if (first.size() < address_prologue.size()) return false;
  if (!std::all_of(first.begin(), first.end(),
                   [](std::uint8_t b) { return (b & 0x80) != 0; })) {
    return false;
  }
  const auto found = [&](const std::array<std::uint8_t, 3>& prologue) {
    return std::search(first.begin(), first.end(), prologue.begin(),
                       prologue.end()) != first.end();
  };
  return found(address_prologue) || found(address_prologue_13);
}

bool detect(const ImageHead& head) {
  if (head.size == file_size) return true;
  if (head.size == image_size) return false;  // a sector image, misnamed
  return name_has_extension(head.name, ".nib") || reads_as_nibbles(head.bytes);
}

const char* open() {
  if (opened.size != file_size || opened.held != file_size) {
    static std::array<char, 64> line;
    std::snprintf(line.data(), line.size(),
                  "Damaged NIB image: %llu bytes, not %lu.\n",
                  static_cast<unsigned long long>(opened.size),
                  static_cast<unsigned long>(file_size));
    return line.data();
  }
  NibbleTracks tracks{};
  for (std::uint32_t t = 0; t < track_count; ++t)
    tracks[t] = {t * track_size, track_size};
  opened.sectors_per_track = open_nibble_image(
      file_bytes(), NibbleCoding::bytes, tracks, decoded_disk());
  return nullptr;
}

std::uint8_t* sector_of(const FormatRow&, std::uint16_t track,
                        std::uint16_t sector) {
  return nibble_disk_sector(track, sector);
}

bool store(const FormatRow& row, std::uint16_t track, std::uint16_t sector,
           std::uint16_t, std::uint16_t) {
  if (!nibble_sector_writable(track, sector)) {
    errno = ENOSPC;
    return false;
  }
  FileRange changed{};
  encode_nibble_sector(
      file_bytes(), track, sector,
      ConstSectorSpan(sector_of(row, track, sector), sector_size), &changed);
  return write_file_bytes(changed.offset,
                          file_bytes().subspan(changed.offset, changed.length));
}

std::span<const std::uint8_t> encode(const FormatRow&, DiskData disk,
                                     std::uint8_t volume,
                                     const DiskShape& shape,
                                     std::span<std::uint8_t> out) {
  static TrackNibbles track;
  const std::span<std::uint8_t> file = out.first(file_size);
  std::fill(file.begin(), file.end(), sync_nibble);
  if (shape.sectors_per_track != max_sectors_per_track) {
    static Track13 old_track;
    for (std::uint8_t t = 0; t < track_count; ++t) {
      encode_track_13(
          std::span<const std::uint8_t, max_sectors_per_track * sector_size>(
              disk.data() +
                  std::size_t{t} * max_sectors_per_track * sector_size,
              max_sectors_per_track * sector_size),
          t, volume, written_sectors(shape, t), false, old_track);
      std::copy_n(old_track.nibbles.begin(), old_track.count,
                  file.begin() + std::size_t{t} * track_size);
    }
    return file;
  }
  for (std::uint8_t t = 0; t < track_count; ++t) {
    encode_track_nibbles(
        TrackData(
            disk.data() + std::size_t{t} * max_sectors_per_track * sector_size,
            max_sectors_per_track * sector_size),
        t, volume, track);
    std::copy(track.nibbles.begin(), track.nibbles.end(),
              file.begin() + std::size_t{t} * track_size);
  }
  return file;
}

}  // namespace

const FormatRow nib_row{.name = "nib",
                        .extension = ".nib",
                        .made_by_name = true,
                        .word_place = 4,
                        .detect = detect,
                        .open = open,
                        .sector = sector_of,
                        .store = store,
                        .encode = encode,
                        .holds_nibbles = true,
                        .geometries = Geometries::both};

}  // namespace dfy
