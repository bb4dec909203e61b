// What holds an image file: the file itself, a gzip stream, or (read
// only) an archive. Opening goes through here before the image formats
// see the bytes, and a compressed image changed by a run is written back
// whole, beside the original and renamed over it, only once the run has
// succeeded.
#pragma once

#include <cstdint>
#include <cstdio>

#include "image/format_names.h"
#include "image/image_format.h"

namespace dfy {

enum class ContainerOpening : std::uint8_t {
  opened,     // `image` is now the image's stream view
  refused,    // not an image dfy reads: container_refusal() says why (39)
  failed,     // the file could not be read (errno tells why)
  read_only,  // an image inside an archive opened for writing (47)
  not_found,  // no such image (errno is ENOENT)
};

enum class Compression : std::uint8_t { none, gzip };

// Opens the image file just opened as `image` under `name` ("rb", or
// "rb+" when `for_update`): a gzip stream is inflated whole into memory
// and its contents read as the file whose name is `name` without ".gz";
// any other file goes to the image formats as it is.
ContainerOpening open_container_image(std::FILE*& image, const char* name,
                                      bool for_update);

// An image named "<archive>:<member>" (a name no file has): split at the
// last ':' whose left part is an existing archive, the member found by its
// path as the archive lists it and read into memory. not_found when no
// split names an archive holding that member.
ContainerOpening open_archive_member(std::FILE*& image, const char* name,
                                     bool for_update);

// Whether `name` is a file that is an archive dfy reads, and whether it
// holds more than one image member.
bool names_an_archive(const char* name);
bool archive_holds_several_images(const char* name);

// A run over an archive's images: calls `visit` with each image member's
// name ("<archive>:<member>") in archive order, the member already read,
// so that the next open_prepared_member of that name opens it (or refuses
// it, for a member that looks like an image but cannot be read). An
// archive that is damaged, or holds no image, is visited once under its
// own name, whose opening then refuses it.
using ArchiveVisit = void (*)(const char* name, void* context);
void visit_archive_images(const char* name, ArchiveVisit visit, void* context);

// Opens the member visit_archive_images prepared, when `name` is its
// name; else not_found, and nothing is opened.
ContainerOpening open_prepared_member(std::FILE*& image, const char* name,
                                      bool for_update);

// The line, ending in a newline, that refused the last image.
const char* container_refusal();

// How the open image's file is compressed ("compression" of dir -j).
Compression image_compression();
const char* compression_name(Compression compression);

// `name` without a final ".gz" (either case), for the image's format and
// the name rules of its extension; the text lives in a buffer that the
// next call reuses.
const char* inner_image_name(const char* name);

// Whether a new image named `name` is written as a gzip stream: a name
// ending in ".gz".
bool name_asks_for_gzip(const char* name);

// The format of a new image named `name`, as choose_new_image_format
// gives it for the name without ".gz"; a refusal names `name` itself.
FormatChoice choose_new_image_file_format(const char* name,
                                          const char* format_word);

// Writes `disk` to `out` as a whole new image file of `format`, as a gzip
// stream when `compressed`, and flushes it; false when a write fails.
bool write_new_image_file(std::FILE* out, DiskData disk,
                          const FormatRow& format, std::uint8_t volume,
                          bool compressed, const DiskShape& shape = {});

// The end of a run that succeeded: a gzip image that the run changed is
// written into a new file beside the one its name leads to (symbolic
// links followed), with that file's permission bits, flushed to the disk
// and renamed over it. Returns false, errno set, when a step fails; the
// new file is then removed and the original is as it was. A file with
// other hard links ends the run with status 47, since the rename would
// split them. Nothing is written for an image the run did not change.
bool store_container_image();

}  // namespace dfy
