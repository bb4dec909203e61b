// A test program that makes one ProDOS change to an image through the
// functions the commands call, so that the write failure tests can run
// it under strace: prodos_write_probe <change> <image> [<path>] [<arg>].
// Changes: in <path> <size> (a file of that many pattern bytes), replace
// <path> <size>, mkdir <path>, del <path>, ren <path> <name>, lock <path>,
// vol <name>, fix (the file counts from the entries, then the bit map
// from the owners). Prints nothing when it
// succeeds; fails with the run's own status.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "core/fatal.h"
#include "core/run_context.h"
#include "image/disk_image.h"
#include "prodos/block_map_write.h"
#include "prodos/count_mend.h"
#include "prodos/create_file.h"
#include "prodos/destroy.h"
#include "prodos/entry_edit.h"
#include "prodos/make_directory.h"
#include "prodos/names.h"
#include "prodos/volume.h"

namespace {

std::vector<std::uint8_t> pattern(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<std::uint8_t>((i * 7 + 3) & 0xFF);
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace dfy;
  if (argc < 3) return 100;
  const std::string_view change = argv[1];
  run_context.image_name = argv[2];
  std::FILE* file = std::fopen(argv[2], "rb+");
  if (file == nullptr ||
      open_image_format(file, argv[2], true) != ImageOpening::opened) {
    return 101;
  }
  run_context.image = file;
  if (!find_prodos_volume()) return 102;
  const char* path = argc > 3 ? argv[3] : "";
  const char* arg = argc > 4 ? argv[4] : "";
  ProdosFileFacts facts{};
  facts.file_type = 0x06;
  facts.created = facts.modified = encode_date(1999, 12, 31, 23, 59);
  if (change == "in") {
    create_prodos_file(find_prodos_path(path),
                       pattern(std::strtoul(arg, nullptr, 10)), facts);
  } else if (change == "replace") {
    replace_prodos_file(find_prodos_path(path),
                        pattern(std::strtoul(arg, nullptr, 10)), facts);
  } else if (change == "mkdir") {
    make_prodos_directory(find_prodos_path(path), facts.created);
  } else if (change == "del") {
    destroy_prodos_entry(find_prodos_path(path));
  } else if (change == "ren") {
    rename_prodos_entry(find_prodos_path(path), arg);
  } else if (change == "lock") {
    set_prodos_locked(find_prodos_path(path), true);
  } else if (change == "vol") {
    set_prodos_volume_name(path);
  } else if (change == "fix") {
    // As check --fix mends a volume whose findings it can all mend.
    mend_file_counts();
    rewrite_bit_map();
  } else {
    return 103;
  }
  if (!close_stream(run_context.image)) {
    report_file_error(run_context.image_name);
    return 30;
  }
  return 0;
}
