// Opening the image of a run and checking that it holds a DOS 3.3 disk.
#pragma once

namespace dfy {

// Opens the image ("rb+" for update, else "rb") into the run context and
// probes it with a seek to its start; a file that cannot be opened or read
// into memory ends the run with status 26. Then finds the image's format;
// a file no format can read (a damaged container) ends it with status 27.
void open_image(const char* name, bool for_update);

// Reads the VTOC into the run context and checks its six signature bytes.
// Ends the run with status 27.
void validate_vtoc();

}  // namespace dfy
