// The free-sector map: counting, the allocator's scan order, releases.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/run_context.h"
#include "dos33/vtoc.h"

namespace dfy {
namespace {

// Checks the free-sector map by setting bits in the global run context, calling the counting,
// claiming and releasing functions, and reading back the map, the last track and the direction.
// SetUp replaces the whole context, so no test inherits another's map or scan position. A test
// sets the map and start position before it claims, because each claim clears a bit and can move
// both scan fields. Tests that try several starting points reset the context again inside their
// loops.
class VtocTest : public ::testing::Test {
 protected:
  void SetUp() override { run_context = RunContext{}; }

  Vtoc& vtoc() { return run_context.vtoc; }
  void set_map(std::uint8_t value) {
    // Each track has four map bytes, and only the first two are set here: sectors 15 to 8, then 7
    // to 0. With 0xFF that gives 35 * 16 = 560 free sectors.
    for (std::size_t t = 0; t < track_count; ++t) {
      vtoc().free_map[4 * t] = value;
      vtoc().free_map[4 * t + 1] = value;
    }
  }
  void start(std::uint8_t last_track, std::uint8_t direction) {
    vtoc().last_track = last_track;
    vtoc().direction = direction;
  }
  TrackSector claim() {
    // 99 is no valid track or sector, so a claim that left either one unset would fail the
    // comparison.
    std::uint16_t t = 99;
    std::uint16_t s = 99;
    allocate_sector(t, s);
    return {static_cast<std::uint8_t>(t), static_cast<std::uint8_t>(s)};
  }
};

void expect_at(TrackSector got, int track, int sector) {
  EXPECT_EQ(got.track, track);
  EXPECT_EQ(got.sector, sector);
}

TEST_F(VtocTest, CountsSetBitsOfTheFirstTwoEntryBytes) {
  set_map(0xFF);
  EXPECT_EQ(count_free_sectors(), 560);
  set_map(0x00);
  vtoc().free_map[4 * 3] = 0x80;      // sector 15
  vtoc().free_map[4 * 3 + 1] = 0x01;  // sector 0
  vtoc().free_map[4 * 3 + 2] = 0xFF;  // unused entry bytes
  vtoc().free_map[4 * 34 + 3] = 0xFF;
  EXPECT_EQ(count_free_sectors(), 2);
  EXPECT_TRUE(sector_is_free(vtoc(), 3, 15));
  EXPECT_TRUE(sector_is_free(vtoc(), 3, 0));
  // Sector 8 is the low bit of the first byte, which 0x80 leaves clear; a reversed bit order would
  // show here.
  EXPECT_FALSE(sector_is_free(vtoc(), 3, 8));
}

TEST_F(VtocTest, ClaimsHighestFreeSectorThenMovesOn) {
  start(18, 1);
  set_sector_free(vtoc(), 18, 9, true);
  set_sector_free(vtoc(), 18, 3, true);
  set_sector_free(vtoc(), 19, 15, true);
  expect_at(claim(), 18, 9);
  expect_at(claim(), 18, 3);
  expect_at(claim(), 19, 15);
  EXPECT_EQ(vtoc().last_track, 19);
  EXPECT_EQ(vtoc().direction, 0x01);
  EXPECT_EQ(run_context.sectors_allocated, 3);
  EXPECT_EQ(count_free_sectors(), 0);
}

TEST_F(VtocTest, ScanTurnsAtTheEndsOfTheDisk) {
  struct TurnCase {
    std::uint8_t last_track;
    std::uint8_t direction;
    int free_track;
    int expect_track;
    std::uint8_t expect_direction;
  };
  const std::vector<TurnCase> cases{
      {34, 1, 17, 17, 0xFF},  // past 34 the scan goes on at 17, down
      {34, 1, 3, 3, 0xFF},
      {0, 0xFF, 18, 18, 0x01},  // below 0 it goes on at 18, up
      {5, 0, 4, 4, 0xFF},       // any direction but 1 is down
      {5, 2, 4, 4, 0xFF},
      {200, 1, 25, 25, 0x01},  // last track taken modulo 35
      {35, 1, 0, 0, 0x01},     // 35 is track 0
      // Entered the "wrong" way, the scan goes on past its start track:
      // up from 17 with 17-34 full, down to a free sector on track 5.
      {17, 1, 5, 5, 0xFF},
      // Down from 30: 30..0, then up 18..30 and on to 34.
      {30, 0xFF, 33, 33, 0x01},
  };
  for (const TurnCase& c : cases) {
    SCOPED_TRACE("start " + std::to_string(c.last_track) + " dir " +
                 std::to_string(c.direction) + " free track " +
                 std::to_string(c.free_track));
    run_context = RunContext{};
    start(c.last_track, c.direction);
    set_sector_free(vtoc(), static_cast<std::uint16_t>(c.free_track), 7, true);
    expect_at(claim(), c.free_track, 7);
    EXPECT_EQ(vtoc().last_track, c.expect_track);
    EXPECT_EQ(vtoc().direction, c.expect_direction);
  }
}

TEST_F(VtocTest, ScanFollowsTheCycleOrder) {
  // Every sector free but one per track: claims walk 18..34, 17..0.
  set_map(0x00);
  for (std::uint16_t t = 0; t < track_count; ++t) {
    set_sector_free(vtoc(), t, 2, true);
  }
  // The start track is tried first, so the order begins with 17. Its one sector is then gone, so
  // when the scan turns back to 17 after 34, the next claim lands on 16.
  start(17, 1);
  std::vector<int> order;
  for (int i = 0; i < 35; ++i)
    order.push_back(claim().track);
  std::vector<int> expected;
  for (int t = 17; t <= 34; ++t)
    expected.push_back(t);
  for (int t = 16; t >= 0; --t)
    expected.push_back(t);
  EXPECT_EQ(order, expected);
}

TEST_F(VtocTest, FullDiskEndsTheRun) {
  for (std::uint8_t last : {0, 17, 18, 30, 34}) {
    for (std::uint8_t dir : {0x01, 0xFF}) {
      run_context = RunContext{};
      start(last, dir);
      // The claim runs in a child process, so its exit doesn't end the test program.
      EXPECT_EXIT(claim(), ::testing::ExitedWithCode(3), "^Disk Full.\n$");
    }
  }
}

TEST_F(VtocTest, ReleasesChangeOnlyTheNamedBit) {
  set_map(0x00);
  const Vtoc before = vtoc();
  // Track 35 is out of range and must be ignored, not wrapped to track 0 as the allocator does
  // with its last track.
  free_sector(35, 0);
  free_sector(0, 16);
  free_sector(255, 255);
  EXPECT_EQ(std::memcmp(&before, &vtoc(), sizeof(Vtoc)), 0);
  free_sector(5, 12);
  free_sector(5, 12);
  free_sector(5, 1);
  // Sector 12 is bit 12 - 8 = 4 of the first byte, 0x10; releasing it twice still counts once.
  EXPECT_EQ(vtoc().free_map[4 * 5], 0x10);
  EXPECT_EQ(vtoc().free_map[4 * 5 + 1], 0x02);
  EXPECT_EQ(count_free_sectors(), 2);
  EXPECT_EQ(vtoc().last_track, before.last_track);
}

}  // namespace
}  // namespace dfy
