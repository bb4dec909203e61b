// Opening the image of a run and checking that it holds a DOS 3.3 disk.
#pragma once

namespace dfy {

// Opens the image ("rb+" for update, else "rb") into the run context and
// probes it with a seek to its start; a file that cannot be opened or read
// into memory ends the run with status 26. Then finds the image's format:
// a file dfy cannot read (a 13-sector disk, a damaged or cut-short
// container) ends it with status 39 and one line saying why, before
// anything is written. A plain sector image then gets the sector order
// its structure shows (dos33/sector_order.h).
void open_image(const char* name, bool for_update);

// Reads the VTOC into the run context and checks its five signature bytes:
// whether the image holds a DOS 3.3 disk. An image of blocks alone holds
// none.
bool read_valid_vtoc();

// The same, ending the run with status 27 when the VTOC is not valid.
void validate_vtoc();

// The refusal of an image that holds no disk dfy reads: status 27.
[[noreturn]] void refuse_not_dos_disk();

}  // namespace dfy
