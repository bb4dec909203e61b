// WOZ (.woz), versions 1 and 2, of a 5.25-inch disk: a 12-byte header
// ("WOZ1" or "WOZ2", FF 0A 0D 0A, then the CRC-32 of every later byte),
// then chunks, each a four-letter id, a 32-bit little-endian size and that
// many bytes. INFO tells the disk type, TMAP which TRKS entry holds each
// quarter track's bit stream, TRKS the streams. A write keeps the CRC
// right: it is folded forward from the bytes that changed (zlib's crc32
// and crc32_combine), never read again over the whole file.
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <string_view>

#include "image/image_state.h"
#include "image/nibble_disk.h"
#include "image/nibble_track.h"
#include "image/nibble_track_13.h"

namespace dfy {
namespace {

constexpr std::array<std::uint8_t, 4> woz1_magic{'W', 'O', 'Z', '1'};
constexpr std::array<std::uint8_t, 4> woz2_magic{'W', 'O', 'Z', '2'};
constexpr std::array<std::uint8_t, 4> magic_tail{0xFF, 0x0A, 0x0D, 0x0A};
constexpr std::size_t crc_field = 8;
constexpr std::size_t crc_start = 12;  // the CRC covers the rest of the file
constexpr std::size_t chunk_header_size = 8;

// INFO: 60 bytes, the first chunk of the files written here.
constexpr std::size_t info_offset = crc_start + chunk_header_size;
constexpr std::size_t info_size = 60;
constexpr std::size_t info_version = 0;
constexpr std::size_t info_disk_type = 1;  // 1: 5.25-inch, 2: 3.5-inch
constexpr std::size_t info_write_protected = 2;
constexpr std::size_t info_synchronized = 3;
constexpr std::size_t info_cleaned = 4;
constexpr std::size_t info_creator = 5;  // 32 bytes, space padded
constexpr std::size_t info_creator_size = 32;
// Version 2 only:
constexpr std::size_t info_disk_sides = 37;
constexpr std::size_t info_boot_format = 38;
constexpr std::size_t info_bit_timing = 39;     // in 125 ns units
constexpr std::size_t info_largest_track = 44;  // in 512-byte blocks
constexpr std::uint8_t disk_type_5_25 = 1;
constexpr std::uint8_t disk_type_3_5 = 2;
constexpr std::uint8_t bit_timing_5_25 = 32;  // 4 microseconds

// TMAP: for each of 160 quarter tracks, the TRKS entry that holds its bit
// stream, or no_track. Whole track t is at quarter track 4t; the quarter
// tracks next to it (4t - 1 and 4t + 1) read the same stream.
constexpr std::size_t tmap_offset = info_offset + info_size + chunk_header_size;
constexpr std::size_t tmap_size = 160;
constexpr std::size_t quarter_tracks_per_track = 4;
constexpr std::uint8_t no_track = 0xFF;

// TRKS follows TMAP in the files written here.
constexpr std::size_t trks_offset = tmap_offset + tmap_size + chunk_header_size;
static_assert(trks_offset == 256);

// Version 1: one 6,656-byte record per track: the bit stream, then the
// bytes it uses, its bit count and splice information.
constexpr std::size_t woz1_record_size = 6656;
constexpr std::size_t woz1_bits_size = 6646;
constexpr std::size_t woz1_bytes_used = 6646;    // 16 bits
constexpr std::size_t woz1_bit_count = 6648;     // 16 bits
constexpr std::size_t woz1_splice_point = 6650;  // 16 bits, FFFF none
constexpr std::uint16_t woz1_no_splice = 0xFFFF;

// Version 2: 160 eight-byte entries (first block, block count, bit
// count), then each track's bit stream in whole 512-byte blocks counted
// from the start of the file; the first stream is at block 3.
constexpr std::size_t woz2_entries = 160;
constexpr std::size_t woz2_entry_size = 8;
constexpr std::size_t woz2_entry_start_block = 0;  // 16 bits
constexpr std::size_t woz2_entry_block_count = 2;  // 16 bits
constexpr std::size_t woz2_entry_bit_count = 4;    // 32 bits
constexpr std::size_t block_size = 512;
constexpr std::size_t woz2_first_track_block = 3;
static_assert(trks_offset + woz2_entries * woz2_entry_size ==
              woz2_first_track_block * block_size);

// The tracks written here: a WOZ 2 track takes whole blocks.
constexpr std::size_t woz2_track_blocks =
    (track_bit_bytes + block_size - 1) / block_size;
static_assert(track_bit_bytes <= woz1_bits_size);
// The longest 13-sector track: every sector never written, each of its
// gaps self-syncs of nine bits.
static_assert((gap13_before_first * sync_nibble_bits_13 +
               sectors_per_track_dos32 *
                   (address_field_length * 8 +
                    unwritten_syncs_13(true) * sync_nibble_bits_13) +
               7) /
                  8 <=
              woz2_track_blocks * 512);
constexpr std::size_t woz1_file_size =
    trks_offset + track_count * woz1_record_size;
constexpr std::size_t woz2_file_size =
    (woz2_first_track_block + track_count * woz2_track_blocks) * block_size;
constexpr char creator_name[] = "dosferry";

bool has_signature(const ImageHead& head,
                   const std::array<std::uint8_t, 4>& magic) {
  return head.bytes.size() >= 8 &&
         std::equal(magic.begin(), magic.end(), head.bytes.begin()) &&
         std::equal(magic_tail.begin(), magic_tail.end(),
                    head.bytes.begin() + 4);
}

// The CRC-32 of the open file after its first 12 bytes, once known: a
// write folds it forward instead of reading the file again.
struct WozCrc {
  std::uint32_t crc = 0;
  bool known = false;
};
constinit WozCrc crc_state{};

bool version2() {
  return opened.row->variant.woz_version == 2;
}

// The chunks this program needs: where their data starts (0: absent).
struct Chunks {
  std::size_t info = 0;
  std::size_t info_size = 0;
  std::size_t tmap = 0;
  std::size_t tmap_size = 0;
  std::size_t trks = 0;
  std::size_t trks_size = 0;
};

const char* find_chunks(std::span<const std::uint8_t> file, Chunks& chunks) {
  std::size_t at = crc_start;
  while (at < file.size()) {
    if (file.size() - at < chunk_header_size) {
      return "Damaged WOZ image: a chunk header runs past the end of the "
             "file.\n";
    }
    const std::string_view id(reinterpret_cast<const char*>(&file[at]), 4);
    const std::uint32_t size = get_u32le(file, at + 4);
    const std::size_t data = at + chunk_header_size;
    if (size > file.size() - data) {
      if (id == "INFO") {
        return "Damaged WOZ image: the INFO chunk runs past the end of the "
               "file.\n";
      }
      if (id == "TMAP") {
        return "Damaged WOZ image: the TMAP chunk runs past the end of the "
               "file.\n";
      }
      if (id == "TRKS") {
        return "Damaged WOZ image: the TRKS chunk runs past the end of the "
               "file.\n";
      }
      return "Damaged WOZ image: a chunk runs past the end of the file.\n";
    }
    if (id == "INFO" && chunks.info == 0)
      chunks = {data,        size,
                chunks.tmap, chunks.tmap_size,
                chunks.trks, chunks.trks_size};
    if (id == "TMAP" && chunks.tmap == 0) {
      chunks.tmap = data;
      chunks.tmap_size = size;
    }
    if (id == "TRKS" && chunks.trks == 0) {
      chunks.trks = data;
      chunks.trks_size = size;
    }
    at = data + size;
  }
  if (chunks.info == 0) return "Damaged WOZ image: no INFO chunk.\n";
  if (chunks.tmap == 0) return "Damaged WOZ image: no TMAP chunk.\n";
  if (chunks.trks == 0) return "Damaged WOZ image: no TRKS chunk.\n";
  if (chunks.info_size <= info_disk_type) {
    return "Damaged WOZ image: the INFO chunk is too short.\n";
  }
  if (chunks.tmap_size < tmap_size) {
    return "Damaged WOZ image: the TMAP chunk is too short.\n";
  }
  if (version2() && chunks.trks_size < woz2_entries * woz2_entry_size) {
    return "Damaged WOZ image: the TRKS chunk is too short.\n";
  }
  return nullptr;
}

constexpr const char* track_past_end =
    "Damaged WOZ image: track data runs past the end of the file.\n";

// Finds each whole track's bit stream.
const char* find_tracks(std::span<const std::uint8_t> file,
                        const Chunks& chunks, NibbleTracks& tracks) {
  tracks = {};
  for (std::size_t t = 0; t < track_count; ++t) {
    const std::uint8_t entry = file[chunks.tmap + t * quarter_tracks_per_track];
    if (entry == no_track) continue;
    std::size_t start = 0;
    std::size_t room = 0;
    std::uint32_t bits = 0;
    if (!version2()) {
      if ((std::size_t{entry} + 1) * woz1_record_size > chunks.trks_size) {
        return track_past_end;
      }
      start = chunks.trks + entry * woz1_record_size;
      room = woz1_bits_size;
      bits = get_u16le(file, start + woz1_bit_count);
    } else {
      if (entry >= woz2_entries) {
        return "Damaged WOZ image: the track map names a track that is not "
               "there.\n";
      }
      const std::size_t at = chunks.trks + entry * woz2_entry_size;
      start = std::size_t{get_u16le(file, at + woz2_entry_start_block)} *
              block_size;
      room = std::size_t{get_u16le(file, at + woz2_entry_block_count)} *
             block_size;
      bits = get_u32le(file, at + woz2_entry_bit_count);
      if (room == 0 && bits == 0) continue;  // an empty entry: no track
      if (start + room > file.size()) return track_past_end;
    }
    if ((std::size_t{bits} + 7) / 8 > room) {
      return "Damaged WOZ image: a track's bit count is larger than its "
             "data.\n";
    }
    tracks[t] = {static_cast<std::uint32_t>(start), bits};
  }
  return nullptr;
}

// The CRC-32 of the file after its header, computed once the first write
// needs it.
std::uint32_t current_crc() {
  if (!crc_state.known) {
    const std::span<const std::uint8_t> rest = file_bytes().subspan(crc_start);
    crc_state.crc = static_cast<std::uint32_t>(
        crc32(0, rest.data(), static_cast<uInt>(rest.size())));
    crc_state.known = true;
  }
  return crc_state.crc;
}

std::uint32_t crc_of(std::span<const std::uint8_t> bytes) {
  return static_cast<std::uint32_t>(
      crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
}

void put_chunk_header(std::span<std::uint8_t> file, std::size_t at,
                      const char (&id)[5], std::uint32_t size) {
  std::copy(id, id + 4, file.begin() + at);
  put_u32le(file, at + 4, size);
}

// INFO's boot sector format: 13-sector for a 13-sector disk.
constexpr std::uint8_t boot_format_13_sector = 2;

void put_info(std::span<std::uint8_t> file, bool v2, std::uint16_t sectors) {
  put_chunk_header(file, info_offset - chunk_header_size, "INFO", info_size);
  const auto info = file.subspan(info_offset, info_size);
  info[info_version] = v2 ? 2 : 1;
  info[info_disk_type] = disk_type_5_25;
  info[info_write_protected] = 0;
  info[info_synchronized] = 0;
  info[info_cleaned] = 1;
  std::fill_n(info.begin() + info_creator, info_creator_size,
              std::uint8_t{' '});
  std::copy(std::begin(creator_name), std::end(creator_name) - 1,
            info.begin() + info_creator);
  if (v2) {
    info[info_disk_sides] = 1;
    // A 16-sector data disk has no boot sector to tell.
    info[info_boot_format] =
        sectors == max_sectors_per_track ? 0 : boot_format_13_sector;
    info[info_bit_timing] = bit_timing_5_25;
    put_u16le(info, info_largest_track, woz2_track_blocks);
  }
}

void put_tmap(std::span<std::uint8_t> file) {
  put_chunk_header(file, tmap_offset - chunk_header_size, "TMAP", tmap_size);
  const auto tmap = file.subspan(tmap_offset, tmap_size);
  std::fill(tmap.begin(), tmap.end(), no_track);
  for (std::size_t t = 0; t < track_count; ++t) {
    const std::size_t quarter = quarter_tracks_per_track * t;
    if (quarter > 0) tmap[quarter - 1] = static_cast<std::uint8_t>(t);
    tmap[quarter] = static_cast<std::uint8_t>(t);
    tmap[quarter + 1] = static_cast<std::uint8_t>(t);
  }
}

// The bit stream of track `t` into `out` (the room the file has for it);
// returns its length in bits.
std::uint32_t put_track_bits(DiskData disk, std::uint8_t t, std::uint8_t volume,
                             const DiskShape& shape,
                             std::span<std::uint8_t> out) {
  if (shape.sectors_per_track != max_sectors_per_track) {
    static Track13 old_track;
    encode_track_13(
        std::span<const std::uint8_t, max_sectors_per_track * sector_size>(
            disk.data() + std::size_t{t} * max_sectors_per_track * sector_size,
            max_sectors_per_track * sector_size),
        t, volume, written_sectors(shape, t), true, old_track);
    encode_track_13_bits(old_track, out);
    return track_13_bit_count(old_track);
  }
  static TrackNibbles nibbles;
  encode_track_nibbles(
      TrackData(
          disk.data() + std::size_t{t} * max_sectors_per_track * sector_size,
          max_sectors_per_track * sector_size),
      t, volume, nibbles);
  encode_track_bits(nibbles, out.first<track_bit_bytes>());
  return track_bit_count;
}

std::span<const std::uint8_t> encode(const FormatRow& row, DiskData disk,
                                     std::uint8_t volume,
                                     const DiskShape& shape,
                                     std::span<std::uint8_t> out) {
  const bool v2 = row.variant.woz_version == 2;
  const std::size_t size = v2 ? woz2_file_size : woz1_file_size;
  const std::span<std::uint8_t> file = out.first(size);
  std::fill(file.begin(), file.end(), std::uint8_t{0});
  std::copy(v2 ? woz2_magic.begin() : woz1_magic.begin(),
            v2 ? woz2_magic.end() : woz1_magic.end(), file.begin());
  std::copy(magic_tail.begin(), magic_tail.end(), file.begin() + 4);
  put_info(file, v2, shape.sectors_per_track);
  put_tmap(file);
  put_chunk_header(file, trks_offset - chunk_header_size, "TRKS",
                   static_cast<std::uint32_t>(size - trks_offset));
  for (std::uint8_t t = 0; t < track_count; ++t) {
    if (v2) {
      const std::size_t entry = trks_offset + t * woz2_entry_size;
      const std::size_t block = woz2_first_track_block + t * woz2_track_blocks;
      put_u16le(file, entry + woz2_entry_start_block,
                static_cast<std::uint16_t>(block));
      put_u16le(file, entry + woz2_entry_block_count, woz2_track_blocks);
      const std::uint32_t bits = put_track_bits(
          disk, t, volume, shape,
          file.subspan(block * block_size, woz2_track_blocks * block_size));
      put_u32le(file, entry + woz2_entry_bit_count, bits);
    } else {
      const auto record =
          file.subspan(trks_offset + t * woz1_record_size, woz1_record_size);
      const std::uint32_t bits =
          put_track_bits(disk, t, volume, shape, record.first(woz1_bits_size));
      put_u16le(record, woz1_bytes_used,
                static_cast<std::uint16_t>((bits + 7) / 8));
      put_u16le(record, woz1_bit_count, static_cast<std::uint16_t>(bits));
      put_u16le(record, woz1_splice_point, woz1_no_splice);
    }
  }
  put_u32le(file, crc_field, crc_of(file.subspan(crc_start)));
  return file;
}

bool detect_woz1(const ImageHead& head) {
  return has_signature(head, woz1_magic);
}

bool detect_woz2(const ImageHead& head) {
  return has_signature(head, woz2_magic);
}

const char* open_woz() {
  crc_state = WozCrc{};
  if (opened.size > max_file_size) {
    return "WOZ image of more than 8 MiB: dfy reads WOZ images of 5.25-inch "
           "disks up to that size.\n";
  }
  const std::span<const std::uint8_t> file = file_bytes();
  if (file.size() < crc_start) {
    return "Damaged WOZ image: the header is cut short.\n";
  }
  Chunks chunks;
  if (const char* fault = find_chunks(file, chunks)) return fault;
  const std::uint8_t disk_type = file[chunks.info + info_disk_type];
  if (disk_type == disk_type_3_5) {
    return "WOZ image of a 3.5-inch disk: dfy reads 5.25-inch disks.\n";
  }
  if (disk_type != disk_type_5_25) {
    static std::array<char, 64> line;
    std::snprintf(line.data(), line.size(),
                  "Damaged WOZ image: unknown disk type %u.\n",
                  unsigned{disk_type});
    return line.data();
  }
  NibbleTracks tracks{};
  if (const char* fault = find_tracks(file, chunks, tracks)) return fault;
  opened.sectors_per_track =
      open_nibble_image(file, NibbleCoding::bits, tracks, decoded_disk());
  return nullptr;
}

std::uint8_t* sector_of(const FormatRow&, std::uint16_t track,
                        std::uint16_t sector) {
  return nibble_disk_sector(track, sector);
}

// The sector's data field is re-encoded in the file's bytes; the bytes it
// changed and then the header's CRC are written. The CRC of the old bytes
// is taken out and that of the new ones put in, shifted over the bytes
// after them: a CRC-32 is linear in its message.
bool store(const FormatRow& row, std::uint16_t track, std::uint16_t sector,
           std::uint16_t, std::uint16_t) {
  if (!nibble_sector_writable(track, sector)) {
    errno = ENOSPC;
    return false;
  }
  static std::array<std::uint8_t, max_track_bits / 8> before;
  const std::span<std::uint8_t> file = file_bytes();
  const std::uint32_t crc = current_crc();
  const FileRange whole = nibble_track_bytes(track);
  std::copy_n(file.begin() + whole.offset, whole.length, before.begin());
  FileRange changed{};
  encode_nibble_sector(
      file, track, sector,
      ConstSectorSpan(sector_of(row, track, sector), sector_size), &changed);
  const std::span<const std::uint8_t> old_bytes(
      before.data() + (changed.offset - whole.offset), changed.length);
  const std::span<const std::uint8_t> new_bytes =
      file.subspan(changed.offset, changed.length);
  const std::uint32_t delta = crc_of(old_bytes) ^ crc_of(new_bytes);
  const auto after =
      static_cast<z_off_t>(file.size() - changed.offset - changed.length);
  crc_state.crc =
      crc ^ static_cast<std::uint32_t>(crc32_combine(delta, 0, after));
  put_u32le(file, crc_field, crc_state.crc);
  return write_file_bytes(changed.offset, new_bytes) &&
         write_file_bytes(crc_field, file.subspan(crc_field, 4));
}

}  // namespace

const FormatRow woz1_row{.name = "woz",
                         .extension = ".woz",
                         .made_by_name = false,
                         .detect = detect_woz1,
                         .open = open_woz,
                         .sector = sector_of,
                         .store = store,
                         .encode = encode,
                         .holds_nibbles = true,
                         .geometries = Geometries::both,
                         .variant = {.woz_version = 1}};

const FormatRow woz2_row{.name = "woz",
                         .extension = ".woz",
                         .made_by_name = true,
                         .word_place = 5,
                         .detect = detect_woz2,
                         .open = open_woz,
                         .sector = sector_of,
                         .store = store,
                         .encode = encode,
                         .holds_nibbles = true,
                         .geometries = Geometries::both,
                         .variant = {.woz_version = 2}};

}  // namespace dfy
