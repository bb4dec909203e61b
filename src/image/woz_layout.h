// The layout of WOZ files (versions 1 and 2) as this program writes them:
// a 12-byte header, then the INFO, TMAP and TRKS chunks. Every chunk is a
// four-letter id, a 32-bit little-endian size and that many bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace dfy {

// "WOZ1" or "WOZ2", then FF 0A 0D 0A, then the CRC-32 of every byte from
// woz_crc_start to the end of the file.
inline constexpr std::array<std::uint8_t, 4> woz1_magic{'W', 'O', 'Z', '1'};
inline constexpr std::array<std::uint8_t, 4> woz2_magic{'W', 'O', 'Z', '2'};
inline constexpr std::array<std::uint8_t, 4> woz_magic_tail{0xFF, 0x0A, 0x0D,
                                                            0x0A};
inline constexpr std::size_t woz_crc_offset = 8;
inline constexpr std::size_t woz_crc_start = 12;

inline constexpr std::size_t chunk_header_size = 8;

// INFO: 60 bytes at offset 20.
inline constexpr std::size_t woz_info_offset = 12 + chunk_header_size;
inline constexpr std::size_t woz_info_size = 60;
inline constexpr std::size_t info_version = 0;
inline constexpr std::size_t info_disk_type = 1;  // 1: 5.25-inch disk
inline constexpr std::size_t info_write_protected = 2;
inline constexpr std::size_t info_synchronized = 3;
inline constexpr std::size_t info_cleaned = 4;
inline constexpr std::size_t info_creator = 5;  // 32 bytes, space padded
inline constexpr std::size_t info_creator_size = 32;
// Version 2 only:
inline constexpr std::size_t info_disk_sides = 37;
inline constexpr std::size_t info_boot_format = 38;
inline constexpr std::size_t info_bit_timing = 39;     // in 125 ns units
inline constexpr std::size_t info_largest_track = 44;  // in 512-byte blocks
inline constexpr std::uint8_t disk_type_5_25 = 1;
inline constexpr std::uint8_t bit_timing_5_25 = 32;  // 4 microseconds

// TMAP: for each of 160 quarter tracks, the TRKS entry that holds its bit
// stream, or no_track. Whole track t is at quarter track 4t; the quarter
// tracks next to it (4t - 1 and 4t + 1) read the same stream.
inline constexpr std::size_t woz_tmap_offset =
    woz_info_offset + woz_info_size + chunk_header_size;
inline constexpr std::size_t woz_tmap_size = 160;
inline constexpr std::uint8_t no_track = 0xFF;

// TRKS starts right after TMAP.
inline constexpr std::size_t woz_trks_offset =
    woz_tmap_offset + woz_tmap_size + chunk_header_size;
static_assert(woz_trks_offset == 256);

// Version 1: one 6,656-byte record per track: the bit stream, then the
// bytes it uses, its bit count and splice information.
inline constexpr std::size_t woz1_track_record_size = 6656;
inline constexpr std::size_t woz1_bits_size = 6646;
inline constexpr std::size_t woz1_bytes_used = 6646;    // 16 bits
inline constexpr std::size_t woz1_bit_count = 6648;     // 16 bits
inline constexpr std::size_t woz1_splice_point = 6650;  // 16 bits, FFFF none
inline constexpr std::size_t woz1_splice_nibble = 6652;
inline constexpr std::size_t woz1_splice_bit_count = 6653;
inline constexpr std::uint16_t woz1_no_splice = 0xFFFF;

// Version 2: 160 eight-byte entries (first block, block count, bit
// count), then each track's bit stream in whole 512-byte blocks counted
// from the start of the file; the first stream is at block 3.
inline constexpr std::size_t woz2_track_entries = 160;
inline constexpr std::size_t woz2_entry_size = 8;
inline constexpr std::size_t woz2_entry_start_block = 0;  // 16 bits
inline constexpr std::size_t woz2_entry_block_count = 2;  // 16 bits
inline constexpr std::size_t woz2_entry_bit_count = 4;    // 32 bits
inline constexpr std::size_t woz_block_size = 512;
inline constexpr std::size_t woz2_first_track_block = 3;
static_assert(woz_trks_offset + woz2_track_entries * woz2_entry_size ==
              woz2_first_track_block * woz_block_size);

}  // namespace dfy
