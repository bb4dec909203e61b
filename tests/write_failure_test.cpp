// A write to the image that fails ends the run at once. strace makes one
// write(2) of the run fail with EIO; every write of the run is tried in
// turn, and the image must then hold only what was written before it, in
// an order that keeps the disk consistent.
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/dfy_test.h"
#include "support/packed_files.h"
#include "support/prodos_volume.h"
#include "support/traced_run.h"

namespace dfy::test {
namespace {

// One write(2) to the image: where it went and how many bytes it wrote.
struct ImageWrite {
  long offset;
  long length;
  int number = 0;  // which write(2) of the run it was, from 1
};

class WriteFailureTest : public DfyTest {
 protected:
  void SetUp() override {
    strace_ = find_strace();
    if (strace_.empty()) GTEST_SKIP() << "strace is not installed";
    // Tracing can be forbidden (no ptrace in this sandbox).
    const RunResult probe = traced({"-o", "/dev/null"}, {"--version"});
    if (probe.status != 0) {
      GTEST_SKIP() << "strace cannot trace here: " << probe.err;
    }
  }

  // Runs dfy under strace with the given strace options. The leak checker
  // of a sanitized build cannot work under a tracer and is turned off.
  RunResult traced(std::vector<std::string> options,
                   const std::vector<std::string>& args) {
    options.insert(options.end(),
                   {"-E", "ASAN_OPTIONS=detect_leaks=0", dfy_binary});
    options.insert(options.end(), args.begin(), args.end());
    return run_program(strace_.c_str(), dir, options);
  }

  // Runs dfy under strace with every write(2) of the run from the n-th on
  // failing (and_after) or the n-th alone failing.
  RunResult run_failing(const std::vector<std::string>& args, int n,
                        bool and_after) {
    return traced({"-f", "-o", "/dev/null", "-e", "trace=write", "-e",
                   "inject=write:error=EIO:when=" + std::to_string(n) +
                       (and_after ? "+" : "")},
                  args);
  }

  // Runs dfy under strace without a failure and lists its writes to the
  // image, which it opens as `image`. Every write of the run goes to the
  // image: a run that succeeds prints nothing.
  std::vector<ImageWrite> image_writes(const std::vector<std::string>& args,
                                       const std::string& image,
                                       int& all_writes) {
    const RunResult clean = traced(
        {"-f", "-o", "trace.txt", "-e", "trace=openat,lseek,read,write"}, args);
    EXPECT_EQ(clean.status, 0) << clean.err;
    std::ifstream trace(path("trace.txt"));
    const std::regex call(R"(^\d+ +(openat|lseek|read|write)\((\S+?), (.*))");
    const std::regex result(R"(\) += (-?\d+)( .*)?$)");
    std::vector<ImageWrite> writes;
    std::string line;
    std::string image_fd = "none";
    long offset = 0;
    all_writes = 0;
    while (std::getline(trace, line)) {
      std::smatch m;
      std::smatch r;
      if (!std::regex_search(line, m, call) ||
          !std::regex_search(line, r, result)) {
        continue;
      }
      const std::string name = m[1];
      const long value = std::stol(r[1]);
      if (name == "write") ++all_writes;
      if (name == "openat") {
        if (m[3].str().rfind("\"" + image + "\"", 0) == 0) {
          image_fd = r[1];
        }
        continue;
      }
      if (m[2] != image_fd || value < 0) continue;
      if (name == "lseek") {
        offset = value;
      } else {
        if (name == "write") writes.push_back({offset, value, all_writes});
        offset += value;
      }
    }
    return writes;
  }

  // Every run at every write: status 30 and the report for the image; and
  // a run whose later writes would fail too leaves the same image, since
  // nothing after the first failure is attempted. Calls check(n, image)
  // for the image that the failure at write n leaves.
  template <typename Check>
  void fail_each_write(const std::vector<std::string>& args, const Bytes& disk,
                       int count, Check check) {
    for (int n = 1; n <= count; ++n) {
      SCOPED_TRACE("write " + std::to_string(n) + " of " +
                   std::to_string(count) + " fails");
      put("disk.dsk", disk);
      expect_run(run_failing(args, n, false), 30, "",
                 "disk.dsk: Input/output error\n");
      const Bytes after = file("disk.dsk");
      put("disk.dsk", disk);
      EXPECT_EQ(run_failing(args, n, true).status, 30);
      EXPECT_EQ(file("disk.dsk"), after);
      check(n, after);
    }
  }

