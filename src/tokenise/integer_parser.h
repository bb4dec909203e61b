// Integer BASIC as a listing dialect: a program line is parsed the way
// Integer BASIC's own syntax table parses a typed line, an ordered choice
// in which the tokens chosen depend on where a word or sign stands.
//
// A stored line is its length byte (counting itself through the end
// byte), the 2-byte line number, the tokens and the end-of-line token
// 0x01. The program follows the 2-byte program length with no end marker.
#pragma once

#include "tokenise/listing.h"

namespace dfy {

// Brackets that may be open at once in one line; one more is refused.
inline constexpr int integer_max_nesting = 11;
// The largest line number and numeric constant.
inline constexpr unsigned integer_max_number = 32767;

extern const ListingDialect integer_dialect;

}  // namespace dfy
