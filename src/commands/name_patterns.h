// Names with wildcards: out, del, lock and unlock act on every live file a
// pattern matches, in catalog order. `*` matches any run of characters
// (also none) and `?` one character, against the name without its
// trailing blanks, bit 7 cleared as every lookup clears it. A name that a
// live file has exactly is that file, wildcards or not.
#pragma once

#include <span>

#include "core/fatal.h"
#include "dos33/catalog.h"

namespace dfy {

// A file a pattern matched: its entry and where the entry lies.
struct MatchedFile {
  EntryPosition position;
  CatalogEntry entry;
};

// Whether `pattern` (a name of 30 characters, bit 7 clear, space padded)
// matches the disk name `name`; case counts unless `ignoring_case`.
bool name_matches_pattern(const AppleName& pattern,
                          std::span<const std::uint8_t> name,
                          bool ignoring_case);

// For a target_name with `*` or `?` that no live file has exactly: every
// live file it matches, in catalog order; when it matches none with case
// counting, every one it matches ignoring the case of ASCII letters. Ends
// the run with `not_found` and "File not found." when it matches none at
// all. For any other name an empty span: the name is looked up as one.
std::span<const MatchedFile> match_files_or_refuse(ExitStatus not_found);

// Whether target_name holds `*` or `?` and no live file has it exactly.
bool is_unmatched_pattern();

// Puts a matched file into the run's entry and entry_pos, as a lookup of
// its name would.
void take_matched_file(const MatchedFile& file);

// With -v, one line on standard error for a file acted on: `<done>
// "<name>"`, then ` to <where>` when `where` is set.
void tell_done(const char* done, const CatalogEntry& entry,
               const char* where = nullptr);

}  // namespace dfy
