// The lookups and name rules that several commands share: finding the file
// a command works on, and the rules a new name keeps. Each refusal has its
// one status, whichever command raises it.
#pragma once

#include "core/fatal.h"
#include "dos33/catalog.h"

namespace dfy {

// lock, unlock, ren: finds the first live entry named target_name, leaving
// it in the run's entry and its position in entry_pos. Ends the run with
// status 34 when there is none.
void find_named_file();

// in, ren: ends the run with status 14 when a live entry is named
// target_name.
void refuse_taken_name();

// A rule of new names that a name breaks: its status and message.
struct NameFault {
  ExitStatus status;
  const char* message;
};

// The first rule the name breaks, in the order refuse_bad_name tests
// them; nullptr for a name that keeps them all. dfy-mkdisk judges a
// greeting name by the same rules.
const NameFault* find_name_fault(const AppleName& name);

// in, ren: ends the run with status 16 when the name starts below 'A' (an
// empty name, all spaces, is one such), and with status 17 when one of its
// 30 characters is a comma.
void refuse_bad_name(const AppleName& name);

}  // namespace dfy
