// Matching names against patterns, and the files a pattern names.
#include "commands/name_patterns.h"

#include <array>
#include <cstdio>

#include "core/run_context.h"

namespace dfy {
namespace {

constexpr std::uint8_t any_run = '*';
constexpr std::uint8_t any_one = '?';

// A name's length without its trailing blanks (bit 7 ignored).
std::size_t shown_length(std::span<const std::uint8_t> name) {
  std::size_t length = name.size();
  while (length > 0 && (name[length - 1] & 0x7F) == ' ')
    --length;
  return length;
}

bool holds_wildcard(const AppleName& name) {
  for (const std::uint8_t c : name) {
    if (c == any_run || c == any_one) return true;
  }
  return false;
}

// Every live entry of the longest catalog walk could match.
constexpr std::size_t most_matches =
    std::size_t{max_sector_count} * entries_per_catalog_sector;
constinit std::array<MatchedFile, most_matches> matches{};
constinit std::size_t match_count = 0;
constinit bool matching_ignores_case = false;

std::uint16_t add_match(const CatalogEntry& entry) {
  if (entry_is_free_slot(entry)) return 0;
  if (name_matches_pattern(run_context.target_name, entry.name,
                           matching_ignores_case) &&
      match_count < matches.size()) {
    matches[match_count++] = {visited_position(), entry};
  }
  return 0;
}

}  // namespace

bool name_matches_pattern(const AppleName& pattern,
                          std::span<const std::uint8_t> name,
                          bool ignoring_case) {
  const std::size_t pattern_length = shown_length(pattern);
  const std::size_t name_length = shown_length(name);
  const auto same = [&](std::uint8_t p, std::uint8_t n) {
    return ignoring_case ? fold_name_char(p) == fold_name_char(n)
                         : (p & 0x7F) == (n & 0x7F);
  };
  // The usual walk with one step back: after a `*`, a mismatch retries
  // with the `*` taking one character more.
  std::size_t p = 0;
  std::size_t n = 0;
  std::size_t star = pattern_length;
  std::size_t star_name = 0;
  while (n < name_length) {
    if (p < pattern_length && pattern[p] == any_run) {
      star = p++;
      star_name = n;
    } else if (p < pattern_length &&
               (pattern[p] == any_one || same(pattern[p], name[n]))) {
      ++p;
      ++n;
    } else if (star < pattern_length) {
      p = star + 1;
      n = ++star_name;
    } else {
      return false;
    }
  }
  while (p < pattern_length && pattern[p] == any_run)
    ++p;
  return p == pattern_length;
}

bool is_unmatched_pattern() {
  return holds_wildcard(run_context.target_name) &&
         walk_catalog(match_name) == 0;
}

std::span<const MatchedFile> match_files_or_refuse(ExitStatus not_found) {
  if (!is_unmatched_pattern()) return {};
  for (const bool ignoring_case : {false, true}) {
    match_count = 0;
    matching_ignores_case = ignoring_case;
    walk_catalog(add_match);
    if (match_count != 0) return std::span(matches.data(), match_count);
  }
  fatal_exit(not_found, "File not found.\n");
}

void take_matched_file(const MatchedFile& file) {
  run_context.entry = file.entry;
  run_context.entry_pos = file.position;
}

void tell_done(const char* done, const CatalogEntry& entry, const char* where) {
  if (run_context.verbose == 0) return;
  std::array<char, apple_name_length> name{};
  const std::size_t length = shown_length(entry.name);
  for (std::size_t i = 0; i < length; ++i)
    name[i] = static_cast<char>(entry.name[i] & 0x7F);
  std::fprintf(stderr, "%s \"%.*s\"", done, static_cast<int>(length),
               name.data());
  if (where != nullptr) std::fprintf(stderr, " to %s", where);
  std::fputc('\n', stderr);
}

}  // namespace dfy