  std::string strace_;
};

bool on_catalog_track(const ImageWrite& w) {
  return w.offset >= static_cast<long>(sector_offset(17, 0)) &&
         w.offset < static_cast<long>(sector_offset(18, 0));
}

// The bytes of the VTOC and the catalog sectors of track 17.
Bytes catalog_and_vtoc(const Bytes& image) {
  return Bytes(image.begin() + static_cast<long>(sector_offset(17, 0)),
               image.begin() + static_cast<long>(sector_offset(18, 0)));
}

// A dir listing without its header line.
std::string files_of(const std::string& listing) {
  const std::size_t header_end = listing.find("\n\n", 1);
  return header_end == std::string::npos ? listing : listing.substr(header_end);
}

// in: a failure before the catalog track is written leaves the catalog and
// the VTOC as they were, and only sectors free on the disk were written;
// a later failure still leaves no live file, the new entry's slot at most
// holding a deleted entry.
TEST_F(WriteFailureTest, FailedInLeavesNoFileAndTheCatalogAlone) {
  struct Source {
    std::vector<std::string> args;
    Bytes content;
  };
  const std::vector<Source> sources{
      {{"in", "t", "disk.dsk", "NEW", "src"}, Bytes(600, 'x')},
      {{"in", "b.300", "disk.dsk", "NEW", "src"}, Bytes(300, 0x60)},
      {{"in", "-r", "t", "disk.dsk", "NEW", "src"},
       [] {
         Bytes b(3 * 256, 0);  // a hole between two blocks
         b[0] = 'a';
         b[2 * 256] = 'c';
         return b;
       }()},
  };
  TestImage image;
  image.add_file("OLD", 0x00, dos_text("KEEP\n"));
  for (const Source& source : sources) {
    SCOPED_TRACE(command_line(source.args));
    put("src", source.content);
    put("disk.dsk", image.bytes);
    int count = 0;
    const std::vector<ImageWrite> writes =
        image_writes(source.args, "disk.dsk", count);
    ASSERT_EQ(static_cast<int>(writes.size()), count);
    ASSERT_GE(count, 5);
    put("disk.dsk", image.bytes);
    const std::string listing = run({"dir", "disk.dsk"}).out;
    fail_each_write(
        source.args, image.bytes, count, [&](int n, const Bytes& after) {
          bool catalog_written = false;
          for (int i = 0; i < n - 1; ++i) {
            catalog_written |=
                on_catalog_track(writes[static_cast<std::size_t>(i)]);
          }
          if (!catalog_written) {
            EXPECT_EQ(catalog_and_vtoc(after), catalog_and_vtoc(image.bytes));
          }
          TestImage before(image);
          for (int t = 0; t < 35; ++t) {
            for (int s = 0; s < 16; ++s) {
              if (t == 17 || before.is_free(t, s)) continue;
              EXPECT_EQ(sector_of(after, t, s), sector_of(image.bytes, t, s))
                  << "sector " << t << "/" << s << " was in use";
            }
          }
          put("check.dsk", after);
          // Sectors claimed before the failure may be lost to the free
          // count; no file is added.
          const RunResult listed = run({"dir", "check.dsk"});
          EXPECT_EQ(listed.status, 0);
          EXPECT_EQ(files_of(listed.out), files_of(listing));
          expect_run(run({"out", "check.dsk", "NEW"}), 6, "",
                     "File not found.\n");
        });
  }
}

// The same on a 13-sector disk (a .d13, found by its size whatever its
// name), with the writes of in and del: the catalog track stays as it was
// until the catalog is written, a sector in use is never written, and no
// live file is left behind.
TEST_F(WriteFailureTest, FailedWritesOnAThirteenSectorDisk) {
  TestImage image(254, 13);
  image.add_file("OLD", 0x00, dos_text("KEEP\n"));
  const PlacedFile doomed =
      image.add_file("DOOMED", 0x04, binary_content(0x300, Bytes(700, 1)));
  image.save(path("disk.dsk"));
  const Bytes original = file("disk.dsk");
  const std::string listing = run({"dir", "disk.dsk"}).out;
  put("src", Bytes(600, 'x'));
  const auto track_17 = [](const Bytes& d13) {
    return Bytes(d13.begin() + 17 * 13 * 256, d13.begin() + 18 * 13 * 256);
  };
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{
           {"in", "t", "disk.dsk", "NEW", "src"},
           {"del", "disk.dsk", "DOOMED"}}) {
    SCOPED_TRACE(command_line(args));
    put("disk.dsk", original);
    int count = 0;
    const std::vector<ImageWrite> writes =
        image_writes(args, "disk.dsk", count);
    ASSERT_EQ(static_cast<int>(writes.size()), count);
    ASSERT_GE(count, 3);
    const bool in = args[0] == "in";
    fail_each_write(args, original, count, [&](int n, const Bytes& after) {
      ASSERT_EQ(after.size(), 116480u);
      bool catalog_written = false;
      for (int i = 0; i < n - 1; ++i) {
        const long at = writes[static_cast<std::size_t>(i)].offset;
        catalog_written |= at >= 17 * 13 * 256 && at < 18 * 13 * 256;
      }
      if (!catalog_written) {
        EXPECT_EQ(track_17(after), track_17(original));
      }
      const Bytes disk = decode_image(after, &d13_row);
      for (int t = 0; t < 35; ++t) {
        for (int s = 0; s < 13; ++s) {
          if (t == 17 || image.is_free(t, s)) continue;
          EXPECT_EQ(sector_of(disk, t, s), sector_of(image.bytes, t, s))
              << "sector " << t << "/" << s << " was in use";
        }
      }
      put("check.d13", after);
      const RunResult listed = run({"dir", "check.d13"});
      EXPECT_EQ(listed.status, 0);
      if (in) {
        EXPECT_EQ(files_of(listed.out), files_of(listing));
      } else if (disk[doomed.entry_pos] != 0xFF) {
        // A live entry never lies on free sectors.
        TestImage left(254, 13);
        left.bytes = disk;
        for (const TrackSector ts : doomed.data)
          EXPECT_FALSE(left.is_free(ts.track, ts.sector));
        for (const TrackSector ts : doomed.lists)
          EXPECT_FALSE(left.is_free(ts.track, ts.sector));
      }
    });
  }
}

// del: a failure changes nothing, leaves only the first list's track kept
// in the entry's last name byte, or leaves the entry deleted with its
// sectors still in use; never a live file on free sectors.
TEST_F(WriteFailureTest, FailedDelNeverLeavesALiveFileOnFreeSectors) {
  TestImage image;
  image.add_file("OLD", 0x00, dos_text("KEEP\n"));
  const PlacedFile doomed =
      image.add_file("DOOMED", 0x04, binary_content(0x300, Bytes(700, 1)));
  const std::vector<std::string> args{"del", "disk.dsk", "DOOMED"};
  put("disk.dsk", image.bytes);
  int count = 0;
  const std::vector<ImageWrite> writes = image_writes(args, "disk.dsk", count);
  ASSERT_EQ(static_cast<int>(writes.size()), count);
  ASSERT_GE(count, 3);
  // The track goes into byte 32 first, then byte 0 becomes 0xFF.
  Bytes track_kept = image.bytes;
  track_kept[doomed.entry_pos + 32] = image.bytes[doomed.entry_pos];
  Bytes deleted = track_kept;
  deleted[doomed.entry_pos] = 0xFF;
  fail_each_write(args, image.bytes, count, [&](int n, const Bytes& after) {
    EXPECT_TRUE(after == image.bytes || after == track_kept || after == deleted)
        << "write " << n << " left the image neither unchanged, nor with "
        << "the track kept, nor with the entry deleted and its sectors in "
        << "use";
    TestImage left;
    left.bytes = after;
    if (after[doomed.entry_pos] != 0xFF) {
      for (const TrackSector ts : doomed.lists)
        EXPECT_FALSE(left.is_free(ts.track, ts.sector));
      for (const TrackSector ts : doomed.data)
        EXPECT_FALSE(left.is_free(ts.track, ts.sector));
    }
  });
  // Each outcome occurs: the track's write, the marker's write and the
  // VTOC's write fail.
  put("disk.dsk", image.bytes);
  EXPECT_EQ(run_failing(args, 1, false).status, 30);
  EXPECT_EQ(file("disk.dsk"), image.bytes);
  put("disk.dsk", image.bytes);
  EXPECT_EQ(run_failing(args, 2, false).status, 30);
  EXPECT_EQ(file("disk.dsk"), track_kept);
  put("disk.dsk", image.bytes);
  EXPECT_EQ(run_failing(args, count, false).status, 30);
  EXPECT_EQ(file("disk.dsk"), deleted);
}

// del of a pattern deletes one whole file at a time: a failure at any
// write leaves each file either as it was, or deleted with its track kept
// (its sectors freed or still in use, never another's); the files before
// the failed one are deleted and their sectors free.
TEST_F(WriteFailureTest, FailedDelOfAPatternLeavesEachFileDoneOrUntouched) {
  TestImage image;
  image.add_file("KEEP", 0x00, dos_text("KEEP\n"));
  std::vector<PlacedFile> doomed;
  for (const char* name : {"D1", "D2", "D3"}) {
    doomed.push_back(
        image.add_file(name, 0x04, binary_content(0x300, Bytes(300, 1))));
  }
  const std::vector<std::string> args{"del", "disk.dsk", "D?"};
  put("disk.dsk", image.bytes);
  int count = 0;
  const std::vector<ImageWrite> writes = image_writes(args, "disk.dsk", count);
  ASSERT_EQ(static_cast<int>(writes.size()), count);
  // Each file: its track, its marker, the VTOC.
  ASSERT_EQ(count, 9);
  fail_each_write(args, image.bytes, count, [&](int n, const Bytes& after) {
    TestImage left;
    left.bytes = after;
    for (std::size_t i = 0; i < doomed.size(); ++i) {
      const PlacedFile& file = doomed[i];
      const bool done = static_cast<int>(3 * i + 3) < n;
      const bool deleted = after[file.entry_pos] == 0xFF;
      EXPECT_EQ(deleted, static_cast<int>(3 * i + 2) < n) << "file " << i;
      for (const TrackSector ts : file.data) {
        EXPECT_EQ(left.is_free(ts.track, ts.sector), done) << "file " << i;
      }
    }
  });
}

// lock, unlock and ren change one entry with one write: when it fails, the
// run ends with status 30 and the image is as it was.
TEST_F(WriteFailureTest, FailedEntryChangeLeavesTheImageAlone) {
  TestImage image;
  image.add_file("OPEN", 0x00, dos_text("A\n"));
  image.add_file("SHUT", 0x80, dos_text("B\n"));
  const std::vector<std::vector<std::string>> commands{
      {"lock", "disk.dsk", "OPEN"},
      {"unlock", "disk.dsk", "SHUT"},
      {"ren", "disk.dsk", "OPEN", "NEW NAME"},
  };
  for (const std::vector<std::string>& args : commands) {
    SCOPED_TRACE(command_line(args));
    put("disk.dsk", image.bytes);
    int count = 0;
    const std::vector<ImageWrite> writes =
        image_writes(args, "disk.dsk", count);
    ASSERT_EQ(static_cast<int>(writes.size()), count);
    ASSERT_GE(count, 1);
    fail_each_write(args, image.bytes, count, [&](int, const Bytes& after) {
      EXPECT_EQ(after, image.bytes);
    });
  }
}

// in -f: the new file's sectors, the VTOC that claims them, the entry
// over the old slot, the VTOC that frees the old sectors. Until the entry
// write the old file reads back whole and no sector in use changed; after
// it the new file does. Either way check finds nothing but sectors marked
// in use that nothing owns: space may leak, no file is lost.
TEST_F(WriteFailureTest, FailedReplaceLosesNeitherFile) {
  TestImage image;
  image.add_file("FIRST", 0x00, dos_text("FIRST\n"));
  const PlacedFile old =
      image.add_file("DATA", 0x00, dos_text(std::string(300, 'o') + "\n"));
  image.add_file("LAST", 0x00, dos_text("LAST\n"));
  const std::string old_text = std::string(300, 'o') + "\n";
  const std::vector<std::pair<std::vector<std::string>, Bytes>> sources{
      {{"in", "-f", "t", "disk.dsk", "DATA", "src"}, Bytes(600, 'n')},
      {{"in", "-f", "b.300", "disk.dsk", "DATA", "src"}, Bytes(300, 0x60)},
  };
  for (const auto& source : sources) {
    const std::vector<std::string>& args = source.first;
    const Bytes& content = source.second;
    SCOPED_TRACE(command_line(args));
    put("src", content);
    put("disk.dsk", image.bytes);
    int count = 0;
    const std::vector<ImageWrite> writes =
        image_writes(args, "disk.dsk", count);
    ASSERT_EQ(static_cast<int>(writes.size()), count);
    // Data sectors and a list, the VTOC, the entry, the VTOC.
    ASSERT_GE(count, 5);
    const ImageWrite& entry_write = writes[static_cast<std::size_t>(count - 2)];
    EXPECT_EQ(entry_write.offset, static_cast<long>(old.entry_pos));
    EXPECT_EQ(entry_write.length, 35);
    fail_each_write(args, image.bytes, count, [&](int n, const Bytes& after) {
      put("check.dsk", after);
      // The entry is the last write but one.
      const bool entry_written = n == count;
      expect_run(run({"out", "check.dsk", "DATA", "got"}), 0, "", "");
      EXPECT_EQ(file("got"), entry_written ? content : bytes_of(old_text));
      if (!entry_written) {
        TestImage before(image);
        for (int t = 0; t < 35; ++t) {
          for (int s = 0; s < 16; ++s) {
            if (t == 17 && s == 0) continue;
            if (before.is_free(t, s)) continue;
            EXPECT_EQ(sector_of(after, t, s), sector_of(image.bytes, t, s))
                << "sector " << t << "/" << s << " was in use";
          }
        }
      }
      expect_run(run({"out", "check.dsk", "FIRST"}), 0, "FIRST\n", "");
      expect_run(run({"out", "check.dsk", "LAST"}), 0, "LAST\n", "");
      const RunResult checked = run({"check", "check.dsk"});
      std::stringstream lines(checked.out);
      std::string line;
      while (std::getline(lines, line)) {
        const bool leak =
            line.find(": marked in use but not used") != std::string::npos;
        const bool summary = line.find("found.") != std::string::npos;
        EXPECT_TRUE(leak || summary) << line;
      }
    });
    // The run that does not fail leaves the new file and a clean disk.
    put("disk.dsk", image.bytes);
    expect_run(run(args), 0, "", "");
    expect_run(run({"check", "disk.dsk"}), 0, "No problems found.\n", "");
  }
}

// A gzip image is written whole into a new file beside it, which is
// renamed over it only at the end: a failure at any write of the new file
// leaves the original byte for byte and no new file behind.
TEST_F(WriteFailureTest, FailedGzipWriteLeavesTheOriginal) {
  TestImage image;
  image.add_file("OLD", 0x00, dos_text("KEEP\n"));
  const Bytes original = gzip(image.bytes);
  // Bytes that do not compress, so that the new file takes several writes.
  Bytes noise(110 * 1024);
  std::uint32_t state = 12345;
  for (std::uint8_t& b : noise) {
    state = state * 1103515245 + 12345;
    b = static_cast<std::uint8_t>(state >> 16);
  }
  put("src", noise);
  const std::vector<std::string> args{"in",          "-r",  "t",
                                      "disk.dsk.gz", "NEW", "src"};
  put("disk.dsk.gz", original);
  int count = 0;
  EXPECT_TRUE(image_writes(args, "disk.dsk.gz", count).empty());
  ASSERT_GE(count, 2);
  EXPECT_NE(file("disk.dsk.gz"), original);
  for (int n = 1; n <= count; ++n) {
    SCOPED_TRACE("write " + std::to_string(n) + " of " + std::to_string(count) +
                 " fails");
    put("disk.dsk.gz", original);
    expect_run(run_failing(args, n, false), 30, "",
               "disk.dsk.gz: Input/output error\n");
    EXPECT_EQ(file("disk.dsk.gz"), original);
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      EXPECT_EQ(entry.path().filename().string().find(".disk.dsk.gz"),
                std::string::npos);
    }
  }
}

