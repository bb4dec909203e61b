// The --format words and the name extensions of new images.
#include "image/format_names.h"

#include <array>
#include <cctype>
#include <cstring>

namespace dfy {
namespace {

struct FormatWord {
  const char* word;  // the --format word and the extension without its dot
  ImageFormat format;
};
constexpr std::array<FormatWord, 5> format_words{{
    {"dsk", ImageFormat::dos_order},
    {"po", ImageFormat::prodos_order},
    {"2mg", ImageFormat::two_img_dos},
    {"nib", ImageFormat::nib},
    {"woz", ImageFormat::woz2},
}};

const FormatWord* format_of_word(const char* word) {
  for (const FormatWord& entry : format_words) {
    if (std::strcmp(word, entry.word) == 0) return &entry;
  }
  return nullptr;
}

// Whether `name` ends in `.` and `extension`, in either case.
bool has_extension(const char* name, const char* extension) {
  const std::size_t length = std::strlen(name);
  const std::size_t ext_length = std::strlen(extension);
  if (length < ext_length + 1 || name[length - ext_length - 1] != '.')
    return false;
  for (std::size_t i = 0; i < ext_length; ++i) {
    const auto c = static_cast<unsigned char>(name[length - ext_length + i]);
    if (std::tolower(c) != extension[i]) return false;
  }
  return true;
}

}  // namespace

FormatChoice choose_new_image_format(const char* name,
                                     const char* format_word) {
  if (format_word == nullptr) {
    for (const FormatWord& entry : format_words) {
      if (has_extension(name, entry.word)) return {entry.format, nullptr, ""};
    }
    return {ImageFormat::dos_order, nullptr, ""};
  }
  const FormatWord* named = format_of_word(format_word);
  if (named == nullptr) {
    return {ImageFormat::dos_order, "format must be dsk, po, 2mg, nib or woz",
            format_word};
  }
  // dfy tells the two sector orders apart by the name alone, so a name
  // must say which one the file holds.
  const bool po_name = has_extension(name, "po");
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
