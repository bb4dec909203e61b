// 2IMG (.2mg): a 64-byte header, numbers little endian, then the disk's
// data in DOS or ProDOS order wherever the header says. The header's
// format field decides the order.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>

#include "image/disk_image.h"
#include "image/image_state.h"
#include "image/image_writer.h"
#include "image/sector_image.h"

namespace dfy {
namespace {

constexpr std::size_t header_size = 64;
constexpr std::array<std::uint8_t, 4> magic{'2', 'I', 'M', 'G'};
constexpr std::size_t creator_field = 4;        // four letters
constexpr std::size_t header_length_field = 8;  // 16 bits
constexpr std::size_t version_field = 10;       // 16 bits
constexpr std::size_t format_field = 12;        // 32 bits
constexpr std::size_t flags_field = 16;         // 32 bits
constexpr std::size_t blocks_field = 20;        // 32 bits
constexpr std::size_t data_offset_field = 24;   // 32 bits
constexpr std::size_t data_length_field = 28;   // 32 bits

// Values of the format field.
constexpr std::uint32_t dos_order_data = 0;
constexpr std::uint32_t prodos_order_data = 1;
constexpr std::uint32_t nibble_data = 2;

// Flags: the low byte holds the disk volume when this bit is set.
constexpr std::uint32_t volume_valid = 0x100;

// The creator named in the headers this program writes.
constexpr std::array<std::uint8_t, 4> creator_id{'D', 'F', 'R', 'Y'};

bool has_magic(const ImageHead& head) {
  return head.bytes.size() >= magic.size() &&
         std::equal(magic.begin(), magic.end(), head.bytes.begin());
}

std::uint32_t format_of(const ImageHead& head) {
  return head.bytes.size() >= format_field + 4
             ? get_u32le(head.bytes, format_field)
             : dos_order_data;
}

// The header and the disk's data in the row's sector order.
std::span<const std::uint8_t> encode(const FormatRow& row, DiskData disk,
                                     std::uint8_t volume, const DiskShape&,
                                     std::span<std::uint8_t> out) {
  const bool prodos = row.variant.skew == &prodos_order_skew;
  const std::span<std::uint8_t> file = out.first(header_size + image_size);
  std::fill_n(file.begin(), header_size, std::uint8_t{0});
  std::copy(magic.begin(), magic.end(), file.begin());
  std::copy(creator_id.begin(), creator_id.end(), file.begin() + creator_field);
  put_u16le(file, header_length_field, header_size);
  put_u16le(file, version_field, 1);
  put_u32le(file, format_field, prodos ? prodos_order_data : dos_order_data);
  put_u32le(file, flags_field, volume_valid | volume);
  put_u32le(file, blocks_field, prodos ? image_size / 512 : 0);
  put_u32le(file, data_offset_field, header_size);
  put_u32le(file, data_length_field, image_size);
  lay_out_sectors(*row.variant.skew, disk, file.subspan(header_size));
  return file;
}

// The data length of the header, when the header is there.
std::uint32_t data_length_of(const ImageHead& head) {
  return head.bytes.size() >= data_length_field + 4
             ? get_u32le(head.bytes, data_length_field)
             : 0;
}

// A ProDOS-order 2IMG of a volume other than one 143,360-byte disk: its
// data is blocks.
bool detect_blocks(const ImageHead& head) {
  return has_magic(head) && format_of(head) == prodos_order_data &&
         data_length_of(head) != image_size &&
         holds_volume_blocks(data_length_of(head));
}

const char* open_blocks() {
  const std::span<const std::uint8_t> file = file_bytes();
  const std::uint32_t offset = get_u32le(file, data_offset_field);
  if (offset < header_size) {
    return "Damaged 2IMG image: the disk data starts inside the header.\n";
  }
  const std::uint32_t length = get_u32le(file, data_length_field);
  if (std::uint64_t{offset} + length > opened.size) {
    return "Damaged 2IMG image: the disk data runs past the end of the "
           "file.\n";
  }
  opened.data_offset = offset;
  return serve_file_blocks(offset, length / block_size);
}

bool detect_prodos(const ImageHead& head) {
  return has_magic(head) && format_of(head) == prodos_order_data;
}

// Every other 2IMG, to be refused when it opens if it holds no disk in
// DOS order.
bool detect_dos(const ImageHead& head) {
  return has_magic(head);
}

const char* open() {
  const std::span<const std::uint8_t> file = file_bytes();
  if (file.size() < header_size) {
    return "Damaged 2IMG image: the header is cut short.\n";
  }
  const std::uint32_t format = get_u32le(file, format_field);
  if (format == nibble_data) {
    return "2IMG image of nibbles: dfy reads 2IMG images of sectors.\n";
  }
  if (format != dos_order_data && format != prodos_order_data) {
    static std::array<char, 64> line;
    std::snprintf(line.data(), line.size(),
                  "Damaged 2IMG image: unknown data format %lu.\n",
                  static_cast<unsigned long>(format));
    return line.data();
  }
  const std::uint32_t length = get_u32le(file, data_length_field);
  if (length != image_size) {
    static std::array<char, 96> line;
    std::snprintf(line.data(), line.size(),
                  "2IMG image of %lu data bytes: dfy reads disks of 143360 "
                  "bytes.\n",
                  static_cast<unsigned long>(length));
    return line.data();
  }
  const std::uint32_t offset = get_u32le(file, data_offset_field);
  if (offset < header_size) {
    return "Damaged 2IMG image: the disk data starts inside the header.\n";
  }
  if (std::uint64_t{offset} + image_size > opened.size ||
      std::uint64_t{offset} + image_size > opened.held) {
    return "Damaged 2IMG image: the disk data runs past the end of the "
           "file.\n";
  }
  opened.data_offset = offset;
  return nullptr;
}

}  // namespace

std::array<std::uint8_t, two_img_header_size> two_img_volume_header(
    std::uint32_t blocks) {
  static_assert(two_img_header_size == header_size);
  std::array<std::uint8_t, header_size> header{};
  std::copy(magic.begin(), magic.end(), header.begin());
  std::copy(creator_id.begin(), creator_id.end(),
            header.begin() + creator_field);
  put_u16le(header, header_length_field, header_size);
  put_u16le(header, version_field, 1);
  put_u32le(header, format_field, prodos_order_data);
  put_u32le(header, blocks_field, blocks);
  put_u32le(header, data_offset_field, header_size);
  put_u32le(header, data_length_field, blocks * block_size);
  return header;
}

const FormatRow two_img_blocks_row{.name = "2mg",
                                   .extension = ".2mg",
                                   .made_by_name = false,
                                   .detect = detect_blocks,
                                   .open = open_blocks,
                                   .sector = no_sector,
                                   .store = store_no_sector,
                                   .encode = encode,
                                   .blocks_only = true,
                                   .variant = {.skew = &prodos_order_skew}};

const FormatRow two_img_prodos_row{.name = "2mg",
                                   .extension = ".2mg",
                                   .made_by_name = false,
                                   .detect = detect_prodos,
                                   .open = open,
                                   .sector = sector_image_sector,
                                   .store = store_sector_image,
                                   .encode = encode,
                                   .variant = {.skew = &prodos_order_skew}};

const FormatRow two_img_dos_row{.name = "2mg",
                                .extension = ".2mg",
                                .made_by_name = true,
                                .word_place = 3,
                                .detect = detect_dos,
                                .open = open,
                                .sector = sector_image_sector,
                                .store = store_sector_image,
                                .encode = encode,
                                .variant = {.skew = &dos_order_skew}};

}  // namespace dfy
