// Mending the file counts of a volume's directories: each header's count
// of live entries set to the entries its directory holds.
#pragma once

#include <cstdint>

namespace dfy {

// Walks the directories from the volume directory down and rewrites the
// file count of each header that differs from its live entries, one write
// of its key block each; returns how many were rewritten. Damage the walk
// cannot pass ends the run with status 2.
std::uint32_t mend_file_counts();

}  // namespace dfy
