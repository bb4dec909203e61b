// The folder unpack writes. It is filled under another name beside the
// target (".<name>.<process>-<n>.tmp") and renamed onto the target only
// when every host file and the manifest are written and closed: a run
// stopped at any point, even by a signal, leaves no target folder or the
// whole one. A failed run removes the work folder; a killed one leaves it
// under its dot name, which no later unpack takes for a result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace dfy {

// The target (run_context.folder_name) must not exist: status 40
// otherwise. Makes the work folder and the run's cleanup that removes it.
void begin_unpack_folder();

// The host path of `relative` (a plain name, or names joined by '/')
// inside the work folder. The text stays valid until the next call.
const char* unpack_path(const char* relative);

// The path messages name it by: "<target>/<relative>", where it will be
// once the folder is whole. Valid until the next call.
const char* unpack_shown_path(const char* relative);

// A folder inside the work folder (its parent made already).
void make_unpack_subfolder(const char* relative);

// Opens a file of the work folder as the run's output (run_context.output,
// named in messages by its shown path).
void open_unpack_file(const char* relative, const char* mode);

// disk.json of the work folder, written through a stream of its own, the
// host files written between its lines. open_unpack_manifest ends the run
// with status 28 when it cannot be made; close_unpack_manifest writes the
// end of the "files" list (after `entries` lines) and of the document, and
// ends it with status 28 when a write or the close failed.
void open_unpack_manifest();
void close_unpack_manifest(std::size_t entries);
// A sink of the manifest's bytes (for the JSON writers of json_text.h).
struct ManifestSink {
  void put(char c);
};
// Two lower-case hex digits.
void put_hex_byte(ManifestSink& out, std::uint8_t byte);

// Renames the work folder onto the target, never over a folder that
// appeared there meanwhile; the cleanup is dropped, the folder is kept.
void finish_unpack_folder();

}  // namespace dfy
