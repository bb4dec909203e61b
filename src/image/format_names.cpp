// The --format words and the name extensions of new images, read from
// the table of formats.
#include "image/format_names.h"

#include <algorithm>
#include <array>

namespace dfy {
namespace {

// The row that a --format word names and dfy-mkdisk makes.
const FormatRow* format_of_word(const char* word) {
  for (const FormatRow* row : format_table) {
    if (row->made_by_name && row->name == word) return row;
  }
  return nullptr;
}

// The row dfy-mkdisk makes whose word is at place `value`, or null.
const FormatRow* made_row(unsigned value) {
  for (const FormatRow* row : format_table) {
    if (row->made_by_name && row->word_place == value) {
      return row;
    }
  }
  return nullptr;
}

}  // namespace

const char* list_format_words(std::span<char> out, std::string_view separator,
                              std::string_view last_separator) {
  std::size_t used = 0;
  const auto put = [&](std::string_view text) {
    for (const char c : text) {
      if (used + 1 < out.size()) out[used++] = c;
    }
  };
  std::size_t count = 0;
  for (unsigned value = 0; value <= 0xFF; ++value) {
    if (made_row(value) != nullptr) ++count;
  }
  std::size_t listed = 0;
  for (unsigned value = 0; value <= 0xFF; ++value) {
    const FormatRow* row = made_row(value);
    if (row == nullptr) continue;
    if (listed != 0) put(listed + 1 == count ? last_separator : separator);
    put(row->name);
    ++listed;
  }
  out[used] = '\0';
  return out.data();
}

bool names_a_format(const char* name) {
  for (const FormatRow* row : format_table) {
    if (name_has_extension(name, row->extension)) return true;
  }
  return false;
}

FormatChoice choose_new_image_format(const char* name,
                                     const char* format_word) {
  if (format_word == nullptr) {
    for (const FormatRow* row : format_table) {
      if (row->made_by_name && name_has_extension(name, row->extension)) {
        return {row, nullptr, ""};
      }
    }
    return {&dos_order_row, nullptr, ""};
  }
  const FormatRow* named = format_of_word(format_word);
  if (named == nullptr) {
    static std::array<char, 96> refusal;
    constexpr std::string_view start = "format must be ";
    std::copy(start.begin(), start.end(), refusal.begin());
    list_format_words(std::span(refusal).subspan(start.size()), ", ", " or ");
    return {&dos_order_row, refusal.data(), format_word};
  }
  // dfy tells the two sector orders apart by the name alone, so a name
  // must say which one the file holds.
  const bool po_name = name_has_extension(name, ".po");
  if (named == &prodos_order_row && !po_name) {
    return {named, "a ProDOS-order image needs a name ending in .po", name};
  }
  if (named == &dos_order_row && po_name) {
    return {named, "a DOS-order image cannot have a name ending in .po", name};
  }
  return {named, nullptr, ""};
}

}  // namespace dfy
