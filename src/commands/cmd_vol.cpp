// vol: shows the disk's volume number, or sets it. Setting it writes the
// one volume byte of the VTOC and nothing else; on a NIB or WOZ image the
// sectors' address fields keep the volume they were written with.
#include <cstddef>
#include <cstdio>

#include "commands/commands.h"
#include "core/run_context.h"
#include "dos33/sector_io.h"

namespace dfy {

const char vol_usage[] = "usage: dfy vol <dsk_image> [<n>]\n";

void cmd_vol() {
  if (run_context.new_volume == 0) {
    std::printf("%u\n", unsigned{run_context.vtoc.volume});
    return;
  }
  if (run_context.vtoc.volume == run_context.new_volume) return;
  seek_image(static_cast<std::uint32_t>(vtoc_track * max_sectors_per_track +
                                        vtoc_sector) *
                 sector_size +
             static_cast<std::uint32_t>(offsetof(Vtoc, volume)));
  write_image_byte(static_cast<std::uint8_t>(run_context.new_volume));
  commit_image_writes();
}

}  // namespace dfy
