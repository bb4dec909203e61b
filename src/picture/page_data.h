// out -p: the data of a picture file, the body of a binary file or the raw
// data of any other type, as a screen page.
#pragma once

#include <cstdint>

#include "core/file_view.h"
#include "picture/screen_page.h"

namespace dfy {

struct PageData {
  // The size of the file's data, as `out` gives the body of a binary file
  // (the bytes after its 4-byte header, up to its length) and `out -r` the
  // data of any other type; 0 for a file of no data sector.
  std::uint32_t size;
  // The data from its first byte as a page; bytes past its end read as
  // zero. Valid until the next call.
  PageBytes page;
};

PageData page_data(const FileView& file, bool binary_body);

}  // namespace dfy
