// A picture file's data as a page. Only the bytes a page can use are kept,
// but every byte is counted, so that a file of another size is told by its
// full size.
#include "picture/page_data.h"

#include <algorithm>
#include <array>
#include <span>

namespace dfy {
namespace {

constexpr std::uint32_t binary_header_size = 4;

constinit std::array<std::uint8_t, hires_page_size> page{};

}  // namespace

PageData page_data(const FileView& file, bool binary_body) {
  page.fill(0);
  const auto size = static_cast<std::uint32_t>(file.size());
  if (size == 0) return {0, PageBytes(page.data(), page.size())};
  std::uint32_t start = 0;
  std::uint32_t body = size;
  if (binary_body) {
    std::array<std::uint8_t, binary_header_size> header{};
    file.copy(0, header);
    const auto length =
        static_cast<std::uint32_t>(header[2] | (header[3] << 8));
    start = binary_header_size;
    body = std::min(length, size - binary_header_size);
  }
  file.copy(start, std::span(page).first(std::min(body, hires_page_size)));
  return {body, PageBytes(page.data(), page.size())};
}

}  // namespace dfy
