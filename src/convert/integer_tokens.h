// Texts of Integer BASIC's token bytes 0x00-0x7F, indexed by token byte.
#pragma once

#include <array>
#include <string_view>

namespace dfy {

// 0x01 ends a line and is never printed. 0x28 and 0x29 are the quotes that
// open and close a string, 0x5D is REM.
inline constexpr std::array<std::string_view, 128> integer_tokens{{
    // 0x00
    " HIMEM:",
    "",
    " _ ",
    ":",
    " LOAD ",
    " SAVE ",
    " CON ",
    " RUN ",
    // 0x08
    " RUN ",
    " DEL ",
    ",",
    " NEW ",
    " CLR ",
    " AUTO ",
    ",",
    " MAN ",
    // 0x10
    " HIMEM:",
    " LOMEM:",
    "+",
    "-",
    "*",
    "/",
    "=",
    "#",
    // 0x18
    ">=",
    ">",
    "<=",
    "<>",
    "<",
    " AND ",
    " OR ",
    " MOD ",
    // 0x20
    " ^ ",
    "+",
    "(",
    ",",
    " THEN ",
    " THEN ",
    ",",
    ",",
    // 0x28
    "\"",
    "\"",
    "(",
    "!",
    "!",
    "(",
    " PEEK ",
    " RND ",
    // 0x30
    " SGN ",
    " ABS ",
    " PDL ",
    " RNDX ",
    "(",
    "+",
    "-",
    " NOT ",
    // 0x38
    "(",
    "=",
    "#",
    " LEN(",
    " ASC(",
    " SCRN(",
    ",",
    "(",
    // 0x40
    "$",
    "$",
    "(",
    ",",
    ",",
    ";",
    ";",
    ";",
    // 0x48
    ",",
    ",",
    ",",
    " TEXT ",
    " GR ",
    " CALL ",
    " DIM ",
    " DIM ",
    // 0x50
    " TAB ",
    " END ",
    " INPUT ",
    " INPUT ",
    " INPUT ",
    " FOR ",
    "=",
    " TO ",
    // 0x58
    " STEP ",
    " NEXT ",
    ",",
    " RETURN ",
    " GOSUB ",
    " REM ",
    " LET ",
    " GOTO ",
    // 0x60
    " IF ",
    " PRINT ",
    " PRINT ",
    " PRINT ",
    " POKE ",
    ",",
    " COLOR=",
    " PLOT ",
    // 0x68
    ",",
    " HLIN ",
    ",",
    " AT ",
    " VLIN ",
    ",",
    " AT ",
    " VTAB ",
    // 0x70
    "=",
    "=",
    ")",
    ")",
    " LIST ",
    ",",
    " LIST ",
    " POP ",
    // 0x78
    " NODSP ",
    " NODSP ",
    " NOTRACE ",
    " DSP ",
    " DSP ",
    " TRACE ",
    " PR#",
    " IN#",
}};
static_assert(integer_tokens.size() == 128);
static_assert(integer_tokens[0x5D] == " REM ");
static_assert(integer_tokens[0x7F] == " IN#");

}  // namespace dfy
