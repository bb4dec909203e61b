// The image format a new image gets: from the word of a --format option,
// or from the extension of its name, with the rule that keeps the two
// sector orders told apart by the name.
#pragma once

#include <span>
#include <string_view>

#include "image/image_format.h"

namespace dfy {

struct FormatChoice {
  const FormatRow* format;
  // Null when the choice stands; else why it is refused, and the word or
  // name the refusal is about ("<refusal>: <subject>").
  const char* refusal;
  const char* subject;
};

// `.po` ProDOS order, `.2mg` 2IMG, `.nib` NIB, `.woz` WOZ 2, `.d13` a
// 13-sector image (either case), anything else DOS order; `format_word`
// (dsk, po, 2mg, nib, woz or d13), when
// not null, names it outright. `po` is refused for a name not ending in
// `.po`, and `dsk` for one that does.
FormatChoice choose_new_image_format(const char* name, const char* format_word);

// The --format words of the formats dfy-mkdisk makes, in the order of
// the rows' word places ("dsk", "po", ...), `separator` between two and
// `last_separator` before the last, into `out` as a C string (cut short
// when it does not fit); returns `out`'s start.
const char* list_format_words(std::span<char> out, std::string_view separator,
                              std::string_view last_separator);

// Whether the name ends in the extension of a format (.dsk, .po, .2mg,
// .nib, .woz, .d13).
bool names_a_format(const char* name);

}  // namespace dfy
