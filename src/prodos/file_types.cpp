// Type and storage names.
#include "prodos/file_types.h"

namespace dfy {

std::string_view prodos_type_text(std::uint8_t code, TypeText& out) {
  for (const ProdosTypeName& row : prodos_type_names) {
    if (row.code == code) return row.name;
  }
  constexpr std::string_view hex = "0123456789ABCDEF";
  out = {'$', hex[code >> 4], hex[code & 0x0F], '\0'};
  return std::string_view(out.data(), 3);
}

std::string_view storage_name(Storage storage) {
  switch (storage) {
    case Storage::seedling:
      return "seedling";
    case Storage::sapling:
      return "sapling";
    case Storage::tree:
      return "tree";
    case Storage::pascal_area:
      return "pascal_area";
    case Storage::extended:
      return "extended";
    case Storage::subdirectory:
      return "directory";
    default:
      return "unknown";
  }
}

}  // namespace dfy
