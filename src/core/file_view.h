// A file's bytes as the converters read them: either bytes that lie one
// after another, or blocks of 256 bytes in file order, each a data sector
// gathered into memory or a hole, which reads as 256 zero bytes. A view
// only reads; what it shows stays valid until the next file is gathered.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>

#include "core/disk_geometry.h"

namespace dfy {

// The place of a hole in a view's block table.
inline constexpr std::uint16_t hole_block = 0xFFFF;

struct FileView {
  // The bytes; with a block table, the data sectors it names, 256 bytes
  // each.
  std::span<const std::uint8_t> data;
  // Per block of the file: its sector's place in `data`, or hole_block.
  // Empty when `data` is the file itself.
  std::span<const std::uint16_t> blocks = {};

  bool contiguous() const { return blocks.empty(); }

  std::size_t size() const {
    return contiguous() ? data.size() : blocks.size() * sector_size;
  }

  // The bytes from `offset` to the end of its block (to the end of the
  // data when contiguous); zeros for a hole.
  std::span<const std::uint8_t> piece(std::size_t offset) const {
    if (contiguous()) return data.subspan(offset);
    static constexpr std::array<std::uint8_t, sector_size> zeros{};
    const std::uint16_t block = blocks[offset / sector_size];
    const std::size_t within = offset % sector_size;
    if (block == hole_block) return std::span(zeros).subspan(within);
    return data.subspan(std::size_t{block} * sector_size + within,
                        sector_size - within);
  }

  // Whether the block of `offset` is a hole.
  bool hole_at(std::size_t offset) const {
    return !contiguous() && blocks[offset / sector_size] == hole_block;
  }

  std::uint8_t operator[](std::size_t offset) const { return piece(offset)[0]; }

  // Copies up to out.size() bytes from `offset` into `out`; returns how
  // many there were.
  std::size_t copy(std::size_t offset, std::span<std::uint8_t> out) const {
    std::size_t done = 0;
    while (done < out.size() && offset + done < size()) {
      const std::span<const std::uint8_t> part = piece(offset + done);
      const std::size_t n = std::min(part.size(), out.size() - done);
      std::copy_n(part.begin(), n, out.begin() + static_cast<long>(done));
      done += n;
    }
    return done;
  }
};

// A converter of `out`: the host form of a file's bytes on a stream.
using FileConverter = void (*)(const FileView& file, std::FILE* out);

}  // namespace dfy
