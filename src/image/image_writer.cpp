#include "image/image_writer.h"

#include <algorithm>
#include <array>

#include "image/crc32.h"
#include "image/nibble_track.h"
#include "image/prodos_order.h"
#include "image/two_img_layout.h"
#include "image/woz_layout.h"

namespace dfy {
namespace {

constexpr std::size_t track_bytes =
    std::size_t{sectors_per_track} * sector_size;

// A WOZ 2 track takes whole 512-byte blocks.
constexpr std::size_t woz2_track_blocks =
    (track_bit_bytes + woz_block_size - 1) / woz_block_size;
static_assert(track_bit_bytes <= woz1_bits_size);

constexpr std::size_t woz1_file_size =
    woz_trks_offset + track_count * woz1_track_record_size;
constexpr std::size_t woz2_file_size =
    (woz2_first_track_block + track_count * woz2_track_blocks) * woz_block_size;

constexpr std::size_t largest_file_size =
    std::max({std::size_t{image_size} + two_img_header_size,
              std::size_t{nib_image_size}, woz1_file_size, woz2_file_size});

// The creator named in 2IMG and WOZ headers.
constexpr std::array<std::uint8_t, 4> two_img_creator_id{'D', 'F', 'R', 'Y'};
constexpr char woz_creator_name[] = "dosferry";

std::array<std::uint8_t, largest_file_size> file_buffer;
TrackNibbles track_nibbles_buffer;

void put_u16(std::span<std::uint8_t> file, std::size_t at,
             std::uint16_t value) {
  file[at] = static_cast<std::uint8_t>(value & 0xFF);
  file[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void put_u32(std::span<std::uint8_t> file, std::size_t at,
             std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) {
    file[at + i] = static_cast<std::uint8_t>((value >> (8 * i)) & 0xFF);
  }
}

template <std::size_t N>
void put_bytes(std::span<std::uint8_t> file, std::size_t at,
               const std::array<std::uint8_t, N>& bytes) {
  std::copy(bytes.begin(), bytes.end(), file.begin() + at);
}

void put_chunk_header(std::span<std::uint8_t> file, std::size_t at,
                      const char (&id)[5], std::uint32_t size) {
  for (std::size_t i = 0; i < 4; ++i) {
    file[at + i] = static_cast<std::uint8_t>(id[i]);
  }
  put_u32(file, at + 4, size);
}

TrackData track_of(DiskData disk, std::size_t track) {
  return TrackData(disk.data() + track * track_bytes, track_bytes);
}

void copy_prodos_order(DiskData disk, std::span<std::uint8_t> out) {
  for (std::uint16_t t = 0; t < track_count; ++t) {
    for (std::uint16_t s = 0; s < sectors_per_track; ++s) {
      const auto from =
          disk.begin() + (t * sectors_per_track + s) * sector_size;
      std::copy(from, from + sector_size,
                out.begin() + prodos_order_offset(t, s));
    }
  }
}

std::span<const std::uint8_t> encode_two_img(DiskData disk, bool prodos,
                                             std::uint8_t volume) {
  const std::span<std::uint8_t> file(file_buffer.data(),
                                     two_img_header_size + image_size);
  std::fill_n(file.begin(), two_img_header_size, std::uint8_t{0});
  put_bytes(file, 0, two_img_magic);
  put_bytes(file, two_img_creator, two_img_creator_id);
  put_u16(file, two_img_header_length, two_img_header_size);
  put_u16(file, two_img_version, 1);
  put_u32(file, two_img_format,
          prodos ? two_img_prodos_order : two_img_dos_order);
  put_u32(file, two_img_flags, two_img_volume_valid | volume);
  put_u32(file, two_img_blocks, prodos ? image_size / 512 : 0);
  put_u32(file, two_img_data_offset, two_img_header_size);
  put_u32(file, two_img_data_length, image_size);
  const auto data = file.subspan(two_img_header_size);
  if (prodos) {
    copy_prodos_order(disk, data);
  } else {
    std::copy(disk.begin(), disk.end(), data.begin());
  }
  return file;
}

std::span<const std::uint8_t> encode_nib(DiskData disk, std::uint8_t volume) {
  const std::span<std::uint8_t> file(file_buffer.data(), nib_image_size);
  std::fill(file.begin(), file.end(), sync_nibble);
  for (std::uint8_t t = 0; t < track_count; ++t) {
    encode_track_nibbles(track_of(disk, t), t, volume, track_nibbles_buffer);
    std::copy(track_nibbles_buffer.nibbles.begin(),
              track_nibbles_buffer.nibbles.end(),
              file.begin() + t * nib_track_size);
  }
  return file;
}

void put_woz_info(std::span<std::uint8_t> file, bool version2) {
  put_chunk_header(file, woz_info_offset - chunk_header_size, "INFO",
                   woz_info_size);
  const auto info = file.subspan(woz_info_offset, woz_info_size);
  info[info_version] = version2 ? 2 : 1;
  info[info_disk_type] = disk_type_5_25;
  info[info_write_protected] = 0;
  info[info_synchronized] = 0;
  info[info_cleaned] = 1;
  std::fill_n(info.begin() + info_creator, info_creator_size,
              std::uint8_t{' '});
  std::copy(std::begin(woz_creator_name), std::end(woz_creator_name) - 1,
            info.begin() + info_creator);
  if (version2) {
    info[info_disk_sides] = 1;
    info[info_boot_format] = 0;  // a data disk: no boot sector to tell
    info[info_bit_timing] = bit_timing_5_25;
    put_u16(info, info_largest_track, woz2_track_blocks);
  }
}

void put_woz_tmap(std::span<std::uint8_t> file) {
  put_chunk_header(file, woz_tmap_offset - chunk_header_size, "TMAP",
                   woz_tmap_size);
  const auto tmap = file.subspan(woz_tmap_offset, woz_tmap_size);
  std::fill(tmap.begin(), tmap.end(), no_track);
  for (std::size_t t = 0; t < track_count; ++t) {
    const std::size_t quarter = 4 * t;
    if (quarter > 0) tmap[quarter - 1] = static_cast<std::uint8_t>(t);
    tmap[quarter] = static_cast<std::uint8_t>(t);
    tmap[quarter + 1] = static_cast<std::uint8_t>(t);
  }
}

// The bit stream of track `t` into `out`.
void put_track_bits(DiskData disk, std::uint8_t t, std::uint8_t volume,
                    std::span<std::uint8_t> out) {
  encode_track_nibbles(track_of(disk, t), t, volume, track_nibbles_buffer);
  encode_track_bits(track_nibbles_buffer, out.first<track_bit_bytes>());
}

std::span<const std::uint8_t> encode_woz(DiskData disk, bool version2,
                                         std::uint8_t volume) {
  const std::size_t size = version2 ? woz2_file_size : woz1_file_size;
  const std::span<std::uint8_t> file(file_buffer.data(), size);
  std::fill(file.begin(), file.end(), std::uint8_t{0});
  put_bytes(file, 0, version2 ? woz2_magic : woz1_magic);
  put_bytes(file, 4, woz_magic_tail);
  put_woz_info(file, version2);
  put_woz_tmap(file);
  put_chunk_header(file, woz_trks_offset - chunk_header_size, "TRKS",
                   static_cast<std::uint32_t>(size - woz_trks_offset));
  for (std::uint8_t t = 0; t < track_count; ++t) {
    if (version2) {
      const std::size_t entry = woz_trks_offset + t * woz2_entry_size;
      const std::size_t block = woz2_first_track_block + t * woz2_track_blocks;
      put_u16(file, entry + woz2_entry_start_block,
              static_cast<std::uint16_t>(block));
      put_u16(file, entry + woz2_entry_block_count, woz2_track_blocks);
      put_u32(file, entry + woz2_entry_bit_count, track_bit_count);
      put_track_bits(disk, t, volume, file.subspan(block * woz_block_size));
    } else {
      const auto record = file.subspan(
          woz_trks_offset + t * woz1_track_record_size, woz1_track_record_size);
      put_track_bits(disk, t, volume, record);
      put_u16(record, woz1_bytes_used, track_bit_bytes);
      put_u16(record, woz1_bit_count, track_bit_count);
      put_u16(record, woz1_splice_point, woz1_no_splice);
    }
  }
  put_u32(file, woz_crc_offset, crc32(file.subspan(woz_crc_start)));
  return file;
}

}  // namespace

std::span<const std::uint8_t> encode_image(DiskData disk, ImageFormat format,
                                           std::uint8_t volume) {
  switch (format) {
    case ImageFormat::dos_order:
      std::copy(disk.begin(), disk.end(), file_buffer.begin());
      return std::span<const std::uint8_t>(file_buffer.data(), image_size);
    case ImageFormat::prodos_order: {
      const std::span<std::uint8_t> file(file_buffer.data(), image_size);
      copy_prodos_order(disk, file);
      return file;
    }
    case ImageFormat::two_img_dos:
      return encode_two_img(disk, false, volume);
    case ImageFormat::two_img_prodos:
      return encode_two_img(disk, true, volume);
    case ImageFormat::nib:
      return encode_nib(disk, volume);
    case ImageFormat::woz1:
      return encode_woz(disk, false, volume);
    case ImageFormat::woz2:
      return encode_woz(disk, true, volume);
  }
  return {};
}

bool write_image(std::FILE* out, DiskData disk, ImageFormat format,
                 std::uint8_t volume) {
  const auto bytes = encode_image(disk, format, volume);
  return std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size() &&
         std::fflush(out) == 0;
}

}  // namespace dfy