// block -w: a block of a sector image whose two halves both change is one
// write, from the first half's place to the end of the second's (the
// sectors between them as they are), so a stop never falls between the
// halves and a failure leaves the image as it was. A block of a block
// volume is one write too.
TEST_F(WriteFailureTest, FailedBlockWriteStopsAtTheFailure) {
  TestImage image;
  image.add_file("OLD", 0x00, dos_text("KEEP\n"));
  put("new.bin", Bytes(512, 0x5A));
  // Block 0 is sectors 0 and 14 of track 0.
  const std::vector<std::string> args{"block", "-w", "disk.dsk", "0",
                                      "new.bin"};
  put("disk.dsk", image.bytes);
  int count = 0;
  const std::vector<ImageWrite> writes = image_writes(args, "disk.dsk", count);
  ASSERT_EQ(count, 1);
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].offset, static_cast<long>(sector_offset(0, 0)));
  EXPECT_EQ(writes[0].length, 15 * 256);
  fail_each_write(args, image.bytes, count, [&](int, const Bytes& after) {
    EXPECT_EQ(after, image.bytes);
  });
  // One half that changes is one sector write.
  Bytes half_new = sector_of(image.bytes, 0, 0);
  half_new.resize(512, 0x5A);
  put("half.bin", half_new);
  const std::vector<ImageWrite> one = image_writes(
      {"block", "-w", "disk.dsk", "0", "half.bin"}, "disk.dsk", count);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].offset, static_cast<long>(sector_offset(0, 14)));
  EXPECT_EQ(one[0].length, 256);
  put("disk.dsk", image.bytes);

  ProdosVolume volume("BIG", 1600);
  const Bytes blocks = volume.image(&block_image_row);
  put("big.po", blocks);
  const std::vector<std::string> big{"block", "-w", "big.po", "1027",
                                     "new.bin"};
  ASSERT_EQ(image_writes(big, "big.po", count).size(), 1u);
  put("big.po", blocks);
  expect_run(run_failing(big, 1, false), 30, "",
             "big.po: Input/output error\n");
  EXPECT_EQ(file("big.po"), blocks);
}

