// out with a pattern: every file it matches, into a folder.
#pragma once

namespace dfy {

// For a target_name with `*` or `?` that no live file has exactly, copies
// every file it matches (status 6 for none) into the folder the
// destination names, or the current folder when it is left out, and
// returns true; returns false for any other name, which out copies alone.
bool out_matching_files();

}  // namespace dfy
