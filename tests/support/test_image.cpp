// The test image builder: blank disks, files placed sector by sector, and
// the reading back that tests compare against.
#include "support/test_image.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>

#include <zlib.h>

#include "dos33/blank_disk.h"
#include "image/gcr.h"
#include "image/image_writer.h"
#include "image/sector_image.h"

namespace dfy::test {
namespace {

// Byte offset in the VTOC of the free-sector map. Each track has four bytes there, of which
// is_free and set_free use the first two: track 17's are at 56 + 4 * 17 = 124.
constexpr int map_offset = 56;

// The view is made from the pointer alone, so `disk` must hold at least image_size bytes.
Bytes encode_image_bytes(const Bytes& disk, const FormatRow* format,
                         std::uint8_t volume) {
  const auto encoded =
      encode_image(DiskData(disk.data(), image_size), *format, volume);
  return Bytes(encoded.begin(), encoded.end());
}

// Little-endian. The top byte is widened to unsigned before its shift, because as an int a byte of
// 0x80 or more would be shifted into the sign bit.
std::uint32_t u32_at(const Bytes& file, std::size_t at) {
  if (at + 4 > file.size()) throw std::runtime_error("image too short");
  return static_cast<std::uint32_t>(file[at] | (file[at + 1] << 8) |
                                    (file[at + 2] << 16)) |
         (static_cast<std::uint32_t>(file[at + 3]) << 24);
}

std::uint16_t u16_at(const Bytes& file, std::size_t at) {
  if (at + 2 > file.size()) throw std::runtime_error("image too short");
  return static_cast<std::uint16_t>(file[at] | (file[at + 1] << 8));
}

// The length is compared first, so a file shorter than the text gives false and is not read past
// its end.
bool starts_with(const Bytes& file, const char* text) {
  const std::size_t n = std::strlen(text);
  return file.size() >= n && std::equal(text, text + n, file.begin());
}

// The size test stands before the look at bytes 4 to 7, since a matching signature only proves
// that there are four bytes.
bool is_woz(const Bytes& file) {
  return (starts_with(file, "WOZ1") || starts_with(file, "WOZ2")) &&
         file.size() >= 8 && file[4] == 0xFF && file[5] == 0x0A &&
         file[6] == 0x0D && file[7] == 0x0A;
}

// A nibble of a track as the disk controller reads it, and where it
// starts: a byte offset (NIB) or bit offset (WOZ) from the file's start.
struct ReadNibble {
  std::uint8_t value;
  // data_field_position hands this value out and flip_bit takes it back, so both must count in the
  // same unit for a format.
  std::size_t position;
};

// The nibbles of each track, read twice around so that a field that
// wraps over the end of the track is whole.
using TrackReads = std::vector<std::vector<ReadNibble>>;

// The second lap repeats the file positions of the first, so a nibble found at index 6656 or later
// still leads to its true place in the file.
TrackReads nib_tracks(const Bytes& file) {
  TrackReads tracks(track_count);
  for (std::size_t t = 0; t < track_count; ++t) {
    for (int lap = 0; lap < 2; ++lap) {
      for (std::size_t i = 0; i < 6656; ++i) {
        const std::size_t at = t * 6656 + i;
        tracks[t].push_back({file.at(at), at});
      }
    }
  }
  return tracks;
}

// Works like the controller's shift register: bits go in from the right, and a nibble is complete
// once its top bit is set. A bit count of zero gives no nibbles, as the loop with its modulo is
// then never entered.
std::vector<ReadNibble> read_bits(const Bytes& file, std::size_t first_byte,
                                  std::size_t bit_count) {
  std::vector<ReadNibble> nibbles;
  unsigned shift = 0;
  std::size_t start = 0;
  // The register is not cleared between the laps, so a nibble may span the end of the track, and
  // the second lap may be framed differently from the first.
  for (std::size_t n = 0; n < 2 * bit_count; ++n) {
    const std::size_t i = n % bit_count;
    const std::size_t at = first_byte * 8 + i;
    const unsigned bit = (file.at(at / 8) >> (7 - at % 8)) & 1;
    if (shift == 0) {
      // Zeros ahead of a nibble's first one bit are dropped. This absorbs the extra zero bits of
      // self-syncs: 0 0 1 1 0 1 0 1 0 1 gives D5, starting at the third bit.
      if (bit == 0) continue;
      start = at;
    }
    shift = (shift << 1) | bit;
    // The first bit let in is a one, so it reaches the top place after exactly eight bits.
    if (shift & 0x80) {
      nibbles.push_back({static_cast<std::uint8_t>(shift), start});
      shift = 0;
    }
  }
  return nibbles;
}

// Finds a chunk of a WOZ file; returns the offset of its data.
std::size_t woz_chunk(const Bytes& file, const char* id, std::size_t& size) {
  // The chunks begin after the 12-byte file header. Each one is a four-letter id, a four-byte
  // length and then the data.
  std::size_t at = 12;
  while (at + 8 <= file.size()) {
    size = u32_at(file, at + 4);
    if (std::equal(id, id + 4, file.begin() + static_cast<std::ptrdiff_t>(at)))
      return at + 8;
    // The length leaves out the chunk's own eight header bytes, which are added here. A length
    // that runs past the file ends the loop, and the chunk counts as missing.
    at += 8 + size;
  }
  throw std::runtime_error(std::string("WOZ without ") + id);
}

TrackReads woz_tracks(const Bytes& file) {
  const bool version2 = starts_with(file, "WOZ2");
  std::size_t size = 0;
  const std::size_t tmap = woz_chunk(file, "TMAP", size);
  const std::size_t trks = woz_chunk(file, "TRKS", size);
  TrackReads tracks(track_count);
  for (std::size_t t = 0; t < track_count; ++t) {
    // TMAP has one entry per quarter track, so whole track t is at entry 4t.
    const std::uint8_t index = file.at(tmap + 4 * t);
    // FF means that nothing is recorded there. The track keeps an empty nibble list, and the
    // decoders then report its sectors as unreadable or not found.
    if (index == 0xFF) continue;
    if (version2) {
      // A WOZ2 entry is eight bytes: the first block, the block count and the 32-bit bit count.
      // Blocks are 512 bytes and counted from the start of the file, not of the chunk.
      const std::size_t entry = trks + 8 * std::size_t{index};
      tracks[t] = read_bits(file, std::size_t{u16_at(file, entry)} * 512,
                            u32_at(file, entry + 4));
    } else {
      // A WOZ1 record is 6656 bytes: 6646 for the bit stream, then the count of bytes used at 6646
      // and the count of bits at 6648.
      const std::size_t record = trks + 6656 * std::size_t{index};
      tracks[t] = read_bits(file, record, u16_at(file, record + 6648));
    }
  }
  return tracks;
}

// The bounds test comes first, so callers may pass an index right up to the end of the list.
bool prologue_at(const std::vector<ReadNibble>& nibbles, std::size_t i,
                 const std::array<std::uint8_t, 3>& prologue) {
  return i + 3 <= nibbles.size() && nibbles[i].value == prologue[0] &&
         nibbles[i + 1].value == prologue[1] &&
         nibbles[i + 2].value == prologue[2];
}

// Where each physical sector's data field starts in a track's nibbles
// (index of its first nibble after the prologue), or -1.
std::array<long, 16> data_fields_of(const std::vector<ReadNibble>& nibbles,
                                    std::size_t track) {
  std::array<long, 16> found;
  found.fill(-1);
  // The bound leaves room for the prologue and the whole address field, so the copy below needs no
  // check of its own.
  for (std::size_t i = 0; i + 3 + address_field_nibbles <= nibbles.size();
       ++i) {
    if (!prologue_at(nibbles, i, address_prologue)) continue;
    std::array<std::uint8_t, address_field_nibbles> field{};
    for (std::size_t k = 0; k < field.size(); ++k)
      field[k] = nibbles[i + 3 + k].value;
    AddressField address{};
    // Fields that do not decode or that name another track are passed over. As the nibbles hold
    // two laps, each field normally turns up twice; the first with a complete data field is kept,
    // while a sector still at -1 gets another try.
    if (!decode_address_field(field, address) || address.track != track ||
        address.sector >= 16 || found[address.sector] >= 0)
      continue;
    // The data field follows within a few dozen nibbles.
    const std::size_t after = i + 3 + address_field_nibbles;
    for (std::size_t j = after; j < after + 64 && j < nibbles.size(); ++j) {
      if (prologue_at(nibbles, j, data_prologue)) {
        // A data field cut off by the end of the nibbles is not recorded. The search stops at the
        // first data prologue in either case.
        if (j + 3 + data_field_nibbles <= nibbles.size())
          found[address.sector] = static_cast<long>(j + 3);
        break;
      }
    }
  }
  return found;
}

// The size or signature is checked before any track is read, so a file that does not match
// `format` throws here. A NIB file is 35 * 6656 = 232960 bytes.
TrackReads nibble_tracks(const Bytes& file, const FormatRow* format) {
  if (format == &nib_row) {
    if (file.size() != 232960) throw std::runtime_error("NIB of wrong size");
    return nib_tracks(file);
  }
  if (!is_woz(file)) throw std::runtime_error("not a WOZ file");
  return woz_tracks(file);
}

// Formats are told apart by the address of their row, here and in the rest of the code, so a copy
// of a row would not be recognised.
bool is_nibble_format(const FormatRow* format) {
  return format == &nib_row || format == &woz1_row || format == &woz2_row;
}

// Strict: one sector that is missing or does not decode makes the whole read throw.
Bytes decode_nibbles(const Bytes& file, const FormatRow* format) {
  const TrackReads tracks = nibble_tracks(file, format);
  Bytes disk(image_size);
  for (std::size_t t = 0; t < track_count; ++t) {
    const auto fields = data_fields_of(tracks[t], t);
    for (std::size_t p = 0; p < 16; ++p) {
      // Address fields carry physical sector numbers, while the returned disk and the error
      // message use DOS's logical ones.
      const std::size_t logical = logical_of_physical[p];
      std::array<std::uint8_t, data_field_nibbles> field{};
      // Once `ok` is false the loop and the decoding below are skipped, so the -1 of a missing
      // field is never used as an index.
      bool ok = fields[p] >= 0;
      for (std::size_t k = 0; ok && k < field.size(); ++k)
        field[k] = tracks[t][static_cast<std::size_t>(fields[p]) + k].value;
      ok = ok &&
           decode_data_field(
               field, SectorSpan(disk.data() +
                                     sector_offset(static_cast<int>(t),
                                                   static_cast<int>(logical)),
                                 sector_size));
      if (!ok) {
        throw std::runtime_error("unreadable sector: track " +
                                 std::to_string(t) + ", sector " +
                                 std::to_string(logical));
      }
    }
  }
  return disk;
}

// sector_place says where the ProDOS order keeps DOS sector (t, s), and the copy puts it back at
// its DOS-order place.
Bytes from_prodos_order(const Bytes& data) {
  if (data.size() != image_size)
    throw std::runtime_error("sector image of wrong size");
  Bytes disk(image_size);
  for (std::uint16_t t = 0; t < track_count; ++t) {
    for (std::uint16_t s = 0; s < max_sectors_per_track; ++s) {
      const auto from = data.begin() + sector_place(prodos_order_skew, t, s);
      std::copy(
          from, from + sector_size,
          disk.begin() + static_cast<std::ptrdiff_t>(sector_offset(t, s)));
    }
  }
  return disk;
}

// A .d13 file holds sector (T, S) at (T * 13 + S) * 256.
Bytes to_d13(const Bytes& disk) {
  // 35 tracks of 13 sectors of 256 bytes make 116480. Sectors 13 to 15 of the in-memory disk have
  // no place in the file and are left out.
  Bytes file(116480);
  for (int t = 0; t < 35; ++t) {
    for (int s = 0; s < 13; ++s) {
      const auto from =
          disk.begin() + static_cast<std::ptrdiff_t>(sector_offset(t, s));
      std::copy(from, from + 256,
                file.begin() + static_cast<std::ptrdiff_t>((t * 13 + s) * 256));
    }
  }
  return file;
}

// The reverse of to_d13. Sectors 13 to 15 of every track stay zero in the result.
Bytes from_d13(const Bytes& file) {
  if (file.size() != 116480) throw std::runtime_error(".d13 of wrong size");
  Bytes disk(image_size);
  for (int t = 0; t < 35; ++t) {
    for (int s = 0; s < 13; ++s) {
      const auto from =
          file.begin() + static_cast<std::ptrdiff_t>((t * 13 + s) * 256);
      std::copy(
          from, from + 256,
          disk.begin() + static_cast<std::ptrdiff_t>(sector_offset(t, s)));
    }
  }
  return disk;
}

// 5-and-3: the 32 disk bytes that carry five bits each, every byte with its
// top bit set and no two zero bits side by side, but for D5 and AA, which
// mark the fields.
std::vector<std::uint8_t> five_bit_disk_bytes() {
  std::vector<std::uint8_t> bytes;
  // Going upwards fixes the code: a byte's index in the table is the five-bit value it stands for,
  // so 0 is AB and 31 is FF.
  for (unsigned b = 0x80; b <= 0xFF; ++b) {
    bool adjacent_zeros = false;
    for (int bit = 0; bit < 7; ++bit) {
      // Looks at each of the seven neighbouring bit pairs. 9F (10011111) fails on the pair below
      // its top bit, while AB (10101011) passes.
      adjacent_zeros |= ((b >> bit) & 3) == 0;
    }
    if (!adjacent_zeros && b != 0xD5 && b != 0xAA) {
      bytes.push_back(static_cast<std::uint8_t>(b));
    }
  }
  // Both directions depend on exactly 32 entries: the encoder indexes the table with any five-bit
  // value without a check.
  if (bytes.size() != 32) throw std::logic_error("5-and-3 table");
  return bytes;
}

// The 411 nibbles of a 13-sector data field, as DOS 3.2's RWTS builds
// them: for X = 50 - g, the top five bits of byte 5g + k go to a primary
// buffer at 51k + X, and the low three bits of bytes 5g, 5g + 1 and
// 5g + 2 (with bit 2, 1 or 0 of bytes 5g + 3 and 5g + 4 below them) to a
// secondary buffer at X, 51 + X and 102 + X; byte 255's bits go to the
// last place of each. The secondary buffer is sent last place first,
// then the primary first place first, each value exclusive-ored with the
// one before; the last value itself is the checksum.
std::vector<std::uint8_t> five_and_three_field(const std::uint8_t* data) {
  // Built on the first call and then shared. `data` must point to 256 readable bytes.
  static const std::vector<std::uint8_t> disk_byte = five_bit_disk_bytes();
  std::array<std::uint8_t, 256> primary{};
  std::array<std::uint8_t, 154> secondary{};
  // 51 groups of five cover bytes 0 to 254, which is why byte 255 is handled by itself after the
  // loop.
  for (int g = 0; g < 51; ++g) {
    const int x = 50 - g;
    const std::uint8_t* group = data + 5 * g;
    for (int k = 0; k < 5; ++k)
      primary[51 * k + x] = static_cast<std::uint8_t>(group[k] >> 3);
    for (int k = 0; k < 3; ++k) {
      const int bit = 2 - k;
      // With low bits 5 (101) in byte 0, 4 (100) in byte 3 and 1 (001) in byte 4, k = 0 takes bit
      // 2 of the last two: 5 << 2 | 1 << 1 | 0 = 22.
      secondary[51 * k + x] = static_cast<std::uint8_t>(
          (group[k] & 7) << 2 | ((group[3] >> bit) & 1) << 1 |
          ((group[4] >> bit) & 1));
    }
  }
  primary[255] = static_cast<std::uint8_t>(data[255] >> 3);
  secondary[153] = static_cast<std::uint8_t>(data[255] & 7);
  std::vector<std::uint8_t> values;
  for (int i = 153; i >= 0; --i)
    values.push_back(secondary[static_cast<std::size_t>(i)]);
  for (const std::uint8_t v : primary)
    values.push_back(v);
  std::vector<std::uint8_t> nibbles;
  std::uint8_t previous = 0;
  for (const std::uint8_t v : values) {
    // Values 3 and then 5 go out as entries 3 and 3 ^ 5 = 6. The exclusive-or of two five-bit
    // values stays below 32, so the index always fits.
    nibbles.push_back(disk_byte[v ^ previous]);
    previous = v;
  }
  // The checksum is the last value without an exclusive-or. It brings the count to 154 + 256 + 1 =
  // 411.
  nibbles.push_back(disk_byte[previous]);
  return nibbles;
}

// The other way: false on a nibble that is not one of the 32 or a wrong
// checksum.
bool decode_five_and_three(const std::vector<ReadNibble>& nibbles,
                           std::size_t first, std::uint8_t* out) {
  // `out` is written only after all nibbles and the checksum have passed, so a false return leaves
  // it as it was.
  static const std::vector<std::uint8_t> disk_byte = five_bit_disk_bytes();
  if (first + 411 > nibbles.size()) return false;
  std::array<std::uint8_t, 256> primary{};
  std::array<std::uint8_t, 154> secondary{};
  int running = 0;
  for (std::size_t i = 0; i < 411; ++i) {
    const auto at =
        std::find(disk_byte.begin(), disk_byte.end(), nibbles[first + i].value);
    if (at == disk_byte.end()) return false;
    // The running exclusive-or gives back the values sent: entries 3 and 6 become 3 and 3 ^ 6 = 5.
    running ^= static_cast<int>(at - disk_byte.begin());
    if (i < 154) {
      // The secondary buffer was sent last place first, so the first nibble belongs to place 153.
      secondary[153 - i] = static_cast<std::uint8_t>(running);
    } else if (i < 410) {
      primary[i - 154] = static_cast<std::uint8_t>(running);
    }
  }
  // The checksum nibble repeats the last value, so a sound field brings the running value back to
  // zero.
  if (running != 0) return false;
  for (int g = 0; g < 51; ++g) {
    const int x = 50 - g;
    std::uint8_t* group = out + 5 * g;
    // All five bytes are assigned before the low bits are or-ed in below, so whatever `out` held
    // before does not show through.
    for (int k = 0; k < 5; ++k)
      group[k] = static_cast<std::uint8_t>(primary[51 * k + x] << 3);
    for (int k = 0; k < 3; ++k) {
      const int bit = 2 - k;
      // Undoes the packing: 22 gives 22 >> 2 = 5 to byte 0, its bit 1 as bit 2 of byte 3, and its
      // bit 0 (zero here) to bit 2 of byte 4.
      const std::uint8_t v = secondary[51 * k + x];
      group[k] = static_cast<std::uint8_t>(group[k] | v >> 2);
      group[3] = static_cast<std::uint8_t>(group[3] | ((v >> 1) & 1) << bit);
      group[4] = static_cast<std::uint8_t>(group[4] | (v & 1) << bit);
    }
  }
  out[255] =
      static_cast<std::uint8_t>(primary[255] << 3 | (secondary[153] & 7));
  return true;
}

// A 13-sector track as DOS 3.2's INIT and RWTS leave it: the sectors in
// their physical interleave, each 3 less than the one before; a sector
// never written has only its address field and 440 plain FF bytes after
// it, a written one ten self-syncs and its data field there. `sync`
// marks the self-syncs, the plain FF bytes are not.
void thirteen_sector_track(std::uint8_t volume, std::uint8_t track,
                           const TestImage& image,
                           const std::set<std::pair<int, int>>& never_written,
                           std::vector<std::uint8_t>& nibbles,
                           std::vector<bool>& sync) {
  // Every nibble goes through here, which keeps `nibbles` and `sync` the same length.
  // thirteen_sector_file reads them side by side.
  const auto put = [&](std::uint8_t nibble, bool is_sync = false) {
    nibbles.push_back(nibble);
    sync.push_back(is_sync);
  };
  const auto gap = [&](int count) {
    for (int i = 0; i < count; ++i)
      put(0xFF, true);
  };
  gap(42);
  for (int place = 0; place < 13; ++place) {
    // Gives 0, 10, 7, 4, 1, 11, 8, 5, 2, 12, 9, 6, 3. As 10 and 13 share no factor, each sector
    // comes up once.
    const auto sector = static_cast<std::uint8_t>((10 * place) % 13);
    // B5 as the third byte marks a 13-sector address field, where 16-sector disks have 96.
    // holds_thirteen_sectors relies on the difference.
    for (const std::uint8_t n : {0xD5, 0xAA, 0xB5})
      put(n);
    for (const std::uint8_t n : encode_address_field(volume, track, sector))
      put(n);
    for (const std::uint8_t n : {0xDE, 0xAA, 0xEB})
      put(n);
    if (never_written.count({track, sector}) != 0) {
      // No data prologue is written, and the filler is longer than the 64 nibbles the decoder
      // searches, so the decoder sees the sector as never written. After the address field this
      // takes 440 + 5 = 445 nibbles, against 10 + 3 + 411 + 3 + 38 = 465 for a written sector.
      for (int i = 0; i < 440; ++i)
        put(0xFF);
      gap(5);
      continue;
    }
    gap(10);
    for (const std::uint8_t n : {0xD5, 0xAA, 0xAD})
      put(n);
    const std::uint8_t* data =
        image.bytes.data() + sector_offset(track, sector);
    for (const std::uint8_t n : five_and_three_field(data))
      put(n);
    for (const std::uint8_t n : {0xDE, 0xAA, 0xEB})
      put(n);
    gap(38);
  }
}

// Whether a disk's track 17 holds the address fields of a 13-sector disk
// and none of a 16-sector one.
bool holds_thirteen_sectors(const TrackReads& tracks) {
  // One 16-sector address field settles the answer as no, whatever else the track holds. An empty
  // track 17 also gives no, and decode_image then tries the disk as a 16-sector one.
  bool old_fields = false;
  for (std::size_t i = 0; i < tracks[17].size(); ++i) {
    if (prologue_at(tracks[17], i, address_prologue)) return false;
    old_fields |= prologue_at(tracks[17], i, address_prologue_13);
  }
  return old_fields;
}

}  // namespace

// `never_written` holds pairs of track and sector. For those sectors the content in `image` is
// ignored.
Bytes thirteen_sector_file(const FormatRow* format, const TestImage& image,
                           const std::set<std::pair<int, int>>& never_written,
                           std::uint8_t volume) {
  if (format == &nib_row) {
    // Each track's stream is copied to the front of its 6656 bytes, and the FF fill serves as the
    // rest. The self-sync marks have no use here, since NIB stores whole bytes.
    Bytes file(232960, 0xFF);
    for (std::uint8_t t = 0; t < track_count; ++t) {
      std::vector<std::uint8_t> nibbles;
      std::vector<bool> sync;
      thirteen_sector_track(volume, t, image, never_written, nibbles, sync);
      // A longer stream would run over the start of the next track.
      if (nibbles.size() > 6656) throw std::logic_error("NIB track too long");
      std::copy(nibbles.begin(), nibbles.end(),
                file.begin() + static_cast<std::ptrdiff_t>(t * 6656));
    }
    return file;
  }
  if (format != &woz1_row && format != &woz2_row)
    throw std::runtime_error("13-sector disks come as NIB or WOZ");
  // The program's own WOZ file of a blank disk gives the chunks; each
  // track's stream is then replaced, in the room the file has for it.
  Bytes file = encode_image_bytes(TestImage(volume).bytes, format, volume);
  const bool version2 = format == &woz2_row;
  for (std::uint8_t t = 0; t < track_count; ++t) {
    std::vector<std::uint8_t> nibbles;
    std::vector<bool> sync;
    thirteen_sector_track(volume, t, image, never_written, nibbles, sync);
    std::size_t bits = 0;
    // A self-sync takes nine bits, its FF and one zero bit, which lets a reader fall into step
    // with the nibbles.
    for (std::size_t i = 0; i < nibbles.size(); ++i)
      bits += sync[i] ? 9 : 8;
    // The TRKS data starts at byte 256 in the files the encoder makes, and track t is taken to be
    // its t-th entry. A change of the encoder's chunk layout or track order must be followed here.
    const std::size_t entry =
        version2 ? 256 + 8 * std::size_t{t} : 256 + 6656 * std::size_t{t};
    const std::size_t start =
        version2 ? std::size_t{u16_at(file, entry)} * 512 : entry;
    // WOZ2 gives the room as a count of 512-byte blocks. In WOZ1 it is the 6646 bytes ahead of the
    // record's counts, which must not be overwritten.
    const std::size_t room =
        version2 ? std::size_t{u16_at(file, entry + 2)} * 512 : 6646;
    if ((bits + 7) / 8 > room)
      throw std::logic_error("13-sector track too long");
    // The blank disk's stream has to be cleared first, because the loop below only sets one bits
    // and steps over the zeros.
    std::fill_n(file.begin() + static_cast<std::ptrdiff_t>(start), room, 0);
    std::size_t at = start * 8;
    for (std::size_t i = 0; i < nibbles.size(); ++i) {
      for (int b = 7; b >= 0; --b, ++at) {
        if ((nibbles[i] >> b) & 1)
          file[at / 8] |= static_cast<std::uint8_t>(0x80u >> (at % 8));
      }
      // The self-sync's ninth bit is already zero in the cleared room, so moving on by one bit is
      // enough.
      if (sync[i]) at += 1;
    }
    // The first block and the block count stay as the encoder wrote them; only the bit count
    // changes.
    if (version2) {
      for (int i = 0; i < 4; ++i)
        file[entry + 4 + i] = static_cast<std::uint8_t>(bits >> (8 * i));
    } else {
      const std::size_t used = (bits + 7) / 8;
      file[entry + 6646] = static_cast<std::uint8_t>(used);
      file[entry + 6647] = static_cast<std::uint8_t>(used >> 8);
      file[entry + 6648] = static_cast<std::uint8_t>(bits);
      file[entry + 6649] = static_cast<std::uint8_t>(bits >> 8);
    }
  }
  // The checksum covers everything after the 12-byte header and is stored low byte first at offset
  // 8. It must be computed last, once no track will change any more.
  const std::uint32_t crc =
      crc32(std::span<const std::uint8_t>(file).subspan(12));
  for (std::size_t i = 0; i < 4; ++i)
    file[8 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
  return file;
}

// Fills a disk in the 16-sector layout and lists the sectors that have an address field but no
// data. Those sectors stay zero in the disk.
ThirteenSectorDisk decode_thirteen_sector_file(const Bytes& file,
                                               const FormatRow* format) {
  const TrackReads tracks = nibble_tracks(file, format);
  ThirteenSectorDisk decoded{Bytes(image_size), {}};
  for (std::size_t t = 0; t < track_count; ++t) {
    std::array<int, 13> state{};  // 0 not found, 1 read, 2 never written
    const auto& nibbles = tracks[t];
    for (std::size_t i = 0; i + 14 <= nibbles.size(); ++i) {
      if (!prologue_at(nibbles, i, address_prologue_13)) continue;
      std::array<std::uint8_t, address_field_nibbles> field{};
      for (std::size_t k = 0; k < field.size(); ++k)
        field[k] = nibbles[i + 3 + k].value;
      AddressField address{};
      // A sector already settled is skipped, so the second lap neither decodes it again nor
      // changes its state.
      if (!decode_address_field(field, address) || address.track != t ||
          address.sector >= 13 || state[address.sector] != 0)
        continue;
      const std::size_t after = i + 3 + address_field_nibbles;
      long data = -1;
      for (std::size_t j = after; j < after + 64 && j < nibbles.size(); ++j) {
        // Without this stop, a sector that has no data could take the data field of the sector
        // after it.
        if (prologue_at(nibbles, j, address_prologue_13)) break;
        if (prologue_at(nibbles, j, data_prologue)) {
          data = static_cast<long>(j + 3);
          break;
        }
      }
      if (data < 0) {
        state[address.sector] = 2;
        decoded.never_written.insert(
            {static_cast<int>(t), static_cast<int>(address.sector)});
        continue;
      }
      // Decodes straight into the result. A bad field throws, so the caller never gets a half-read
      // disk.
      if (!decode_five_and_three(
              nibbles, static_cast<std::size_t>(data),
              decoded.disk.data() +
                  sector_offset(static_cast<int>(t), address.sector))) {
        throw std::runtime_error("unreadable 13-sector sector: track " +
                                 std::to_string(t) + ", sector " +
                                 std::to_string(address.sector));
      }
      state[address.sector] = 1;
    }
    // Never written is an accepted state, but a missing address field is an error. A WOZ track
    // mapped as FF fails here.
    for (int s = 0; s < 13; ++s) {
      if (state[static_cast<std::size_t>(s)] == 0)
        throw std::runtime_error("13-sector sector not found: track " +
                                 std::to_string(t) + ", sector " +
                                 std::to_string(s));
    }
  }
  return decoded;
}

// Has every sector of the blank disk made by blank_disk_sector, for the given volume and sector
// count. With 13 sectors, places 13 to 15 of each track stay zero.
TestImage::TestImage(std::uint8_t volume, int sectors)
    : bytes(image_size), sectors_per_track(sectors) {
  for (int t = 0; t < track_count; ++t) {
    for (int s = 0; s < sectors; ++s) {
      blank_disk_sector(static_cast<std::uint16_t>(t),
                        static_cast<std::uint16_t>(s), volume, sector(t, s),
                        static_cast<std::uint16_t>(sectors));
    }
  }
}

// A view into `bytes`, so writes through it change the image. Track and sector are not checked.
std::span<std::uint8_t, sector_size> TestImage::sector(int track, int s) {
  return std::span<std::uint8_t, sector_size>(
      bytes.data() + sector_offset(track, s), sector_size);
}

void TestImage::poke(int track, int s, int offset,
                     std::initializer_list<std::uint8_t> values) {
  poke(track, s, offset,
       std::span<const std::uint8_t>(values.begin(), values.size()));
}

void TestImage::poke(int track, int s, int offset,
                     std::span<const std::uint8_t> values) {
  // A negative offset is ruled out first, because the sum is unsigned and would wrap. Ending
  // exactly at the sector's end is allowed: 250 + 6 passes, 250 + 7 throws.
  if (offset < 0 || offset + values.size() > sector_size) {
    throw std::out_of_range("poke past the end of a sector");
  }
  std::copy(values.begin(), values.end(), sector(track, s).begin() + offset);
}

// On a 13-sector disk sector s has the map bit of sector s + 3 of a
// 16-sector one.
bool TestImage::is_free(int track, int sector_number) {
  // Asking about a sector the disk does not have gives false, while set_free throws for one.
  if (sector_number >= sectors_per_track) return false;
  // With 13 sectors, sector 12 becomes 15, bit 7 of the first map byte, and sector 0 becomes 3,
  // bit 3 of the second. With 16 sectors the number is unchanged. A set bit means free.
  const int s = sector_number + 16 - sectors_per_track;
  const auto map = vtoc().subspan(map_offset + 4 * track, 2);
  return s >= 8 ? (map[0] >> (s - 8)) & 1 : (map[1] >> s) & 1;
}

void TestImage::set_free(int track, int sector_number, bool free) {
  if (sector_number >= sectors_per_track)
    throw std::out_of_range("no such sector");
  const int s = sector_number + 16 - sectors_per_track;
  const auto map = vtoc().subspan(map_offset + 4 * track, 2);
  // A reference into the image itself, so the assignment below changes the map in place.
  std::uint8_t& byte = s >= 8 ? map[0] : map[1];
  const auto mask = static_cast<std::uint8_t>(1u << (s >= 8 ? s - 8 : s));
  byte = free ? byte | mask : byte & static_cast<std::uint8_t>(~mask);
}

int TestImage::free_count() {
  int n = 0;
  for (int t = 0; t < track_count; ++t) {
    for (int s = 0; s < sectors_per_track; ++s)
      n += is_free(t, s) ? 1 : 0;
  }
  return n;
}

// Marks the sector used before returning it, so two calls never give the same one unless it is
// freed in between.
TrackSector TestImage::take_sector() {
  std::vector<int> order;
  // Goes outwards from the catalog track: 18 to the last track, then 16 down to 3. Tracks 0 to 2
  // and 17 are never handed out, so the image can count as full while free_count is still above
  // zero.
  for (int t = 18; t < track_count; ++t)
    order.push_back(t);
  for (int t = 16; t >= 3; --t)
    order.push_back(t);
  for (int t : order) {
    for (int s = sectors_per_track - 1; s >= 0; --s) {
      if (is_free(t, s)) {
        set_free(t, s, false);
        return {static_cast<std::uint8_t>(t), static_cast<std::uint8_t>(s)};
      }
    }
  }
  throw std::runtime_error("test image is full");
}

void TestImage::write_list(TrackSector at, TrackSector next,
                           const std::vector<TrackSector>& pairs,
                           std::uint16_t sector_offset_value) {
  // The pairs start at byte 12 and take two bytes each, so 122 of them end exactly at 12 + 244 =
  // 256.
  if (pairs.size() > 122) throw std::out_of_range("too many pairs");
  auto list = sector(at.track, at.sector);
  // Clearing the sector first leaves every unused pair as 0, 0.
  std::fill(list.begin(), list.end(), std::uint8_t{0});
  list[1] = next.track;
  list[2] = next.sector;
  // The place in the file of the first sector listed here, counted in sectors: 0 for the first
  // list, 122 for the second.
  list[5] = static_cast<std::uint8_t>(sector_offset_value & 0xFF);
  list[6] = static_cast<std::uint8_t>(sector_offset_value >> 8);
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    list[12 + 2 * i] = pairs[i].track;
    list[13 + 2 * i] = pairs[i].sector;
  }
}

EntryPosition TestImage::set_entry(TrackSector catalog, int slot,
                                   std::string_view name, std::uint8_t type,
                                   TrackSector list, std::uint16_t length) {
  // Seven entries of 35 bytes follow an 11-byte head: slot 6 starts at 221 and ends at 256. poke
  // refuses a slot beyond that.
  const int offset = 11 + 35 * slot;
  // A0 is a space with the top bit set, so a name shorter than 30 characters comes out padded.
  // Longer names are cut at 30.
  Bytes entry(35, 0xA0);
  entry[0] = list.track;
  entry[1] = list.sector;
  entry[2] = type;
  for (std::size_t i = 0; i < name.size() && i < 30; ++i) {
    entry[3 + i] = static_cast<std::uint8_t>(name[i] | 0x80);
  }
  entry[33] = static_cast<std::uint8_t>(length & 0xFF);
  entry[34] = static_cast<std::uint8_t>(length >> 8);
  poke(catalog.track, catalog.sector, offset, entry);
  // The result counts from the start of the image, not of the catalog sector.
  return static_cast<EntryPosition>(
      sector_offset(catalog.track, catalog.sector) + offset);
}

EntryPosition TestImage::add_entry(std::string_view name, std::uint8_t type,
                                   TrackSector list, std::uint16_t length) {
  // Takes catalog sectors from the highest down and stops at 1, as sector 0 of track 17 is the
  // VTOC.
  for (int s = sectors_per_track - 1; s >= 1; --s) {
    for (int slot = 0; slot < 7; ++slot) {
      const auto cat = sector(17, s);
      const int offset = 11 + 35 * slot;
      // FF in the track byte marks a deleted file, and a zero as the first name byte an entry not
      // in use. Either is taken, so a new file can overwrite a deleted one's entry.
      if (cat[offset] == 0xFF || cat[offset + 3] == 0x00) {
        return set_entry({17, static_cast<std::uint8_t>(s)}, slot, name, type,
                         list, length);
      }
    }
  }
  throw std::runtime_error("test catalog is full");
}

// Sectors are taken before the catalog entry is made, so a throw for a full disk or catalog leaves
// the image partly changed.
PlacedFile TestImage::add_file(std::string_view name, std::uint8_t type,
                               const Bytes& content) {
  PlacedFile placed;
  const std::size_t data_count = (content.size() + 255) / 256;
  // An empty file still gets one list. 122 data sectors fit in one list and 123 need two: (123 +
  // 121) / 122 = 2.
  const std::size_t list_count =
      std::max<std::size_t>(1, (data_count + 121) / 122);
  for (std::size_t i = 0; i < list_count; ++i) {
    placed.lists.push_back(take_sector());
  }
  for (std::size_t i = 0; i < data_count; ++i) {
    const TrackSector ts = take_sector();
    placed.data.push_back(ts);
    auto out = sector(ts.track, ts.sector);
    const std::size_t begin = i * 256;
    const std::size_t end = std::min(content.size(), begin + 256);
    // Only the content is copied; the rest of the last sector keeps what the image held there.
    std::copy(content.begin() + static_cast<std::ptrdiff_t>(begin),
              content.begin() + static_cast<std::ptrdiff_t>(end), out.begin());
  }
  for (std::size_t l = 0; l < list_count; ++l) {
    const std::size_t first = l * 122;
    const std::size_t last = std::min(data_count, first + 122);
    std::vector<TrackSector> pairs(
        placed.data.begin() +
            static_cast<std::ptrdiff_t>(std::min(first, last)),
        placed.data.begin() + static_cast<std::ptrdiff_t>(last));
    // The pair 0, 0 ends the chain of lists.
    const TrackSector next =
        l + 1 < list_count ? placed.lists[l + 1] : TrackSector{0, 0};
    write_list(placed.lists[l], next, pairs, static_cast<std::uint16_t>(first));
  }
  // The length in the catalog counts the lists as well: 300 bytes take two data sectors and one
  // list, so 3.
  placed.entry_pos =
      add_entry(name, type, placed.lists[0],
                static_cast<std::uint16_t>(list_count + data_count));
  return placed;
}

void TestImage::save(const std::filesystem::path& path) const {
  // Without a format, a 16-sector image is written as it stands in DOS order and a 13-sector one
  // as .d13.
  write_file(path, sectors_per_track == 16 ? bytes : to_d13(bytes));
}

void TestImage::save(const std::filesystem::path& path, const FormatRow* format,
                     std::uint8_t volume) const {
  const auto encoded =
      encode_image(DiskData(bytes.data(), image_size), *format, volume,
                   DiskShape{static_cast<std::uint16_t>(sectors_per_track)});
  write_file(path, Bytes(encoded.begin(), encoded.end()));
}

// Returns a question mark for a row not in the table instead of throwing.
const char* format_name(const FormatRow* format) {
  constexpr std::pair<const FormatRow*, const char*> names[] = {
      {&dos_order_row, "dsk"},
      {&prodos_order_row, "po"},
      {&two_img_dos_row, "2mg-dos"},
      {&two_img_prodos_row, "2mg-po"},
      {&nib_row, "nib"},
      {&woz1_row, "woz1"},
      {&woz2_row, "woz2"},
      {&block_image_row, "blocks"},
      {&two_img_blocks_row, "2mg-blocks"},
      {&d13_row, "d13"}};
  for (const auto& [row, name] : names) {
    if (row == format) return name;
  }
  return "?";
}

const char* format_extension(const FormatRow* format) {
  return format->extension.data();
}

const FormatRow* image_format_of(const Bytes& file,
                                 const std::filesystem::path& name) {
  // Signatures are tried first, then sizes, and the name last, because DOS and ProDOS order files
  // have the same size and no mark. Block volumes are not recognised here.
  if (is_woz(file)) return starts_with(file, "WOZ1") ? &woz1_row : &woz2_row;
  if (starts_with(file, "2IMG")) {
    // The word at 12 gives the sector order, with 1 for ProDOS order. Any other value is taken as
    // DOS order.
    return u32_at(file, 12) == 1 ? &two_img_prodos_row : &two_img_dos_row;
  }
  if (file.size() == 232960) return &nib_row;
  if (file.size() == 116480) return &d13_row;
  std::string extension = name.extension().string();
  for (char& c : extension)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension == ".po" ? &prodos_order_row : &dos_order_row;
}

Bytes decode_image(const Bytes& file, const FormatRow* format) {
  if (format == &dos_order_row) {
    if (file.size() != image_size)
      throw std::runtime_error("sector image of wrong size");
    return file;
  }
  if (format == &prodos_order_row) return from_prodos_order(file);
  if (format == &two_img_dos_row || format == &two_img_prodos_row) {
    if (!starts_with(file, "2IMG")) throw std::runtime_error("not a 2IMG");
    // The header gives the data's offset at 24 and its length at 28, so the data need not follow
    // the header directly.
    const std::size_t offset = u32_at(file, 24);
    const std::size_t length = u32_at(file, 28);
    if (length != image_size || offset + length > file.size())
      throw std::runtime_error("2IMG data of wrong size");
    const Bytes data(
        file.begin() + static_cast<std::ptrdiff_t>(offset),
        file.begin() + static_cast<std::ptrdiff_t>(offset + length));
    // The order comes from the file's header, not from `format`, so either 2IMG row decodes either
    // kind of file.
    return u32_at(file, 12) == 1 ? from_prodos_order(data) : data;
  }
  if (is_nibble_format(format)) {
    // Has to be asked first: decode_nibbles looks for 16-sector address fields only and would
    // throw on a 13-sector disk.
    if (holds_thirteen_sectors(nibble_tracks(file, format)))
      return decode_thirteen_sector_file(file, format).disk;
    return decode_nibbles(file, format);
  }
  if (format == &block_image_row || format == &two_img_blocks_row)
    throw std::runtime_error("a block volume holds no DOS disk");
  if (format == &d13_row) return from_d13(file);
  throw std::runtime_error("unknown format");
}

Bytes dos_order_of(const std::filesystem::path& path) {
  const Bytes file = read_file(path);
  return decode_image(file, image_format_of(file, path));
}

// `sector` is a logical number, and the result is the place of the first nibble after the data
// prologue, ready for flip_bit. Only 16-sector address fields are searched for.
std::size_t data_field_position(const Bytes& file, const FormatRow* format,
                                int track, int sector) {
  if (!is_nibble_format(format))
    throw std::runtime_error("not a nibble format");
  const TrackReads tracks = nibble_tracks(file, format);
  const auto t = static_cast<std::size_t>(track);
  const auto fields = data_fields_of(tracks.at(t), t);
  const long at =
      fields.at(physical_of_logical.at(static_cast<std::size_t>(sector)));
  if (at < 0) throw std::runtime_error("data field not found");
  return tracks[t][static_cast<std::size_t>(at)].position;
}

void flip_bit(Bytes& file, const FormatRow* format, std::size_t position,
              int bit) {
  if (format == &nib_row) {
    // In a NIB file the position is a byte offset, and there is no checksum to renew.
    file.at(position) ^= static_cast<std::uint8_t>(1u << bit);
    return;
  }
  // In a WOZ file the position is that of the nibble's top bit, so bit 7 is at it and bit 0 seven
  // further on. With position 1000 and bit 0 this gives 1007: byte 125, mask 01.
  const std::size_t at = position + static_cast<std::size_t>(7 - bit);
  file.at(at / 8) ^= static_cast<std::uint8_t>(0x80u >> (at % 8));
  // The file's checksum is renewed so that the flipped bit is the only damage a reader meets.
  const std::uint32_t crc =
      crc32(std::span<const std::uint8_t>(file).subspan(12));
  for (std::size_t i = 0; i < 4; ++i)
    file[8 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
}

std::uint32_t crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc) {
  // The leading :: picks zlib's function; without it this one would be called again. An earlier
  // result passed as `crc` carries the sum on over further bytes.
  return static_cast<std::uint32_t>(
      ::crc32(crc, bytes.data(), static_cast<uInt>(bytes.size())));
}

Bytes dos_text(std::string_view host_text) {
  Bytes out;
  for (char c : host_text) {
    // DOS text has the top bit set and ends lines with a carriage return, so "A" and a newline
    // become C1 8D.
    out.push_back(c == '\n' ? 0x8D
                            : static_cast<std::uint8_t>(
                                  static_cast<unsigned char>(c) | 0x80));
  }
  return out;
}

// Puts the four-byte head of a DOS binary file before the data, address first and then length, low
// bytes first: address 0803 gives 03 08. The length field holds 16 bits, so it is right for up to
// 65535 bytes.
Bytes binary_content(std::uint16_t address, const Bytes& data) {
  const auto length = static_cast<std::uint16_t>(data.size());
  Bytes out(4 + data.size());
  out[0] = static_cast<std::uint8_t>(address & 0xFF);
  out[1] = static_cast<std::uint8_t>(address >> 8);
  out[2] = static_cast<std::uint8_t>(length & 0xFF);
  out[3] = static_cast<std::uint8_t>(length >> 8);
  std::copy(data.begin(), data.end(), out.begin() + 4);
  return out;
}

void append_u16(Bytes& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

Bytes bytes_of(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

Bytes read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  // The streambuf iterator takes raw bytes, where a formatted one would skip those that look like
  // white space.
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void write_file(const std::filesystem::path& path, const Bytes& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(content.data()),
            static_cast<std::streamsize>(content.size()));
  // One test covers both steps, since a failed open leaves the stream in a failed state that the
  // write does not clear.
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace dfy::test