// undel: the VTOC that claims the file's sectors, then the entry in one
// write. A failure at the VTOC changes nothing; a failure at the entry
// leaves the file deleted and its sectors marked in use that nothing
// owns, which check --fix gives back: never a live file on free sectors.
TEST_F(WriteFailureTest, FailedUndelNeverLeavesALiveFileOnFreeSectors) {
  TestImage image;
  image.add_file("KEEP", 0x00, dos_text("KEEP\n"));
  const PlacedFile back =
      image.add_file("BACK", 0x04, binary_content(0x300, Bytes(700, 7)));
  save(image);
  ASSERT_EQ(run({"del", "disk.dsk", "BACK"}).status, 0);
  const Bytes deleted = file("disk.dsk");
  const std::vector<std::string> args{"undel", "disk.dsk", "BACK"};
  int count = 0;
  const std::vector<ImageWrite> writes = image_writes(args, "disk.dsk", count);
  ASSERT_EQ(static_cast<int>(writes.size()), count);
  ASSERT_EQ(count, 2);
  EXPECT_EQ(writes[1].offset, static_cast<long>(back.entry_pos));
  EXPECT_EQ(writes[1].length, 33);
  fail_each_write(args, deleted, count, [&](int n, const Bytes& after) {
    put("check.dsk", after);
    expect_run(run({"out", "check.dsk", "BACK"}), 6, "", "File not found.\n");
    if (n == 1) {
      EXPECT_EQ(after, deleted);
      return;
    }
    const RunResult checked = run({"check", "check.dsk"});
    std::stringstream lines(checked.out);
    std::string line;
    while (std::getline(lines, line)) {
      const bool leak =
          line.find(": marked in use but not used") != std::string::npos;
      const bool summary = line.find("found.") != std::string::npos;
      EXPECT_TRUE(leak || summary) << line;
    }
    EXPECT_EQ(run({"check", "--fix", "check.dsk"}).status, 0);
    EXPECT_EQ(file("check.dsk"), deleted);
  });
}

