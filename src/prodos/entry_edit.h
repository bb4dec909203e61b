// Changes to one entry in place: its name, its access, and the volume's
// name. Each is one block write (a directory's rename two: its entry,
// then its header).
#pragma once

#include <cstdint>
#include <string_view>

#include "prodos/names.h"

namespace dfy {

// Renames the live entry at the path found within its directory: the new
// name must be a ProDOS name (51) that no other live entry there has
// (14); a locked entry is 36. A directory's header takes the name too.
void rename_prodos_entry(const ProdosPath& found, std::string_view new_name);

// Lock clears the destroy, rename and write bits of the entry's access;
// unlock sets them; the other bits stay.
void set_prodos_locked(const ProdosPath& found, bool locked);

// Sets the access byte and the creation and modification dates (date and
// time words) of the live entry at the path found, whatever its access:
// pack gives a directory its own once its files are in.
void set_prodos_entry_facts(const ProdosPath& found, std::uint8_t access,
                            std::uint32_t created, std::uint32_t modified);

// Renames the volume: its directory header (51 for a bad name).
void set_prodos_volume_name(std::string_view new_name);

}  // namespace dfy
