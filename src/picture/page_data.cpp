// Gathering a picture file's data. Only the bytes a page can use are kept,
// but every byte is counted, so that a file of another size is told by its
// full size.
#include "picture/page_data.h"

#include <algorithm>
#include <array>

#include "core/run_context.h"
#include "dos33/sector_io.h"

namespace dfy {
namespace {

constexpr std::uint32_t binary_header_size = 4;

// A binary file's header, then a whole page.
constinit std::array<std::uint8_t, binary_header_size + hires_page_size>
    gathered{};

void start_gathering() {
  if (run_context.first_call != 0) return;
  run_context.first_call = 1;
  run_context.page_state.size = 0;
  gathered.fill(0);
}

void keep(std::uint8_t byte) {
  std::uint32_t& size = run_context.page_state.size;
  if (size < gathered.size()) gathered[size] = byte;
  ++size;
}

}  // namespace

void gather_page_sector() {
  start_gathering();
  for (std::uint16_t i = 0; i < sector_size; ++i)
    keep(read_image_byte());
}

void gather_page_hole() {
  start_gathering();
  for (std::uint16_t i = 0; i < sector_size; ++i)
    keep(0);
}

std::uint32_t page_data_size(bool binary_body) {
  // A file without data sectors never started the gathering.
  if (run_context.first_call == 0) {
    gathered.fill(0);
    return 0;
  }
  const std::uint32_t size = run_context.page_state.size;
  if (!binary_body) {
    return size;
  }
  const auto length =
      static_cast<std::uint32_t>(gathered[2] | (gathered[3] << 8));
  const std::uint32_t body = std::min(length, size - binary_header_size);
  // The body moves to the front; what follows it reads as zero.
  const std::uint32_t kept = std::min(body, hires_page_size);
  std::copy_n(gathered.begin() + binary_header_size, kept, gathered.begin());
  std::fill(gathered.begin() + kept, gathered.end(), 0);
  return body;
}

PageBytes page_data() {
  return PageBytes(gathered.data(), hires_page_size);
}

}  // namespace dfy
