// The --format words and the name extensions of new images, read from
// the table of formats.
#include "image/format_names.h"

namespace dfy {
namespace {

// The row that a --format word names and dfy-mkdisk makes.
const FormatRow* format_of_word(const char* word) {
  for (const FormatRow& row : format_table) {
    if (row.made_by_name && row.name == word) return &row;
  }
  return nullptr;
}

}  // namespace

bool names_a_format(const char* name) {
  for (const FormatRow& row : format_table) {
    if (name_has_extension(name, row.extension)) return true;
  }
  return false;
}

FormatChoice choose_new_image_format(const char* name,
                                     const char* format_word) {
  if (format_word == nullptr) {
    for (const FormatRow& row : format_table) {
      if (row.made_by_name && name_has_extension(name, row.extension)) {
        return {row.format, nullptr, ""};
      }
    }
    return {ImageFormat::dos_order, nullptr, ""};
  }
  const FormatRow* named = format_of_word(format_word);
  if (named == nullptr) {
    return {ImageFormat::dos_order,
            "format must be dsk, po, 2mg, nib, woz or d13", format_word};
  }
  // dfy tells the two sector orders apart by the name alone, so a name
  // must say which one the file holds.
  const bool po_name = name_has_extension(name, ".po");
  if (named->format == ImageFormat::prodos_order && !po_name) {
    return {named->format, "a ProDOS-order image needs a name ending in .po",
            name};
  }
  if (named->format == ImageFormat::dos_order && po_name) {
    return {named->format, "a DOS-order image cannot have a name ending in .po",
            name};
  }
  return {named->format, nullptr, ""};
}

}  // namespace dfy
