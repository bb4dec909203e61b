// The Integer BASIC line parser. The grammar below is Integer BASIC's
// syntax table as an ordered choice: the alternatives of a rule are tried
// in order and the first that succeeds is kept, never revisited. An
// element marked `tail_optional` (written X? in the comments) lets the
// alternative succeed right after it when the next element fails at its
// first character, which ends optional tails and loops; `back` k (written
// <k) goes back k elements after the element, which makes a loop.
//
// Whether an element failed at its first character is told the way a
// backtracking table parser tells it: by the position of the last
// character comparison that failed. An element whose last failed
// comparison is at the first character it looked at is absent; one that
// got further before failing makes its alternative fail.
//
// Before every keyword character, letter or digit the parser skips blanks
// and control characters (bytes 0x00-0x20); string and REM text are taken
// as they stand. Names, strings and REM text are stored with bit 7 set,
// everything else as token bytes below 0x80.
#include "tokenise/integer_parser.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <initializer_list>
#include <string_view>

namespace dfy {
namespace {

// A stored line: length byte, 2-byte number, tokens, end byte.
constexpr std::size_t stored_line_overhead = 4;
constexpr std::size_t max_stored_line = 255;
constexpr std::size_t max_line_tokens = max_stored_line - stored_line_overhead;
constexpr std::uint8_t end_of_line = 0x01;
constexpr std::uint8_t number_token = 0xB0;  // plus the first digit
constexpr std::uint8_t high_bit = 0x80;
constexpr std::uint8_t last_blank = 0x20;
constexpr std::uint8_t blank = 0x20;

enum class Rule : std::uint8_t {
  stmt,
  misc,
  debug,
  then,
  in_item,
  pr_item,
  dim_item,
  sdim,
  idim,
  assign,
  svar_t,
  sexpr,
  substr,
  svar,
  ivar,
  expr,
  term,
  func,
  binop,
  count,
};

enum class Kind : std::uint8_t {
  text,    // keyword or sign characters, stored as one token
  rule,    // another rule of the grammar
  number,  // #num: a decimal constant
  string,  // #str: the text of a string, up to its closing quote
  remark,  // #rem: the rest of the line
  digit,   // #digit: one digit
  name,    // a letter, then letters and digits up to a word ending names
};

struct Element {
  Kind kind = Kind::text;
  std::string_view text{};
  std::uint8_t token = 0;  // the token of a text, the Rule of a rule
  bool tail_optional = false;
  std::uint8_t back = 0;
};

constexpr std::size_t max_elements = 8;

struct Alternative {
  Rule rule = Rule::count;
  std::array<Element, max_elements> elements{};
  std::uint8_t count = 0;
};

constexpr Element t(std::string_view text, std::uint8_t token) {
  return Element{Kind::text, text, token, false, 0};
}
constexpr Element r(Rule rule) {
  return Element{Kind::rule, {}, static_cast<std::uint8_t>(rule), false, 0};
}
constexpr Element special(Kind kind) {
  return Element{kind, {}, 0, false, 0};
}
constexpr Element opt(Element e) {
  e.tail_optional = true;
  return e;
}
constexpr Element loop(Element e, std::uint8_t back) {
  e.back = back;
  return e;
}

constexpr Element num = special(Kind::number);
constexpr Element str = special(Kind::string);
constexpr Element rem = special(Kind::remark);
constexpr Element digit = special(Kind::digit);
constexpr Element name = special(Kind::name);

constexpr Alternative alt(Rule rule, std::initializer_list<Element> elements) {
  Alternative a{};
  a.rule = rule;
  for (const Element& e : elements)
    a.elements[a.count++] = e;
  return a;
}

using R = Rule;

// Each rule's alternatives in the order they are tried.
constexpr std::array grammar{
    // stmt := END | INPUT svar_t? in_item <1 | INPUT sexpr? in_item <1
    //       | INPUT ivar? in_item <1 | FOR name = expr TO expr? STEP expr
    //       | NEXT name? , <2 | RETURN | GOSUB expr | REM #rem | misc
    //       | LET assign | GOTO expr | IF expr then
    //       | PRINT sexpr? pr_item <1 | PRINT expr? pr_item <1 | PRINT
    //       | POKE expr , expr | COLOR= expr | PLOT expr , expr
    //       | HLIN expr , expr AT expr | VLIN expr , expr AT expr
    //       | VTAB expr | debug | assign
    alt(R::stmt, {t("END", 0x51)}),
    alt(R::stmt, {t("INPUT", 0x52), opt(r(R::svar_t)), loop(r(R::in_item), 1)}),
    alt(R::stmt, {t("INPUT", 0x53), opt(r(R::sexpr)), loop(r(R::in_item), 1)}),
    alt(R::stmt, {t("INPUT", 0x54), opt(r(R::ivar)), loop(r(R::in_item), 1)}),
    alt(R::stmt, {t("FOR", 0x55), name, t("=", 0x56), r(R::expr), t("TO", 0x57),
                  opt(r(R::expr)), t("STEP", 0x58), r(R::expr)}),
    alt(R::stmt, {t("NEXT", 0x59), opt(name), loop(t(",", 0x5A), 2)}),
    alt(R::stmt, {t("RETURN", 0x5B)}),
    alt(R::stmt, {t("GOSUB", 0x5C), r(R::expr)}),
    alt(R::stmt, {t("REM", 0x5D), rem}),
    alt(R::stmt, {r(R::misc)}),
    alt(R::stmt, {t("LET", 0x5E), r(R::assign)}),
    alt(R::stmt, {t("GOTO", 0x5F), r(R::expr)}),
    alt(R::stmt, {t("IF", 0x60), r(R::expr), r(R::then)}),
    alt(R::stmt, {t("PRINT", 0x61), opt(r(R::sexpr)), loop(r(R::pr_item), 1)}),
    alt(R::stmt, {t("PRINT", 0x62), opt(r(R::expr)), loop(r(R::pr_item), 1)}),
    alt(R::stmt, {t("PRINT", 0x63)}),
    alt(R::stmt, {t("POKE", 0x64), r(R::expr), t(",", 0x65), r(R::expr)}),
    alt(R::stmt, {t("COLOR=", 0x66), r(R::expr)}),
    alt(R::stmt, {t("PLOT", 0x67), r(R::expr), t(",", 0x68), r(R::expr)}),
    alt(R::stmt, {t("HLIN", 0x69), r(R::expr), t(",", 0x6A), r(R::expr),
                  t("AT", 0x6B), r(R::expr)}),
    alt(R::stmt, {t("VLIN", 0x6C), r(R::expr), t(",", 0x6D), r(R::expr),
                  t("AT", 0x6E), r(R::expr)}),
    alt(R::stmt, {t("VTAB", 0x6F), r(R::expr)}),
    alt(R::stmt, {r(R::debug)}),
    alt(R::stmt, {r(R::assign)}),
    // misc := TEXT | GR | CALL expr | DIM sdim? dim_item <1
    //       | DIM idim? dim_item <1 | TAB expr
    alt(R::misc, {t("TEXT", 0x4B)}),
    alt(R::misc, {t("GR", 0x4C)}),
    alt(R::misc, {t("CALL", 0x4D), r(R::expr)}),
    alt(R::misc, {t("DIM", 0x4E), opt(r(R::sdim)), loop(r(R::dim_item), 1)}),
    alt(R::misc, {t("DIM", 0x4F), opt(r(R::idim)), loop(r(R::dim_item), 1)}),
    alt(R::misc, {t("TAB", 0x50), r(R::expr)}),
    // debug := LIST #num? , #num | LIST | POP | NODSP svar | NODSP name
    //        | NOTRACE | DSP svar | DSP name | TRACE | PR# expr | IN# expr
    alt(R::debug, {t("LIST", 0x74), opt(num), t(",", 0x75), num}),
    alt(R::debug, {t("LIST", 0x76)}),
    alt(R::debug, {t("POP", 0x77)}),
    alt(R::debug, {t("NODSP", 0x78), r(R::svar)}),
    alt(R::debug, {t("NODSP", 0x79), name}),
    alt(R::debug, {t("NOTRACE", 0x7A)}),
    alt(R::debug, {t("DSP", 0x7B), r(R::svar)}),
    alt(R::debug, {t("DSP", 0x7C), name}),
    alt(R::debug, {t("TRACE", 0x7D)}),
    alt(R::debug, {t("PR#", 0x7E), r(R::expr)}),
    alt(R::debug, {t("IN#", 0x7F), r(R::expr)}),
    // then := THEN #num | THEN stmt
    alt(R::then, {t("THEN", 0x24), num}),
    alt(R::then, {t("THEN", 0x25), r(R::stmt)}),
    // in_item := , svar_t | , ivar
    alt(R::in_item, {t(",", 0x26), r(R::svar_t)}),
    alt(R::in_item, {t(",", 0x27), r(R::ivar)}),
    // pr_item := ; sexpr | ; expr | ; | , sexpr | , expr | , | dim_item
    alt(R::pr_item, {t(";", 0x45), r(R::sexpr)}),
    alt(R::pr_item, {t(";", 0x46), r(R::expr)}),
    alt(R::pr_item, {t(";", 0x47)}),
    alt(R::pr_item, {t(",", 0x48), r(R::sexpr)}),
    alt(R::pr_item, {t(",", 0x49), r(R::expr)}),
    alt(R::pr_item, {t(",", 0x4A)}),
    alt(R::pr_item, {r(R::dim_item)}),
    // dim_item := , sdim | , idim
    alt(R::dim_item, {t(",", 0x43), r(R::sdim)}),
    alt(R::dim_item, {t(",", 0x44), r(R::idim)}),
    // sdim := svar ( expr )
    alt(R::sdim, {r(R::svar), t("(", 0x22), r(R::expr), t(")", 0x72)}),
    // idim := name ( expr )
    alt(R::idim, {name, t("(", 0x34), r(R::expr), t(")", 0x72)}),
    // assign := svar_t = sexpr | ivar = expr
    alt(R::assign, {r(R::svar_t), t("=", 0x70), r(R::sexpr)}),
    alt(R::assign, {r(R::ivar), t("=", 0x71), r(R::expr)}),
    // svar_t := svar? ( expr )
    alt(R::svar_t, {opt(r(R::svar)), t("(", 0x42), r(R::expr), t(")", 0x72)}),
    // sexpr := " #str " | svar? ( substr )
    alt(R::sexpr, {t("\"", 0x28), str, t("\"", 0x29)}),
    alt(R::sexpr, {opt(r(R::svar)), t("(", 0x2A), r(R::substr), t(")", 0x72)}),
    // substr := expr? , term? binop <2 | #digit
    alt(R::substr,
        {opt(r(R::expr)), t(",", 0x23), opt(r(R::term)), loop(r(R::binop), 2)}),
    alt(R::substr, {digit}),
    // svar := name $
    alt(R::svar, {name, t("$", 0x40)}),
    // ivar := name? ( expr )
    alt(R::ivar, {opt(name), t("(", 0x2D), r(R::expr), t(")", 0x72)}),
    // expr := term? binop <2 | #digit
    alt(R::expr, {opt(r(R::term)), loop(r(R::binop), 2)}),
    alt(R::expr, {digit}),
    // term := + term | - term | NOT term | #num | ( expr )
    //       | sexpr = sexpr | sexpr # sexpr | LEN( sexpr ) | ASC( sexpr )
    //       | SCRN( expr , expr ) | func ( expr ) | ivar
    alt(R::term, {t("+", 0x35), r(R::term)}),
    alt(R::term, {t("-", 0x36), r(R::term)}),
    alt(R::term, {t("NOT", 0x37), r(R::term)}),
    alt(R::term, {num}),
    alt(R::term, {t("(", 0x38), r(R::expr), t(")", 0x72)}),
    alt(R::term, {r(R::sexpr), t("=", 0x39), r(R::sexpr)}),
    alt(R::term, {r(R::sexpr), t("#", 0x3A), r(R::sexpr)}),
    alt(R::term, {t("LEN(", 0x3B), r(R::sexpr), t(")", 0x72)}),
    alt(R::term, {t("ASC(", 0x3C), r(R::sexpr), t(")", 0x72)}),
    alt(R::term,
        {t("SCRN(", 0x3D), r(R::expr), t(",", 0x3E), r(R::expr), t(")", 0x72)}),
    alt(R::term, {r(R::func), t("(", 0x3F), r(R::expr), t(")", 0x72)}),
    alt(R::term, {r(R::ivar)}),
    // func := PEEK | RND | SGN | ABS | PDL
    alt(R::func, {t("PEEK", 0x2E)}),
    alt(R::func, {t("RND", 0x2F)}),
    alt(R::func, {t("SGN", 0x30)}),
    alt(R::func, {t("ABS", 0x31)}),
    alt(R::func, {t("PDL", 0x32)}),
    // binop := + | - | * | / | = | # | >= | > | <= | <> | < | AND | OR
    //        | MOD | ^
    alt(R::binop, {t("+", 0x12)}),
    alt(R::binop, {t("-", 0x13)}),
    alt(R::binop, {t("*", 0x14)}),
    alt(R::binop, {t("/", 0x15)}),
    alt(R::binop, {t("=", 0x16)}),
    alt(R::binop, {t("#", 0x17)}),
    alt(R::binop, {t(">=", 0x18)}),
    alt(R::binop, {t(">", 0x19)}),
    alt(R::binop, {t("<=", 0x1A)}),
    alt(R::binop, {t("<>", 0x1B)}),
    alt(R::binop, {t("<", 0x1C)}),
    alt(R::binop, {t("AND", 0x1D)}),
    alt(R::binop, {t("OR", 0x1E)}),
    alt(R::binop, {t("MOD", 0x1F)}),
    alt(R::binop, {t("^", 0x20)}),
};

constexpr std::size_t rule_count = static_cast<std::size_t>(Rule::count);

// The index of each rule's first alternative; a rule's alternatives stand
// together in the grammar.
constexpr std::array<std::size_t, rule_count + 1> rule_first = [] {
  std::array<std::size_t, rule_count + 1> first{};
  first.fill(grammar.size());
  for (std::size_t i = grammar.size(); i-- > 0;) {
    first[static_cast<std::size_t>(grammar[i].rule)] = i;
  }
  return first;
}();

constexpr bool grammar_is_well_formed() {
  for (std::size_t i = 1; i < grammar.size(); ++i) {
    if (grammar[i].rule != grammar[i - 1].rule &&
        rule_first[static_cast<std::size_t>(grammar[i].rule)] != i) {
      return false;
    }
  }
  for (std::size_t rule = 0; rule < rule_count; ++rule) {
    if (rule_first[rule] == grammar.size()) return false;
  }
  for (const Alternative& a : grammar) {
    for (std::size_t i = 0; i < a.count; ++i) {
      if (a.elements[i].back > i + 1) return false;
    }
  }
  return true;
}
static_assert(grammar_is_well_formed());

// The words at which a name ends.
constexpr std::array<std::string_view, 7> name_enders{
    "THEN", "TO", "STEP", "AND", "OR", "MOD", "AT"};
// What may follow a string's closing quote: these signs, these words or
// the end of the line.
constexpr std::string_view string_followers = ":;,)=#+-*/<>^";
constexpr std::array<std::string_view, 7> string_follower_words{
    "AND", "AT", "MOD", "OR", "STEP", "THEN", "TO"};

constexpr bool is_letter(std::uint8_t c) {
  return c >= 'A' && c <= 'Z';
}
constexpr bool is_digit(std::uint8_t c) {
  return c >= '0' && c <= '9';
}
constexpr bool is_blank_char(std::uint8_t c) {
  return c <= last_blank;
}

// The state of the line being parsed.
struct ParseState {
  std::span<const std::uint8_t> line;
  std::size_t out_length;
  // Position of the last character comparison that failed.
  std::size_t last_fail;
  // The furthest position at which a character could not be taken.
  std::size_t furthest;
  int depth;  // brackets open
  const char* refusal;
};
constinit ParseState state{};
constinit std::array<std::uint8_t, max_line_tokens> line_tokens{};
// next_visible[i]: the first position from i on that holds no blank.
constinit std::array<std::uint32_t, max_host_line + 1> next_visible{};
constinit std::array<char, 48> reason_text{};

std::size_t skip(std::size_t pos) {
  return next_visible[pos];
}
std::size_t line_end() {
  return state.line.size();
}
std::uint8_t at(std::size_t pos) {
  return pos < state.line.size() ? state.line[pos] : 0;
}

void begin_line(std::span<const std::uint8_t> line) {
  // The listing store holds no longer line; the bound keeps next_visible
  // in range whatever the caller.
  const std::size_t size = std::min(line.size(), max_host_line);
  state = ParseState{line.first(size), 0, 0, 0, 0, nullptr};
  next_visible[size] = static_cast<std::uint32_t>(size);
  for (std::size_t i = size; i-- > 0;) {
    next_visible[i] = is_blank_char(line[i]) ? next_visible[i + 1]
                                             : static_cast<std::uint32_t>(i);
  }
}

void refuse(const char* reason) {
  if (state.refusal == nullptr) state.refusal = reason;
}

bool mismatch(std::size_t pos) {
  state.last_fail = pos;
  state.furthest = std::max(state.furthest, pos);
  return false;
}

void emit(std::uint8_t byte) {
  if (state.out_length == line_tokens.size()) {
    refuse("line longer than 255 bytes");
    return;
  }
  line_tokens[state.out_length++] = byte;
}

// True when `text` follows from `pos` on, blanks skipped before each of
// its characters; `end` is then the position after its last character.
bool text_follows(std::size_t pos, std::string_view text, std::size_t& end) {
  for (const char c : text) {
    const std::size_t q = skip(pos);
    if (q >= line_end() || state.line[q] != static_cast<std::uint8_t>(c)) {
      end = q;
      return false;
    }
    pos = q + 1;
  }
  end = pos;
  return true;
}

bool parse_text(std::string_view text, std::uint8_t token, std::size_t& pos) {
  std::size_t end = 0;
  if (!text_follows(pos, text, end)) return mismatch(end);
  pos = end;
  emit(token);
  if (text.back() == '(') {
    if (++state.depth > integer_max_nesting) {
      refuse("expression nested too deeply");
    }
  } else if (text == ")") {
    --state.depth;
  }
  return true;
}

// #num: digits, blanks between them skipped, stored as the token 0xB0
// plus the first digit, then the value, low byte first.
bool parse_number_token(std::size_t& pos) {
  std::size_t q = skip(pos);
  if (!is_digit(at(q))) return mismatch(q);
  const std::uint8_t first = at(q);
  unsigned value = 0;
  while (is_digit(at(q))) {
    value = value * 10 + (at(q) - '0');
    if (value > integer_max_number) {
      refuse("number above 32767");
      return false;
    }
    pos = q + 1;
    q = skip(pos);
  }
  emit(static_cast<std::uint8_t>(number_token + (first - '0')));
  emit(static_cast<std::uint8_t>(value & 0xFF));
  emit(static_cast<std::uint8_t>(value >> 8));
  return true;
}

bool parse_digit(std::size_t& pos) {
  const std::size_t q = skip(pos);
  if (!is_digit(at(q))) return mismatch(q);
  emit(static_cast<std::uint8_t>(at(q) | high_bit));
  pos = q + 1;
  return true;
}

bool name_ends_at(std::size_t pos) {
  std::size_t end = 0;
  for (const std::string_view word : name_enders) {
    if (text_follows(pos, word, end)) return true;
  }
  return false;
}

// A letter, then letters and digits, blanks between them skipped, up to
// the first of the words that end a name.
bool parse_name(std::size_t& pos) {
  std::size_t q = skip(pos);
  if (!is_letter(at(q))) return mismatch(q);
  for (;;) {
    emit(static_cast<std::uint8_t>(at(q) | high_bit));
    pos = q + 1;
    q = skip(pos);
    if (state.refusal != nullptr) return false;
    if (name_ends_at(q) || !(is_letter(at(q)) || is_digit(at(q)))) break;
  }
  state.furthest = std::max(state.furthest, q);
  return true;
}

// A quote inside a string closes it only where a string may end: before
// the end of the line, a sign or a word that can follow a string. A quote
// anywhere else was put into the string's bytes and stays a character.
bool string_may_end(std::size_t quote) {
  const std::size_t q = skip(quote + 1);
  if (q >= line_end()) return true;
  if (string_followers.find(static_cast<char>(at(q))) !=
      std::string_view::npos) {
    return true;
  }
  std::size_t end = 0;
  for (const std::string_view word : string_follower_words) {
    if (text_follows(q, word, end)) return true;
  }
  return false;
}

// #str: the string's characters as they stand, up to its closing quote.
bool parse_string_text(std::size_t& pos) {
  while (pos < line_end() && state.refusal == nullptr) {
    const std::uint8_t c = state.line[pos];
    if (c == '"' && string_may_end(pos)) break;
    emit(static_cast<std::uint8_t>(c | high_bit));
    ++pos;
  }
  return state.refusal == nullptr;
}

// #rem: the rest of the line as it stands, but for one blank right after
// REM, which the listing always prints there.
bool parse_remark(std::size_t& pos) {
  if (pos < line_end() && state.line[pos] == blank) ++pos;
  while (pos < line_end() && state.refusal == nullptr) {
    emit(static_cast<std::uint8_t>(state.line[pos] | high_bit));
    ++pos;
  }
  return state.refusal == nullptr;
}

struct Mark {
  std::size_t pos;
  std::size_t out_length;
  int depth;
};

Mark mark(std::size_t pos) {
  return Mark{pos, state.out_length, state.depth};
}

void restore(const Mark& m, std::size_t& pos) {
  pos = m.pos;
  state.out_length = m.out_length;
  state.depth = m.depth;
}

bool parse_rule(Rule rule, std::size_t& pos);

bool parse_element(const Element& e, std::size_t& pos) {
  if (state.refusal != nullptr) return false;
  switch (e.kind) {
    case Kind::text:
      return parse_text(e.text, e.token, pos);
    case Kind::rule:
      return parse_rule(static_cast<Rule>(e.token), pos);
    case Kind::number:
      return parse_number_token(pos);
    case Kind::string:
      return parse_string_text(pos);
    case Kind::remark:
      return parse_remark(pos);
    case Kind::digit:
      return parse_digit(pos);
    case Kind::name:
      return parse_name(pos);
  }
  return false;
}

enum class Outcome : std::uint8_t { taken, absent, failed };

Outcome try_element(const Element& e, std::size_t& pos) {
  const Mark m = mark(pos);
  if (parse_element(e, pos)) return Outcome::taken;
  const bool at_first = state.last_fail == skip(m.pos);
  restore(m, pos);
  return at_first && state.refusal == nullptr ? Outcome::absent
                                              : Outcome::failed;
}

bool parse_alternative(const Alternative& a, std::size_t& pos) {
  std::size_t i = 0;
  while (i < a.count) {
    const Element& e = a.elements[i];
    const Outcome outcome = try_element(e, pos);
    if (outcome != Outcome::taken) {
      return outcome == Outcome::absent && i > 0 &&
             a.elements[i - 1].tail_optional;
    }
    i = i + 1 - e.back;
  }
  return true;
}

bool parse_rule(Rule rule, std::size_t& pos) {
  const Mark m = mark(pos);
  for (std::size_t i = rule_first[static_cast<std::size_t>(rule)];
       i < grammar.size() && grammar[i].rule == rule; ++i) {
    if (parse_alternative(grammar[i], pos)) return true;
    restore(m, pos);
    if (state.refusal != nullptr) return false;
  }
  return false;
}

// line := #num? stmt? :/03 <2, the number already read: statements
// separated by colons. Returns false when the line does not parse; true
// with `pos` where the statements end.
bool parse_statements(std::size_t& pos) {
  constexpr Element stmt = r(Rule::stmt);
  constexpr Element colon = t(":", 0x03);
  for (;;) {
    const Outcome statement = try_element(stmt, pos);
    if (statement != Outcome::taken) return statement == Outcome::absent;
    const Outcome separator = try_element(colon, pos);
    if (separator != Outcome::taken) return separator == Outcome::absent;
  }
}

bool blank_byte(std::uint8_t c) {
  return is_blank_char(c);
}

const char* read_line_number(std::span<const std::uint8_t> line,
                             std::uint16_t& number, std::size_t& text_start) {
  for (const std::uint8_t c : line) {
    if (c > 0x7F) return "byte above 127";
  }
  std::size_t pos = 0;
  while (pos < line.size() && is_blank_char(line[pos]))
    ++pos;
  if (pos == line.size() || !is_digit(line[pos])) return "no line number";
  unsigned value = 0;
  for (;;) {
    value = value * 10 + (line[pos] - '0');
    if (value > integer_max_number) return "number above 32767";
    ++pos;
    std::size_t next = pos;
    while (next < line.size() && is_blank_char(line[next]))
      ++next;
    if (next == line.size() || !is_digit(line[next])) break;
    pos = next;
  }
  number = static_cast<std::uint16_t>(value);
  text_start = pos;
  return nullptr;
}

const char* tokenise_line(std::span<const std::uint8_t> line,
                          std::size_t text_start, TokenOutput& out) {
  begin_line(line);
  // A number alone deletes its line.
  if (skip(text_start) == line_end()) return nullptr;
  std::size_t pos = text_start;
  const bool parsed = parse_statements(pos);
  if (state.refusal != nullptr) return state.refusal;
  if (!parsed || skip(pos) != line_end()) {
    const std::size_t column = std::max(state.furthest, skip(pos)) + 1;
    std::snprintf(reason_text.data(), reason_text.size(),
                  "syntax error at column %zu", column);
    return reason_text.data();
  }
  for (std::size_t i = 0; i < state.out_length; ++i)
    out.put(line_tokens[i]);
  return nullptr;
}

void lay_out_integer_line(std::uint16_t /*address*/, std::uint16_t number,
                          std::span<const std::uint8_t> tokens,
                          std::span<std::uint8_t> out) {
  out[0] = static_cast<std::uint8_t>(out.size());
  out[1] = static_cast<std::uint8_t>(number & 0xFF);
  out[2] = static_cast<std::uint8_t>(number >> 8);
  std::copy(tokens.begin(), tokens.end(), out.begin() + 3);
  out[out.size() - 1] = end_of_line;
}

void lay_out_no_end(std::span<std::uint8_t> /*out*/) {}

}  // namespace

const ListingDialect integer_dialect{
    blank_byte,
    read_line_number,
    tokenise_line,
    static_cast<std::uint16_t>(stored_line_overhead),
    0,
    0,
    lay_out_integer_line,
    lay_out_no_end,
};

}  // namespace dfy