// check --fix writes the VTOC once: when it fails, the disk is as it was.
TEST_F(WriteFailureTest, FailedMendLeavesTheMapAsItWas) {
  TestImage image;
  image.add_file("KEEP", 0x00, dos_text("KEEP\n"));
  image.set_free(18, 15, true);
  image.set_free(30, 1, false);
  save(image);
  const std::vector<std::string> args{"check", "--fix", "disk.dsk"};
  const Bytes before = file("disk.dsk");
  // The report goes to standard output too: the image's write is found
  // among the run's writes.
  int count = 0;
  const std::vector<ImageWrite> writes = image_writes(args, "disk.dsk", count);
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].offset, static_cast<long>(sector_offset(17, 0)));
  EXPECT_EQ(writes[0].length, 256);
  put("disk.dsk", before);
  const RunResult failed = run_failing(args, writes[0].number, false);
  EXPECT_EQ(failed.status, 30);
  EXPECT_EQ(failed.err, "disk.dsk: Input/output error\n");
  EXPECT_EQ(file("disk.dsk"), before);
  // Every other write is the report's.
  for (int n = 1; n <= count; ++n) {
    if (n == writes[0].number) continue;
    SCOPED_TRACE("write " + std::to_string(n) + " fails");
    put("disk.dsk", before);
    EXPECT_EQ(run_failing(args, n, false).status, 28);
  }
}

}  // namespace
}  // namespace dfy::test
