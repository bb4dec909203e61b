// "-" as out's destination is standard output and as in's source standard
// input, for every type, unless that stream is a terminal; left out, the
// rules of the standard streams stay as they were.
#include <string>
#include <vector>

#include "support/dfy_test.h"

namespace dfy::test {
namespace {

using StandardStreamsTest = DfyTest;

TestImage streams_disk() {
  TestImage image;
  image.add_file("NOTES", 0x00, dos_text("ONE\nTWO\n"));
  image.add_file("CODE", 0x04, binary_content(0x300, {0xA9, 0x00, 0x60}));
  image.add_file("HELLO", 0x02,
                 {0x07, 0x00, 0x06, 0x08, 0x0A, 0x00, 0x80, 0x00, 0x00, 0x00});
  image.add_file("SHAPES", 0x08, {1, 0, 4, 0, 0x12});
  return image;
}

std::string text_of(const Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

TEST_F(StandardStreamsTest, OutToDashWritesWhatOutToAFileWrites) {
  save(streams_disk());
  const std::vector<std::vector<std::string>> cases{
      {"out", "disk.dsk", "NOTES"},
      {"out", "disk.dsk", "CODE"},
      {"out", "disk.dsk", "HELLO"},
      {"out", "-r", "disk.dsk", "SHAPES"},
      {"out", "-r", "disk.dsk", "NOTES"},
      {"out", "-l", "4", "disk.dsk", "NOTES"},
  };
  for (std::vector<std::string> args : cases) {
    args.push_back("host.out");
    expect_run(run(args), 0, "", "");
    const std::string want = text_of(file("host.out"));
    args.back() = "-";
    expect_run(run(args), 0, want, "");
    RunOptions piped;
    piped.stdout_pipe = true;
    expect_run(run(args, piped), 0, want, "");
  }
  EXPECT_EQ(file("disk.dsk"), streams_disk().bytes);
}

TEST_F(StandardStreamsTest, InFromDashStoresWhatInFromAFileStores) {
  const std::string data("\x01\x02\x00\x80\xFF text\n", 11);
  put("source", bytes_of(data));
  const std::vector<std::vector<std::string>> cases{
      {"in", "b.300"},   {"in", "-r", "b"}, {"in", "-r", "t"},
      {"in", "-r", "s"}, {"in", "-f", "b"}, {"in", "t"},
  };
  for (const std::vector<std::string>& start : cases) {
    // Text must be 7-bit; the rest takes any byte.
    const std::string source = start.back() == "t" && start.size() == 2
                                   ? std::string("text\nmore\n")
                                   : data;
    put("source", bytes_of(source));
    std::vector<std::string> args = start;
    args.insert(args.end(), {"disk.dsk", "NEW", "source"});
    save(streams_disk());
    expect_run(run(args), 0, "", "");
    const Bytes want = file("disk.dsk");
    args.back() = "-";
    for (const bool pipe : {false, true}) {
      save(streams_disk());
      RunOptions options = with_stdin(source);
      options.stdin_pipe = pipe;
      expect_run(run(args, options), 0, "", "");
      EXPECT_EQ(file("disk.dsk"), want);
    }
  }
}

// A terminal shows text, not bytes: binary and raw output to it and input
// from it are refused as before, with nothing written.
TEST_F(StandardStreamsTest, ATerminalIsRefusedForBinaryAndRawFiles) {
  save(streams_disk());
  const std::string no_stdout = "stdout not allowed for binary output.\n";
  const std::string no_stdin = "stdin not allowed for binary input.\n";
  RunOptions terminal_out;
  terminal_out.stdout_terminal = true;
  expect_run(run({"out", "disk.dsk", "CODE", "-"}, terminal_out), 8, "",
             no_stdout);
  expect_run(run({"out", "-r", "disk.dsk", "NOTES", "-"}, terminal_out), 8, "",
             no_stdout);
  // Text goes to the terminal, which ends its lines with CR LF.
  expect_run(run({"out", "disk.dsk", "NOTES", "-"}, terminal_out), 0,
             "ONE\r\nTWO\r\n", "");
  RunOptions terminal_in;
  terminal_in.stdin_terminal = true;
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{
           {"in", "b", "disk.dsk", "NEW", "-"},
           {"in", "-r", "t", "disk.dsk", "NEW", "-"},
           {"in", "-f", "-r", "b", "disk.dsk", "CODE", "-"}}) {
    expect_run(run(args, terminal_in), 12, "", no_stdin);
  }
  EXPECT_EQ(file("disk.dsk"), streams_disk().bytes);
}

// Without a host file argument, binary and raw files still need a named
// file, whatever the stream is; "./-" is a file named "-".
TEST_F(StandardStreamsTest, LeftOutTheRulesStayAndDotSlashDashIsAFile) {
  save(streams_disk());
  RunOptions piped = with_stdin("AB");
  piped.stdin_pipe = true;
  piped.stdout_pipe = true;
  expect_run(run({"out", "disk.dsk", "CODE"}, piped), 8, "",
             "stdout not allowed for binary output.\n");
  expect_run(run({"in", "b", "disk.dsk", "NEW"}, piped), 12, "",
             "stdin not allowed for binary input.\n");
  EXPECT_EQ(file("disk.dsk"), streams_disk().bytes);
  expect_run(run({"out", "disk.dsk", "CODE", "./-"}), 0, "", "");
  EXPECT_EQ(file("-"), Bytes({0xA9, 0x00, 0x60}));
}

}  // namespace
}  // namespace dfy::test
