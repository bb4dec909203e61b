// dir: the listing, and the catalog walk's guards against damaged chains.
#include <string>
#include <vector>

#include "support/dfy_test.h"

namespace dfy::test {
namespace {

using CatalogTest = DfyTest;

std::string line(const std::string& head, const std::string& name) {
  return head + name + std::string(30 - name.size(), ' ') + "\n";
}

TEST_F(CatalogTest, EmptyCatalogListsOnlyTheHeader) {
  save(TestImage());
  expect_run(run({"dir", "disk.dsk"}), 0,
             "\nDisk Volume 254, Free Blocks: 496\n\n\n", "");
}

TEST_F(CatalogTest, ListsLiveEntriesInChainOrder) {
  TestImage image(0);
  const TrackSector none{0, 0};
  image.set_entry({17, 15}, 0, "HELLO", 0x02, none, 2);
  image.set_entry({17, 15}, 1, "LOCKED BIN", 0x84, none, 7);
  image.set_entry({17, 15}, 2, "GONE", 0x00, none, 3);
  image.sector(17, 15)[11 + 2 * 35] = 0xFF;  // deleted: never listed
  image.set_entry({17, 15}, 3, "ODD", 0x03, none, 1234);
  image.set_entry({17, 15}, 4, "ALSO ODD", 0xFF, none, 65535);
  // A live entry whose list track byte is 0.
  image.set_entry({17, 15}, 6, "ZERO TRACK", 0x40, none, 0);
  // The next catalog sector, reached through the chain.
  image.set_entry({17, 14}, 0, "SECOND", 0x08, {18, 0}, 12);
  image.set_entry({17, 14}, 1, "TEXT", 0x10, none, 1);
  image.set_entry({17, 14}, 2, "X", 0x20, none, 100);
  image.set_entry({17, 14}, 3, "Y", 0x01, none, 999);
  // Bytes below 0x20 and bytes without bit 7 go out as their 7 bits.
  image.set_entry({17, 1}, 6, "CTRL", 0x00, none, 5);
  image.poke(17, 1, 11 + 6 * 35 + 3 + 4, {0x87, 0x41});
  // Free count comes from the map alone.
  image.set_free(20, 3, false);
  save(image);

  const std::string expected =
      "\nDisk Volume 0, Free Blocks: 495\n\n" + line("  A 002 ", "HELLO") +
      line(" *B 007 ", "LOCKED BIN") + line("  ? 1234 ", "ODD") +
      line(" *? 65535 ", "ALSO ODD") + line("  Y 000 ", "ZERO TRACK") +
      line("  S 012 ", "SECOND") + line("  R 001 ", "TEXT") +
      line("  X 100 ", "X") + line("  I 999 ", "Y") +
      line("  T 005 ", "CTRL\aA") + "\n";
  expect_run(run({"dir", "disk.dsk"}), 0, expected, "");
}

TEST_F(CatalogTest, DamagedChainsEndTheWalk) {
  const std::string header = "\nDisk Volume 254, Free Blocks: 496\n\n";
  struct DamageCase {
    const char* what;
    std::vector<std::uint8_t> link;  // bytes 1-2 of catalog sector 17/15
    int status;
    std::string err;
    int listed;  // times the sector's one file is listed before the end
  };
  const std::vector<DamageCase> cases{
      // Read 559 times, listed each time, then the walk gives up.
      {"links to itself", {17, 15}, 2, "\n***Corrupted directory\n\n", 559},
      {"track out of range", {35, 0}, 1, "seek on .dsk out of range.\n", 1},
      {"sector out of range", {17, 16}, 1, "seek on .dsk out of range.\n", 1},
  };
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.what);
    TestImage image;
    image.add_entry("FIRST", 0x00, {0, 0}, 1);
    image.poke(17, 15, 1, c.link);
    save(image);
    std::string listing = header;
    for (int i = 0; i < c.listed; ++i)
      listing += line("  T 001 ", "FIRST");
    const RunResult r = run({"dir", "disk.dsk"});
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
    EXPECT_TRUE(r.out == listing) << r.out.substr(0, 200);
    // A name in the first sector is found before the loop matters.
    expect_run(run({"out", "disk.dsk", "FIRST"}), 0, "", "");
    expect_run(run({"out", "disk.dsk", "OTHER"}), c.status, "", c.err);
  }
}

// The walk reads at most 558 catalog sectors: a chain through every sector
// but 0/0 and the VTOC is still whole, one link back makes it a loop.
TEST_F(CatalogTest, WalkStopsAtItsLimit) {
  for (bool loop : {false, true}) {
    SCOPED_TRACE(loop ? "558 sectors, then back to the first" : "558 sectors");
    TestImage image;
    std::vector<TrackSector> chain;
    for (int t = 17; t < 35 + 17; ++t) {
      for (int s = 15; s >= 0; --s) {
        const TrackSector ts{static_cast<std::uint8_t>(t % 35),
                             static_cast<std::uint8_t>(s)};
        if (!is_none(ts) && !(ts.track == 17 && ts.sector == 0)) {
          chain.push_back(ts);
        }
      }
    }
    ASSERT_EQ(chain.size(), 558u);
    image.poke(17, 0, 1, {chain[0].track, chain[0].sector});
    for (std::size_t i = 0; i < chain.size(); ++i) {
      const TrackSector next = i + 1 < chain.size() ? chain[i + 1]
                               : loop               ? chain[0]
                                                    : TrackSector{0, 0};
      auto sector = image.sector(chain[i].track, chain[i].sector);
      std::fill(sector.begin(), sector.end(), std::uint8_t{0});
      sector[1] = next.track;
      sector[2] = next.sector;
    }
    save(image);
    const RunResult r = run({"dir", "disk.dsk"});
    EXPECT_EQ(r.status, loop ? 2 : 0);
    EXPECT_EQ(r.err, loop ? "\n***Corrupted directory\n\n" : "");
  }
}

// A listing that cannot be written is a failure, the same rule as out to
// standard output.
TEST_F(CatalogTest, ListingThatCannotBeWrittenEndsWithStatus28) {
  TestImage image;
  image.add_file("HELLO", 0x00, dos_text("HI\n"));
  save(image);
  RunOptions full_stdout;
  full_stdout.stdout_path = "/dev/full";
  expect_run(run({"dir", "disk.dsk"}, full_stdout), 28, "",
             "stdout: No space left on device\n");
  EXPECT_EQ(file("disk.dsk"), image.bytes);
}

}  // namespace
}  // namespace dfy::test
