// Laying out a new Pascal volume.
#include "pascal/volume_layout.h"

#include <algorithm>

#include "image/disk_image.h"

namespace dfy {
namespace {

constinit std::uint32_t blocks_in_use = 0;
std::array<std::uint8_t, std::size_t{pascal_most_layout_blocks} * block_size>
    volume;

std::span<std::uint8_t> record_of(std::size_t index) {
  return std::span(volume).subspan(
      std::size_t{pascal_directory_block} * block_size +
          index * pascal_record_size,
      pascal_record_size);
}

bool overlap(const PascalLayoutFile& a, const PascalLayoutFile& b) {
  return a.next_block > a.first_block && b.next_block > b.first_block &&
         a.first_block < b.next_block && b.first_block < a.next_block;
}

}  // namespace

PascalLayoutCheck check_pascal_layout_file(
    std::span<const PascalLayoutFile> files, std::size_t index,
    std::uint32_t block_count) {
  const PascalLayoutFile& file = files[index];
  if (file.first_block < pascal_directory_end) {
    return {PascalLayoutFault::in_directory, 0};
  }
  if (file.first_block >= block_count || file.next_block > block_count) {
    return {PascalLayoutFault::outside, 0};
  }
  if (file.next_block < file.first_block) {
    return {PascalLayoutFault::next_before_first, 0};
  }
  if (file.last_bytes == 0 || file.last_bytes > block_size) {
    return {PascalLayoutFault::bad_last_bytes, 0};
  }
  for (std::size_t i = 0; i < index; ++i) {
    if (overlap(files[i], file)) return {PascalLayoutFault::overlaps, i};
  }
  return {PascalLayoutFault::none, 0};
}

void begin_pascal_volume(std::uint32_t block_count) {
  blocks_in_use = block_count;
  std::fill_n(volume.begin(), std::size_t{block_count} * block_size,
              std::uint8_t{0});
}

std::span<std::uint8_t> pascal_volume_blocks(std::uint32_t first,
                                             std::uint32_t count) {
  return std::span(volume).subspan(std::size_t{first} * block_size,
                                   std::size_t{count} * block_size);
}

void lay_out_pascal_directory(const PascalLayoutHeader& header,
                              std::span<const PascalLayoutFile> files,
                              std::span<const std::uint8_t> rest) {
  const std::span<std::uint8_t> directory =
      pascal_volume_blocks(pascal_directory_block, pascal_directory_blocks);
  std::fill(directory.begin(), directory.end(), std::uint8_t{0});
  const std::span<std::uint8_t> head = record_of(0);
  put_u16le(head, pascal_first_block_field, 0);
  put_u16le(head, pascal_next_block_field, pascal_directory_end);
  put_u16le(head, pascal_kind_field, 0);
  std::copy(header.name.begin(), header.name.end(),
            head.begin() + pascal_name_length_field);
  put_u16le(head, pascal_block_count_field, header.block_count);
  put_u16le(head, pascal_file_count_field,
            static_cast<std::uint16_t>(files.size()));
  put_u16le(head, pascal_last_access_field, header.last_access);
  put_u16le(head, pascal_date_set_field, header.date_set);
  std::copy(header.reserved.begin(), header.reserved.end(),
            head.begin() + pascal_reserved_field);
  for (std::size_t i = 0; i < files.size(); ++i) {
    const PascalLayoutFile& file = files[i];
    const std::span<std::uint8_t> record = record_of(i + 1);
    put_u16le(record, pascal_first_block_field, file.first_block);
    put_u16le(record, pascal_next_block_field, file.next_block);
    put_u16le(record, pascal_kind_field, file.kind_word);
    std::copy(file.name.begin(), file.name.end(),
              record.begin() + pascal_name_length_field);
    put_u16le(record, pascal_last_bytes_field, file.last_bytes);
    put_u16le(record, pascal_modified_field, file.modified);
  }
  const std::size_t used = (files.size() + 1) * pascal_record_size;
  std::copy(rest.begin(), rest.end(),
            directory.begin() + static_cast<std::ptrdiff_t>(used));
}

std::span<const std::uint8_t> pascal_volume_bytes() {
  return std::span<const std::uint8_t>(volume).first(
      std::size_t{blocks_in_use} * block_size);
}

void pascal_volume_as_disk(std::span<std::uint8_t, image_size> disk) {
  constexpr std::uint32_t blocks_per_track = max_sectors_per_track / 2;
  for (std::uint32_t block = 0; block < pascal_floppy_blocks; ++block) {
    const std::uint32_t track = block / blocks_per_track;
    for (std::uint32_t half = 0; half < 2; ++half) {
      const std::size_t place = std::size_t{track} * max_sectors_per_track +
                                block_half_sector(block, half);
      std::copy_n(
          volume.begin() +
              static_cast<std::ptrdiff_t>(std::size_t{block} * block_size +
                                          half * sector_size),
          sector_size,
          disk.begin() + static_cast<std::ptrdiff_t>(place * sector_size));
    }
  }
}

}  // namespace dfy
