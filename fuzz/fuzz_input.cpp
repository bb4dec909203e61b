// Splitting a fuzzing input into its fields, and the blank disk the seeds
// and the harness start from.
#include "fuzz_input.h"

#include <algorithm>

#include "dos33/blank_disk.h"

namespace dfy::fuzz {
namespace {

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

std::vector<std::uint8_t> blank_image() {
  std::vector<std::uint8_t> image(image_size);
  for (std::uint16_t i = 0; i < track_count * sectors_per_track; ++i) {
    blank_disk_sector(i / sectors_per_track, i % sectors_per_track,
                      default_volume,
                      SectorSpan(image.data() + i * sector_size, sector_size));
  }
  return image;
}

}  // namespace

Input decode(const std::uint8_t* data, std::size_t size) {
  Reader r{data, size};
  Input in;
  in.op = static_cast<Op>(r.byte() % op_count);
  in.name = r.text(r.byte() % 32);
  in.type = r.text(r.byte() % 8);
  const std::size_t low = r.byte();
  in.source = r.bytes(low | (std::size_t{r.byte()} << 8));
  if ((r.byte() & 1) != 0) {
    in.image = r.bytes(r.size - r.at);
    return in;
  }
  in.image = blank_image();
  while (r.at < r.size) {
    const std::size_t low_index = r.byte();
    const std::size_t index = (low_index | (std::size_t{r.byte()} << 8)) %
                              (track_count * sectors_per_track);
    const std::vector<std::uint8_t> patch = r.bytes(sector_size);
    std::copy(
        patch.begin(), patch.end(),
        in.image.begin() + static_cast<std::ptrdiff_t>(index * sector_size));
  }
  return in;
}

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
  for (std::size_t i = 0; i < track_count * sectors_per_track; ++i) {
    const auto begin = static_cast<std::ptrdiff_t>(i * sector_size);
    if (std::equal(image.begin() + begin, image.begin() + begin + sector_size,
                   blank.begin() + begin)) {
      continue;
    }
    out.push_back(static_cast<std::uint8_t>(i & 0xFF));
    out.push_back(static_cast<std::uint8_t>(i >> 8));
    out.insert(out.end(), image.begin() + begin,
               image.begin() + begin + sector_size);
  }
  return out;
}

}  // namespace dfy::fuzz
