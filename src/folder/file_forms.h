// The host forms in which unpack writes a file and from which pack stores
// it again, and the test that picks one for a file on the disk.
//
//   form     types   host file               pack stores it as
//   text     T       text as `out` writes it  in t
//   listing  A, I    the listing of `out`     in a / in i, then the tail
//   binary   B       the body, no header      in b.<address>
//   raw      any     what `out -r` writes     in -r
//
// A readable form is chosen only when storing it gives the file back: the
// same bytes (before the first zero byte for text; the length and the
// bytes it covers for programs and binaries) in as many data sectors as
// the file has. A data sector of zero bytes counts as none: `in -r` keeps
// it as a hole and `out -r` reads a hole as zeros, so the raw form of a
// text file and its readable form agree.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "core/disk_records.h"

namespace dfy {

enum class FileForm : std::uint8_t { text, listing, binary, raw };

struct FormRow {
  FileForm form;
  std::string_view word;  // in the manifest
};
inline constexpr std::array<FormRow, 4> form_rows{{
    {FileForm::text, "text"},
    {FileForm::listing, "listing"},
    {FileForm::binary, "binary"},
    {FileForm::raw, "raw"},
}};

constexpr std::string_view form_word(FileForm form) {
  return form_rows[static_cast<std::size_t>(form)].word;
}

// An empty file, which no form stores: the manifest's "empty" says which
// of the two kinds a catalog holds it is, and pack stores it so when its
// host file is empty.
enum class EmptyFile : std::uint8_t {
  not_empty,
  one_list,  // "list": one track/sector list that names no sector
  no_list,   // "no_list": the entry names no list (0/0)
};
inline constexpr std::string_view empty_one_list_word = "list";
inline constexpr std::string_view empty_no_list_word = "no_list";

// The form a type gets when the manifest names none: text for T, listing
// for A and I, binary for B, raw for every other code.
FileForm default_form(std::uint8_t type_code);

// Whether a file of the type can be stored from the form.
bool form_fits_type(FileForm form, std::uint8_t type_code);

// The host file's extension: .txt, .bas (A) or .int (I), .bin, .raw.
const char* form_extension(FileForm form, std::uint8_t type_code);

// What unpack found for one file.
struct ChosenForm {
  FileForm form;
  std::uint16_t address;               // binary: the load address
  std::span<const std::uint8_t> tail;  // listing: bytes past the program
  std::span<const char> listing;       // listing: the text `out` writes
};

// Reads the file of `entry` from the run's image and picks its form. The
// spans stay valid until the next call. Ends the run as `out` does for a
// damaged file (status 1, 10 or 38).
ChosenForm choose_form(const CatalogEntry& entry);

}  // namespace dfy
