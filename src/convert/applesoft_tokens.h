// Keyword texts of Applesoft BASIC, indexed by token byte AND 0x7F.
#pragma once

#include <array>
#include <string_view>

namespace dfy {

// 0x80-0xEA are the keywords END to MID$, 0xEB two spaces, 0xEC-0xFC the
// error message texts, 0xFD-0xFF nothing. 0xFC ends with a BEL.
inline constexpr std::array<std::string_view, 128> applesoft_tokens{{
    // 0x80
    " END ", " FOR ", " NEXT ", " DATA ", " INPUT ", " DEL ", " DIM ",
    " READ ", " GR ", " TEXT ", " PR#", " IN#", " CALL ", " PLOT ", " HLIN ",
    " VLIN ",
    // 0x90
    " HGR2 ", " HGR ", " HCOLOR=", " HPLOT ", " DRAW ", " XDRAW ", " HTAB ",
    " HOME ", " ROT=", " SCALE=", " SHLOAD ", " TRACE ", " NOTRACE ",
    " NORMAL ", " INVERSE ", " FLASH ",
    // 0xA0
    " COLOR=", " POP ", " VTAB ", " HIMEM:", " LOMEM:", " ONERR ", " RESUME ",
    " RECALL ", " STORE ", " SPEED=", " LET ", " GOTO ", " RUN ", " IF ",
    " RESTORE ", " & ",
    // 0xB0
    " GOSUB ", " RETURN ", " REM ", " STOP ", " ON ", " WAIT ", " LOAD ",
    " SAVE ", " DEF ", " POKE ", " PRINT ", " CONT ", " LIST ", " CLEAR ",
    " GET ", " NEW ",
    // 0xC0
    " TAB(", " TO ", " FN ", " SPC(", " THEN ", " AT ", " NOT ", " STEP ",
    " + ", " - ", " * ", " / ", " ^ ", " AND ", " OR ", " > ",
    // 0xD0
    " = ", " < ", " SGN ", " INT ", " ABS ", " USR ", " FRE ", " SCRN(",
    " PDL ", " POS ", " SQR ", " RND ", " LOG ", " EXP ", " COS ", " SIN ",
    // 0xE0
    " TAN ", " ATN ", " PEEK ", " LEN ", " STR$ ", " VAL ", " ASC ", " CHR$ ",
    " LEFT$ ", " RIGHT$ ", " MID$ ", "  ", " SYNTAX ",
    " RETURN WITHOUT GOSUB ", " OUT OF DATA ", " ILLEGAL QUANTITY ",
    // 0xF0
    " OVERFLOW ", " OUT OF MEMORY ", " UNDEF'D STATEMENT ", " BAD SUBSCRIPT ",
    " REDIM'D ARRAY ", " DIVISION BY ZERO ", " ILLEGAL DIRECT ",
    " TYPE MISMATCH ", " STRING TOO LONG ", " FORMULA TOO COMPLEX ",
    " CAN'T CONTINUE ", " UNDEF'D FUNCTION ", " ERROR \a", "", "", "",
}};
static_assert(applesoft_tokens.size() == 128);
static_assert(applesoft_tokens[0x00] == " END ");
static_assert(applesoft_tokens[0x6A] == " MID$ ");
static_assert(applesoft_tokens[0x7C].size() == 8);

}  // namespace dfy
