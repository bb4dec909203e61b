// The Applesoft BASIC dialect of the listing store: a listing becomes the
// program Applesoft's own line entry stores, loaded at $0801.
//
// Each stored line is a 2-byte link (the address of the next line's link),
// the 2-byte line number, the tokens and a 0x00; the program ends with a
// zero link. Line numbers run from 0 to 63999.
//
// The text after the number is tokenised as Applesoft does it: outside
// string literals, REM text and DATA statements blanks are dropped and
// a-z taken as capitals; "?" is PRINT; digits, ":" and ";" are stored as
// they are; any other character starts a search of the keywords END to
// MID$ in token order, the first match winning, blanks in the line skipped
// between a keyword's characters. AT is passed over when its T is followed
// at once by N or O, so that ATN and A TO read as Applesoft reads them.
// One blank right after REM or DATA is dropped: the listing prints one
// there, and dropping it makes a listing read back into the same program.
//
// Reasons for refusing a line: "no line number", "line number above
// 63999", "byte above 127" (it would read as a token) and "zero byte" (it
// would end the stored line early).
#pragma once

#include "tokenise/listing.h"

namespace dfy {

extern const ListingDialect applesoft_dialect;

}  // namespace dfy
