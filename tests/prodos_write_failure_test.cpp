// A ProDOS change stopped by a failed write: strace makes one write(2) of
// the probe's run fail with EIO, each write in turn, and the volume left
// must hold every other file as it was, with no block owned twice and no
// owned block marked free. check then finds nothing, or only blocks
// marked in use that nothing owns and a file count one off.
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/dfy_test.h"
#include "support/prodos_volume.h"
#include "support/traced_run.h"

namespace dfy::test {
namespace {

Bytes pattern(std::size_t size, std::uint8_t seed) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i)
    bytes[i] = static_cast<std::uint8_t>((i * 7 + seed) & 0xFF);
  return bytes;
}

// The probe's own data: (i * 7 + 3) & 0xFF.
Bytes probe_pattern(std::size_t size) {
  return pattern(size, 3);
}

// Files KEEP (seedling), SAP (sapling), SUB with 12 files (its key block
// full), EMPTY (a directory) and F5: a new entry of the volume directory
// goes into slot 6 of block 2, which spans the block's two halves.
ProdosVolume base_volume() {
  ProdosVolume volume("FAULTS");
  volume.add_file(0, "KEEP", pattern(100, 1));
  volume.add_file(0, "SAP", pattern(1500, 2));
  const int sub = volume.add_directory(0, "SUB");
  for (int i = 0; i < 12; ++i)
    volume.add_file(sub, "F" + std::to_string(i), pattern(20, 3));
  volume.add_directory(0, "EMPTY");
  volume.add_file(0, "F5", pattern(700, 4));
  return volume;
}

const std::vector<std::pair<std::string, Bytes>> old_files{
    {"KEEP", pattern(100, 1)},
    {"SAP", pattern(1500, 2)},
    {"SUB/F11", pattern(20, 3)},
    {"F5", pattern(700, 4)},
};

// check's lines that a stopped change may leave.
bool harmless(const std::string& line) {
  static const std::regex unowned(
      R"(^(block \d+|blocks \d+-\d+): marked in use but not used$)");
  static const std::regex count(
      R"(^(the volume directory|"[A-Z0-9./]+"): file count says (\d+), the )"
      R"(directory holds (\d+)$)");
  static const std::regex total(R"(^(\d+ problems|1 problem) found\.$)");
  std::smatch m;
  if (std::regex_match(line, m, count)) {
    return std::abs(std::stoi(m[2]) - std::stoi(m[3])) == 1;
  }
  return std::regex_match(line, unowned) || std::regex_match(line, total);
}

class ProdosWriteFailureTest : public DfyTest {
 protected:
  void SetUp() override {
    strace_ = find_strace();
    if (strace_.empty()) GTEST_SKIP() << "strace is not installed";
    const RunResult probe = traced({"-o", "/dev/null"}, {"/bin/true"});
    if (probe.status != 0) {
      GTEST_SKIP() << "strace cannot trace here: " << probe.err;
    }
  }

  RunResult traced(std::vector<std::string> options,
                   const std::vector<std::string>& args) {
    options.insert(options.end(), {"-E", "ASAN_OPTIONS=detect_leaks=0"});
    options.insert(options.end(), args.begin(), args.end());
    return run_program(strace_.c_str(), dir, options);
  }

  std::vector<std::string> probe(const std::vector<std::string>& args) {
    std::vector<std::string> command{DFY_PRODOS_PROBE};
    command.insert(command.end(), args.begin(), args.end());
    return command;
  }

  // The writes of a run that succeeds: every one goes to the image.
  int count_writes(const std::vector<std::string>& args) {
    const RunResult clean =
        traced({"-f", "-o", "trace.txt", "-e", "trace=write"}, probe(args));
    EXPECT_EQ(clean.status, 0) << clean.err;
    std::ifstream trace(path("trace.txt"));
    const std::regex call(R"(^\d+ +write\()");
    int count = 0;
    std::string line;
    while (std::getline(trace, line))
      count += std::regex_search(line, call) ? 1 : 0;
    return count;
  }

  RunResult run_failing(const std::vector<std::string>& args, int n) {
    return traced({"-f", "-o", "/dev/null", "-e", "trace=write", "-e",
                   "inject=write:error=EIO:when=" + std::to_string(n)},
                  probe(args));
  }

