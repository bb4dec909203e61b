// check: every inconsistency of the disk's structure on standard output,
// in the file system's own words, then a summary; check --fix: the free
// map (and a ProDOS volume's file counts) rewritten when it is all that
// is wrong.
#include <cstdio>

#include "commands/commands.h"
#include "commands/file_system.h"
#include "core/fatal.h"
#include "core/run_context.h"

namespace dfy {

const char check_usage[] = "usage: dfy check <dsk_image>\n";
const char check_fix_usage[] = "usage: dfy check --fix <dsk_image>\n";
namespace {

CheckCounts examine_disk() {
  const CheckCounts counts = file_system().check();
  if (counts.findings == 0) {
    std::printf("No problems found.\n");
  } else if (counts.findings == 1) {
    std::printf("1 problem found.\n");
  } else {
    std::printf("%llu problems found.\n",
                static_cast<unsigned long long>(counts.findings));
  }
  return counts;
}

}  // namespace

void cmd_check() {
  // The verdict ends the run once the front end has seen the report reach
  // standard output.
  if (examine_disk().findings != 0) {
    run_context.verdict = ExitStatus::check_found_problems;
  }
}

void cmd_check_fix() {
  const auto mend = offered(file_system().mend_free_map);
  const CheckCounts counts = examine_disk();
  if (counts.findings == 0) return;
  if (counts.map_findings != counts.findings) {
    const char* mended = file_system().mended_findings;
    std::printf("Not mended: only %s findings can be mended.\n",
                mended != nullptr ? mended : file_system().free_map_name);
    run_context.verdict = ExitStatus::check_found_problems;
    return;
  }
  // A ProDOS volume's file counts are mended with its bit map.
  const char* counts_mended =
      counts.count_findings == 1 ? "the file count" : "the file counts";
  if (counts.count_findings == 0) {
    std::printf("Mended the %s.\n", file_system().free_map_name);
  } else if (counts.count_findings == counts.map_findings) {
    std::printf("Mended %s.\n", counts_mended);
  } else {
    std::printf("Mended the %s and %s.\n", file_system().free_map_name,
                counts_mended);
  }
  mend();
}

void print_check_summary(unsigned long with_problems, unsigned long images) {
  if (with_problems == 0) {
    std::printf("No problems found in %lu images.\n", images);
  } else {
    std::printf("%lu of %lu images have problems.\n", with_problems, images);
  }
}

}  // namespace dfy
