// What every form of `out` shares besides the read-out of transfer/read_out.h:
// finding the file, and the refusal of a record length.
#pragma once

#include <cstdint>

namespace dfy {

// Finds the live entry named target_name (or the one named so ignoring
// case) and leaves it in the run's entry, its type code in file_type.
// Ends the run with status 6 when there is none, and with the command's
// usage status for a pattern no file has as its name: out -l and out -p
// copy one file.
void find_out_file();

// out: copies the file in the run's entry to host_name, or to standard
// output when the run's output is already set, converted by its type
// unless raw is set.
void write_out_file();

// out -l: ends the run with status 43, for a record length that is not a
// number from 1 to 32767 or a file that is not of type T.
[[noreturn]] void refuse_record_length();

// out -p: writes `size` bytes of a file's data, laid out from its first
// byte in `page` (a hi-res page's length, zeros past the data), to the
// destination as a PNG picture. Ends the run with status 44, the
// destination untouched, when the size is that of no screen page.
void write_page_picture(const std::uint8_t* page, std::uint32_t size);

}  // namespace dfy