  // The volume left by a failure: sound but for harmless findings, and
  // every old file but `target` as it was.
  void expect_left_sound(const std::string& image, const std::string& target) {
    const RunResult check = run({"check", image});
    std::stringstream lines(check.out);
    std::string line;
    while (std::getline(lines, line))
      EXPECT_TRUE(line == "No problems found." || harmless(line)) << line;
    for (const auto& [name, content] : old_files) {
      if (name == target) continue;
      const RunResult out = run({"out", "-r", image, name, "out.bin"});
      ASSERT_EQ(out.status, 0) << name << ": " << out.err;
      EXPECT_EQ(file("out.bin"), content) << name;
    }
  }

  // Each change run once in full (leaving a sound volume), then once for
  // each of its writes with that write failing, on the volume as a DOS-
  // and as a ProDOS-order image.
  struct Change {
    std::vector<std::string> args;  // the image goes second
    std::string target;             // the file the change may alter
    // What the target may hold after a failure: its old bytes, or (when
    // not empty) these.
    Bytes new_content;
    // Its old bytes, when it is none of old_files.
    Bytes old_content = {};
  };
  void expect_each_write_safe(const ProdosVolume& volume,
                              const std::vector<Change>& changes) {
    for (const char* image : {"v.dsk", "v.po"}) {
      const FormatRow* format =
          std::string(image) == "v.dsk" ? &dos_order_row : &prodos_order_row;
      for (const Change& change : changes) {
        std::vector<std::string> args = change.args;
        args.insert(args.begin() + 1, image);
        SCOPED_TRACE(command_line(args));
        volume.save(path(image), format);
        const int count = count_writes(args);
        ASSERT_GE(count, 1);
        // The change itself leaves a sound volume.
        expect_run(run({"check", image}), 0, "No problems found.\n", "");
        for (int n = 1; n <= count; ++n) {
          SCOPED_TRACE("write " + std::to_string(n) + " of " +
                       std::to_string(count) + " fails");
          volume.save(path(image), format);
          const RunResult failed = run_failing(args, n);
          EXPECT_EQ(failed.status, 30);
          EXPECT_EQ(failed.err, std::string(image) + ": Input/output error\n");
          expect_left_sound(image, change.target);
          if (!change.new_content.empty()) {
            const RunResult out =
                run({"out", "-r", image, change.target, "out.bin"});
            ASSERT_EQ(out.status, 0) << out.err;
            const Bytes now = file("out.bin");
            const Bytes& old = !change.old_content.empty() ? change.old_content
                               : change.target == "SAP"    ? old_files[1].second
                                                        : old_files[3].second;
            EXPECT_TRUE(now == old || now == change.new_content);
          }
        }
      }
    }
  }

  std::string strace_;
};

TEST_F(ProdosWriteFailureTest, EachWriteOfEachChange) {
  const std::vector<Change> changes{
      {{"in", "NEW", "513"}, "", {}},
      {{"in", "SUB/NEW", "3"}, "", {}},
      {{"mkdir", "NEWDIR"}, "", {}},
      {{"del", "SAP"}, "SAP", {}},
      {{"del", "EMPTY"}, "", {}},
      {{"replace", "SAP", "600"}, "SAP", probe_pattern(600)},
      {{"replace", "F5", "30"}, "F5", probe_pattern(30)},
      {{"ren", "KEEP", "RENAMED"}, "KEEP", {}},
  };
  expect_each_write_safe(base_volume(), changes);
}

// A file whose entry is slot 6 of a directory block, which spans the
// block's two halves (sectors 0 and 14 of track 0 on a DOS-order image),
// replaced by one of another storage kind: the takeover of the entry is one
// write, so a stop leaves the old file or the new one.
TEST_F(ProdosWriteFailureTest, ReplacingTheEntryThatSpansTheHalves) {
  ProdosVolume volume = base_volume();
  volume.add_file(0, "F6", pattern(900, 5));
  expect_each_write_safe(
      volume,
      {{{"replace", "F6", "30"}, "F6", probe_pattern(30), pattern(900, 5)},
       {{"replace", "F6", "70000"},
        "F6",
        probe_pattern(70000),
        pattern(900, 5)}});
}

// vol renames the volume in its header; check --fix rewrites the file
// counts one off (the volume directory's and SUB's) and the bit map (a
// block marked in use that nothing owns) of a volume whose only findings
// are those, each in a write of its own.
TEST_F(ProdosWriteFailureTest, EachWriteOfVolAndCheckFix) {
  expect_each_write_safe(base_volume(), {{{"vol", "RENAMED"}, "", {}}});
  ProdosVolume damaged = base_volume();
  damaged.set_file_count(0, 4);
  damaged.set_file_count(1, 13);
  damaged.set_free(200, false);
  expect_each_write_safe(damaged, {{{"fix"}, "", {}}});
}

}  // namespace
}  // namespace dfy::test
