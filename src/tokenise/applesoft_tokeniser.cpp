// Applesoft line entry: the line number and the tokenising of its text.
#include "tokenise/applesoft_tokeniser.h"

#include <array>
#include <string_view>

#include "convert/applesoft_tokens.h"

namespace dfy {
namespace {

constexpr std::uint8_t blank = 0x20;
constexpr std::uint8_t quote = 0x22;
constexpr std::uint8_t colon = 0x3A;
constexpr std::uint8_t semicolon = 0x3B;
constexpr std::uint8_t question_mark = 0x3F;
constexpr std::uint8_t line_end = 0x00;
constexpr std::uint16_t program_start = 0x0801;
constexpr std::uint32_t highest_line_number = 63999;

constexpr std::uint8_t first_keyword = 0x80;  // END
constexpr std::uint8_t last_keyword = 0xEA;   // MID$
constexpr std::uint8_t data_token = 0x83;
constexpr std::uint8_t rem_token = 0xB2;
constexpr std::uint8_t print_token = 0xBA;
constexpr std::uint8_t at_token = 0xC5;
constexpr std::size_t keyword_count = last_keyword - first_keyword + 1;

// The keywords as they are typed: the lister's token texts without their
// surrounding blanks.
constexpr std::string_view typed_form(std::string_view text) {
  while (!text.empty() && text.front() == ' ')
    text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ')
    text.remove_suffix(1);
  return text;
}

constexpr std::array<std::string_view, keyword_count> make_keywords() {
  std::array<std::string_view, keyword_count> keywords{};
  for (std::size_t i = 0; i < keyword_count; ++i)
    keywords[i] = typed_form(applesoft_tokens[i]);
  return keywords;
}

constexpr std::array<std::string_view, keyword_count> keywords =
    make_keywords();
static_assert(keywords[data_token - first_keyword] == "DATA");
static_assert(keywords[rem_token - first_keyword] == "REM");
static_assert(keywords[print_token - first_keyword] == "PRINT");
static_assert(keywords[at_token - first_keyword] == "AT");
static_assert(keywords[0x92 - first_keyword] == "HCOLOR=");
static_assert(keywords[0xAF - first_keyword] == "&");

constexpr bool is_digit(std::uint8_t c) {
  return c >= '0' && c <= '9';
}

constexpr std::uint8_t capital(std::uint8_t c) {
  return c >= 'a' && c <= 'z' ? static_cast<std::uint8_t>(c - 'a' + 'A') : c;
}

bool applesoft_blank(std::uint8_t c) {
  return c == blank;
}

const char* parse_line_number(std::span<const std::uint8_t> line,
                              std::uint16_t& number, std::size_t& text_start) {
  std::size_t i = 0;
  while (i < line.size() && line[i] == blank)
    ++i;
  if (i == line.size() || !is_digit(line[i])) return "no line number";
  std::uint32_t value = 0;
  for (; i < line.size() && (is_digit(line[i]) || line[i] == blank); ++i) {
    if (line[i] == blank) continue;
    // Saturates above the limit, so any number of digits is safe.
    value = value * 10 + static_cast<std::uint32_t>(line[i] - '0');
    if (value > highest_line_number) value = highest_line_number + 1;
  }
  if (value > highest_line_number) return "line number above 63999";
  number = static_cast<std::uint16_t>(value);
  text_start = i;
  return nullptr;
}

// Index in `line` just past `keyword` when its characters start at `at`,
// blanks in the line between them skipped; 0 when it does not match.
std::size_t match_keyword(std::span<const std::uint8_t> line, std::size_t at,
                          std::string_view keyword) {
  for (const char k : keyword) {
    while (at < line.size() && line[at] == blank)
      ++at;
    if (at == line.size() || capital(line[at]) != static_cast<std::uint8_t>(k))
      return 0;
    ++at;
  }
  return at;
}

// Copies a string literal starting at the quote at `at` through its
// closing quote or the end of the line; returns the index after it.
std::size_t copy_literal(std::span<const std::uint8_t> line, std::size_t at,
                         TokenOutput& out) {
  out.put(line[at++]);
  while (at < line.size()) {
    const std::uint8_t c = line[at++];
    out.put(c);
    if (c == quote) break;
  }
  return at;
}

const char* tokenise_line(std::span<const std::uint8_t> line,
                          std::size_t text_start, TokenOutput& out) {
  for (std::size_t i = text_start; i < line.size(); ++i) {
    if (line[i] >= 0x80) return "byte above 127";
    if (line[i] == line_end) return "zero byte";
  }
  bool in_data = false;
  std::size_t i = text_start;
  while (i < line.size()) {
    const std::uint8_t c = line[i];
    if (c == quote) {
      i = copy_literal(line, i, out);
      continue;
    }
    if (in_data) {
      out.put(c);
      ++i;
      if (c == colon) in_data = false;
      continue;
    }
    if (c == blank) {
      ++i;
      continue;
    }
    if (c == question_mark) {
      out.put(print_token);
      ++i;
      continue;
    }
    if (is_digit(c) || c == colon || c == semicolon) {
      out.put(c);
      ++i;
      continue;
    }
    std::size_t token = 0;
    std::size_t end = 0;
    for (std::size_t k = 0; k < keyword_count; ++k) {
      end = match_keyword(line, i, keywords[k]);
      if (end == 0) continue;
      if (k + first_keyword == at_token && end < line.size() &&
          (capital(line[end]) == 'N' || capital(line[end]) == 'O')) {
        continue;
      }
      token = k + first_keyword;
      break;
    }
    if (token == 0) {
      out.put(capital(c));
      ++i;
      continue;
    }
    out.put(static_cast<std::uint8_t>(token));
    i = end;
    if (token == rem_token || token == data_token) {
      if (i < line.size() && line[i] == blank) ++i;
    }
    if (token == rem_token) {
      for (; i < line.size(); ++i)
        out.put(line[i]);
    }
    in_data = token == data_token;
  }
  return nullptr;
}

void lay_out_applesoft_line(std::uint16_t address, std::uint16_t number,
                            std::span<const std::uint8_t> tokens,
                            std::span<std::uint8_t> out) {
  const auto next = static_cast<std::uint16_t>(address + out.size());
  out[0] = static_cast<std::uint8_t>(next & 0xFF);
  out[1] = static_cast<std::uint8_t>(next >> 8);
  out[2] = static_cast<std::uint8_t>(number & 0xFF);
  out[3] = static_cast<std::uint8_t>(number >> 8);
  for (std::size_t i = 0; i < tokens.size(); ++i)
    out[4 + i] = tokens[i];
  out[4 + tokens.size()] = line_end;
}

// The zero link that ends the program.
void lay_out_applesoft_end(std::span<std::uint8_t> out) {
  out[0] = 0;
  out[1] = 0;
}

}  // namespace

constinit const ListingDialect applesoft_dialect{
    applesoft_blank,
    parse_line_number,
    tokenise_line,
    5,  // link, number, end byte
    2,  // zero link
    program_start,
    lay_out_applesoft_line,
    lay_out_applesoft_end,
};

}  // namespace dfy
