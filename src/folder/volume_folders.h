// unpack and pack of the volumes that are not DOS disks: a ProDOS volume
// as a folder tree that mirrors its directories, an Apple Pascal volume
// as its files; each manifest says which with its "fs". cmd_unpack and
// cmd_pack hand over to these once they know the file system.
#pragma once

#include "image/image_format.h"

namespace dfy {

// unpack of the run's image, recognised as a ProDOS (Pascal) volume, into
// run_context.folder_name (through unpack_folder.h).
void unpack_prodos_volume();
void unpack_pascal_volume();

// pack of run_context.folder_name, whose manifest (read already: see
// manifest_file_system) is a ProDOS (Pascal) volume's, into the new image
// run_context.image_name in `format`.
void pack_prodos_folder(const FormatRow& format);
void pack_pascal_folder(const FormatRow& format);

}  // namespace dfy
