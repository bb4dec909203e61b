// libFuzzer harness: runs one dfy command per input, in this process, on a
// fuzzed image with a fuzzed name, type argument and source. A failing run
// comes back through the exit hook; every run must leave the streams
// closed and the run context as a fresh run finds it.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/fatal.h"
#include "cli/front_end.h"
#include "cli/run_context.h"
#include "fuzz_input.h"

namespace {

struct FatalExit {
  dfy::ExitStatus code;
};

[[noreturn]] void throw_exit(dfy::ExitStatus code) {
  throw FatalExit{code};
}

std::string work_dir;

void write_file(const std::string& path, const std::vector<std::uint8_t>& b) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) std::abort();
  if (!b.empty()) std::fwrite(b.data(), 1, b.size(), f);
  std::fclose(f);
}

// What fatal_exit must leave: no stream open, no name, no entry, no VTOC.
bool is_fresh(const dfy::RunContext& rc) {
  const auto zero = [](const auto& record) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&record);
    for (std::size_t i = 0; i < sizeof record; ++i) {
      if (bytes[i] != 0) return false;
    }
    return true;
  };
  return rc.image == nullptr && rc.image_name == nullptr &&
         rc.input == nullptr && rc.output == nullptr &&
         rc.host_name == nullptr && rc.open_mode == nullptr &&
         zero(rc.target_name) && zero(rc.entry) && zero(rc.vtoc) &&
         rc.first_call == 0 && rc.raw == 0 && rc.file_type == 0 &&
         rc.base_address == 0 && rc.sectors_allocated == 0 && rc.entry_pos == 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/dfy-fuzz-XXXXXX";
  if (mkdtemp(pattern) == nullptr) std::abort();
  work_dir = pattern;
  dfy::set_exit_hook(throw_exit);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const dfy::fuzz::Input in = dfy::fuzz::decode(data, size);
  const std::string image = work_dir + "/disk.dsk";
  const std::string source = work_dir + "/source";
  const std::string dest = work_dir + "/dest";
  write_file(image, in.image);
  write_file(source, in.source);

  std::vector<std::string> args{"dfy"};
  switch (in.op) {
    case dfy::fuzz::Op::dir:
      args.insert(args.end(), {"dir", image});
      // dir closes standard output at its end, as the program's last
      // act; each run here gets a stream of its own.
      stdout = std::fopen("/dev/null", "w");
      if (stdout == nullptr) std::abort();
      break;
    case dfy::fuzz::Op::out:
      args.insert(args.end(), {"out", image, in.name, dest});
      break;
    case dfy::fuzz::Op::out_raw:
      args.insert(args.end(), {"out", "-r", image, in.name, dest});
      break;
    case dfy::fuzz::Op::del:
      args.insert(args.end(), {"del", image, in.name});
      break;
    case dfy::fuzz::Op::in:
      args.insert(args.end(), {"in", in.type, image, in.name, source});
      break;
    case dfy::fuzz::Op::in_raw:
      args.insert(args.end(), {"in", "-r", in.type, image, in.name, source});
      break;
  }
  std::vector<char*> argv;
  for (std::string& a : args)
    argv.push_back(a.data());
  argv.push_back(nullptr);

  try {
    dfy::run_command_line(static_cast<int>(args.size()), argv.data());
    // A successful run has closed every stream it opened.
    if (dfy::run_context.image != nullptr ||
        dfy::run_context.input != nullptr ||
        dfy::run_context.output != nullptr) {
      std::abort();
    }
    dfy::run_context = dfy::RunContext{};
  } catch (const FatalExit&) {
    if (!is_fresh(dfy::run_context)) std::abort();
  }
  return 0;
}
