// Splitting a fuzzing input into its fields, and the blank disk the seeds
// and the harness start from.
#include "fuzz_input.h"

#include <zlib.h>

#include <algorithm>

#include "dos33/blank_disk.h"

namespace dfy::fuzz {
namespace {

// Reads past the end never fail: a missing byte comes back as 0 and a missing run as a shorter or
// empty vector. `at` never passes `size`, which keeps `size - at` from wrapping around.
struct Reader {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;

  std::uint8_t byte() { return at < size ? data[at++] : 0; }
  std::vector<std::uint8_t> bytes(std::size_t n) {
    n = std::min(n, size - at);
    std::vector<std::uint8_t> out(data + at, data + at + n);
    at += n;
    return out;
  }
  std::string text(std::size_t n) {
    std::string out;
    for (std::uint8_t b : bytes(n)) {
      out.push_back(b == 0 ? 'A' : static_cast<char>(b));  // no NUL in argv
    }
    return out;
  }
};

// Sectors lie in track order, so sector s of track t is number t * 16 + s and starts 256 times
// that far into the image. encode compares against this same image, so its patches and decode's
// starting disk have to come from here.
std::vector<std::uint8_t> blank_image() {
  std::vector<std::uint8_t> image(image_size);
  for (std::uint16_t i = 0; i < track_count * max_sectors_per_track; ++i) {
    blank_disk_sector(i / max_sectors_per_track, i % max_sectors_per_track,
                      default_volume,
                      SectorSpan(image.data() + i * sector_size, sector_size));
  }
  return image;
}

}  // namespace

Input decode(const std::uint8_t* data, std::size_t size) {
  Reader r{data, size};
  Input in;
  // The modulo keeps the value among the enumerators, so op_count has to grow with Op.
  in.op = static_cast<Op>(r.byte() % op_count);
  in.name = r.text(r.byte() % 32);
  in.type = r.text(r.byte() % 8);
  // The low byte gets a statement of its own because the operands of | may be evaluated in either
  // order. Bytes 2C 01 give 0x12C, or 300.
  const std::size_t low = r.byte();
  in.source = r.bytes(low | (std::size_t{r.byte()} << 8));
  const std::uint8_t form = r.byte();
  in.po_name = (form & 2) != 0;
  // Data that ends before this byte reads as form 0 with no patches, which gives the untouched
  // blank disk.
  if ((form & 1) != 0) {
    in.image = r.bytes(r.size - r.at);
    return in;
  }
  in.image = blank_image();
  while (r.at < r.size) {
    const std::size_t low_index = r.byte();
    // Bytes 31 02 give 561, which wraps to sector 1. With the index below 560 and a patch of at
    // most 256 bytes, the copy stays inside the image. A later patch of the same sector wins.
    const std::size_t index = (low_index | (std::size_t{r.byte()} << 8)) %
                              (track_count * max_sectors_per_track);
    const std::vector<std::uint8_t> patch = r.bytes(sector_size);
    std::copy(
        patch.begin(), patch.end(),
        in.image.begin() + static_cast<std::ptrdiff_t>(index * sector_size));
  }
  return in;
}

// Walks the fields in decode's order and with its modulos, throwing the contents away; a change to
// the layout must be made in both.
std::size_t raw_image_offset(const std::uint8_t* data, std::size_t size) {
  Reader r{data, size};
  r.byte();
  r.bytes(r.byte() % 32);
  r.bytes(r.byte() % 8);
  const std::size_t low = r.byte();
  r.bytes(low | (std::size_t{r.byte()} << 8));
  // Without this test a missing form byte would read as 0 just the same, but only by way of
  // byte()'s default.
  if (r.at >= r.size) return 0;
  return (r.byte() & 1) != 0 ? r.at : 0;
}

namespace {

// The layouts of the nibble files, as the program's image writer lays
// them out.
constexpr std::size_t nib_track_size = 6656;
constexpr std::size_t nib_file_size = nib_track_size * track_count;
constexpr std::size_t woz_crc_field = 8;
constexpr std::size_t woz_crc_start = 12;
constexpr std::size_t woz_tmap_id = 80;  // the chunk's id, then its size
constexpr std::size_t woz_tmap = 88;     // a TRKS index per quarter track
constexpr std::size_t woz_trks_id = 248;
constexpr std::size_t woz_trks = 256;
constexpr std::size_t woz_block = 512;
constexpr std::size_t woz1_record_size = 6656;
constexpr std::size_t woz1_bytes_used = 6646;  // 16 bits, in the record
constexpr std::size_t woz2_entry_size = 8;     // block, blocks, bit count
constexpr std::uint8_t no_track = 0xFF;

std::size_t get_u16(const std::uint8_t* at) {
  return at[0] | std::size_t{at[1]} << 8;
}

// The length test comes first, so a short file is refused before its bytes are read. `text` needs
// at least four characters.
bool has_text(const std::uint8_t* image, std::size_t size, std::size_t at,
              const char* text) {
  return at + 4 <= size && std::equal(text, text + 4, image + at);
}

}  // namespace

std::vector<ByteRange> nibble_track_ranges(const std::uint8_t* image,
                                           std::size_t size) {
  std::vector<ByteRange> tracks;
  // A NIB file has no signature, so its exact size is all that identifies it.
  if (size == nib_file_size) {
    for (std::size_t t = 0; t < track_count; ++t)
      tracks.push_back({t * nib_track_size, nib_track_size});
    return tracks;
  }
  const bool woz1 = has_text(image, size, 0, "WOZ1");
  const bool woz2 = has_text(image, size, 0, "WOZ2");
  if ((!woz1 && !woz2) || !has_text(image, size, woz_tmap_id, "TMAP") ||
      !has_text(image, size, woz_trks_id, "TRKS")) {
    return tracks;
  }
  for (std::size_t t = 0; t < track_count; ++t) {
    // The map has four entries to a track, so whole tracks use every fourth one: track 17 is at 88
    // + 68 = 156. Two tracks that map to one index yield the same range twice.
    const std::size_t index = image[woz_tmap + 4 * t];
    if (index == no_track) continue;
    ByteRange range{};
    if (woz1) {
      const std::size_t record = woz_trks + index * woz1_record_size;
      // The whole record must fit before its bytes-used field, near its end, can be read.
      if (record + woz1_record_size > size) continue;
      range = {record, get_u16(image + record + woz1_bytes_used)};
      // A larger count would take the range into the record's own fields after the bit stream.
      if (range.length > woz1_bytes_used) continue;
    } else {
      const std::uint8_t* entry = image + woz_trks + index * woz2_entry_size;
      const std::size_t bits = get_u16(entry + 4) | get_u16(entry + 6) << 16;
      // Bits round up to whole bytes: 50,001 bits take 6,251 bytes.
      range = {get_u16(entry) * woz_block, (bits + 7) / 8};
    }
    // An offset below 256 would let changes reach the header, the INFO chunk or the track map; an
    // entry of block 0 is dropped here too.
    if (range.length != 0 && range.offset >= woz_trks &&
        range.offset + range.length <= size) {
      tracks.push_back(range);
    }
  }
  return tracks;
}

// Call this after the last change to the file, since the sum covers everything from byte 12 on.
// The field itself lies before that, so storing the sum does not alter it.
void update_woz_crc(std::uint8_t* image, std::size_t size) {
  if (!has_text(image, size, 0, "WOZ1") && !has_text(image, size, 0, "WOZ2")) {
    return;
  }
  if (size < woz_crc_start) return;
  const auto crc = static_cast<std::uint32_t>(
      crc32(0, image + woz_crc_start, static_cast<uInt>(size - woz_crc_start)));
  for (std::size_t i = 0; i < 4; ++i)
    image[woz_crc_field + i] = static_cast<std::uint8_t>(crc >> (8 * i));
}

// decode gives back the same fields for a name under 32 bytes, a type under 8 and a source under
// 65,536. The image must hold at least 560 sectors.
std::vector<std::uint8_t> encode(Op op, const std::string& name,
                                 const std::string& type,
                                 const std::vector<std::uint8_t>& source,
                                 const std::vector<std::uint8_t>& image) {
  std::vector<std::uint8_t> out;
  out.push_back(static_cast<std::uint8_t>(op));
  out.push_back(static_cast<std::uint8_t>(name.size()));
  out.insert(out.end(), name.begin(), name.end());
  out.push_back(static_cast<std::uint8_t>(type.size()));
  out.insert(out.end(), type.begin(), type.end());
  out.push_back(static_cast<std::uint8_t>(source.size() & 0xFF));
  out.push_back(static_cast<std::uint8_t>(source.size() >> 8));
  out.insert(out.end(), source.begin(), source.end());
  out.push_back(0);  // patches over a blank disk
  const std::vector<std::uint8_t> blank = blank_image();
  for (std::size_t i = 0; i < track_count * max_sectors_per_track; ++i) {
    const auto begin = static_cast<std::ptrdiff_t>(i * sector_size);
    // Skipping equal sectors leaves the form byte last for a blank image, and raw_seed in
    // make_seeds.cpp relies on that to overwrite it.
    if (std::equal(image.begin() + begin, image.begin() + begin + sector_size,
                   blank.begin() + begin)) {
      continue;
    }
    // Low byte first, as decode reads it: track 17 sector 15 is 287, stored as 1F 01.
    out.push_back(static_cast<std::uint8_t>(i & 0xFF));
    out.push_back(static_cast<std::uint8_t>(i >> 8));
    out.insert(out.end(), image.begin() + begin,
               image.begin() + begin + sector_size);
  }
  return out;
}

}  // namespace dfy::fuzz
