// Opening the image of a run and checking that it holds a DOS 3.3 disk.
#pragma once

namespace dfy {

// Opens the image ("rb+" for update, else "rb") into the run context and
// probes it with a seek to track 0 sector 0. Ends the run with status 26.
// Then finds the image's format; a refused 2IMG or WOZ image fails the
// VTOC check.
void open_image(const char* name, bool for_update);

// Reads the VTOC into the run context and checks its six signature bytes.
// Ends the run with status 27.
void validate_vtoc();

}  // namespace dfy
