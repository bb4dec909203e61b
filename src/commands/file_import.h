// The steps of `in` that store one host file as a new catalog file, for
// cmd_in and for any command that stores many files the same way. Each
// works on the run context: import_type, raw, base_address, host_name or
// input, target_name, the VTOC and the image.
#pragma once

#include "core/converter_state.h"
#include "core/disk_records.h"

namespace dfy {

// How the run's type and raw flag store a file; ends the run with status
// 11 for a type that only raw mode stores.
ImportMode choose_import_mode();

// Opens host_name ("r" for text, "rb" otherwise) unless the input is
// standard input; ends the run with status 12 (binary from stdin) or 13.
void open_import_source(ImportMode mode);

// Ends the run with status 15 when the catalog has no free slot; else
// leaves the slot's position in entry_pos.
void claim_catalog_slot();

// Ends the run with status 32 when a regular binary source is longer than
// its length field holds.
void check_known_length(ImportMode mode);

// Reads and tokenises the whole source as a listing of the run's type and
// sets fill_state.program to the file body (status 33 or 29 on failure).
void tokenise_source_listing();

// Reads a text source whole into memory, where the run then reads it, and
// ends the run with status 45 at its first byte with bit 7 set (29 when
// it cannot be read).
void take_text_source();

// Copies the open source into newly claimed sectors and writes the last
// list, the VTOC and the entry (of type `type_code`, named by the 30 bytes
// `disk_name` as stored on the disk) into the slot at entry_pos; closes
// the source.
void store_new_file(ImportMode mode, std::uint8_t type_code,
                    const AppleName& disk_name);

// Writes an empty file of type `type_code` into the slot at entry_pos, with
// no source: with `one_list`, one newly claimed track/sector list that
// names no sector (a length of 1), then the VTOC; otherwise no list at all
// (list location 0/0, a length of 0). Then the entry, as store_new_file
// writes it.
void store_empty_file(bool one_list, std::uint8_t type_code,
                      const AppleName& disk_name);

}  // namespace dfy
