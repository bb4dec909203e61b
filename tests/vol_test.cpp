// vol: prints the VTOC's volume number, or writes a new one into that one
// byte and nothing else.
#include <unistd.h>

#include <string>
#include <vector>

#include "support/dfy_test.h"

namespace dfy::test {
namespace {

using VolTest = DfyTest;

// Track 17 sector 0 is the VTOC, so this is 17 * 16 * 256 = 69632, plus 6 for the volume byte:
// 69638.
constexpr std::size_t volume_offset = 17 * 16 * 256 + 6;

TEST_F(VolTest, ShowsAndWritesOnlyTheVolumeByte) {
  TestImage image(9);
  image.add_file("HELLO", 0x00, dos_text("HI\n"));
  save(image);
  expect_run(run({"vol", "disk.dsk"}), 0, "9\n", "");
  // Leading zeros are read as decimal, so "007" gives 7. The 9 must stay last, because the dir
  // check after the loop expects volume 9.
  for (const auto& [arg, volume] : std::vector<std::pair<std::string, int>>{
           {"1", 1}, {"42", 42}, {"007", 7}, {"254", 254}, {"9", 9}}) {
    expect_run(run({"vol", "disk.dsk", arg}), 0, "", "");
    // Starting from the built image, not from the file as last written, makes a stray change from
    // any earlier round fail here too.
    Bytes expected = image.bytes;
    expected[volume_offset] = static_cast<std::uint8_t>(volume);
    EXPECT_EQ(file("disk.dsk"), expected);
    expect_run(run({"vol", "disk.dsk"}), 0, std::to_string(volume) + "\n", "");
  }
  expect_run(
      run({"dir", "disk.dsk"}), 0,
      "\nDisk Volume 9, Free Blocks: " + std::to_string(image.free_count()) +
          "\n\n  T 002 HELLO                         \n\n",
      "");
}

TEST_F(VolTest, RefusesABadNumberAndAWrongCount) {
  TestImage image;
  save(image);
  // 0 and 255 sit just outside the range; the signed, padded, suffixed and hex forms must be
  // refused whole, not read in part.
  for (const char* text :
       {"0", "255", "1000", "", "abc", "-1", "+5", " 5", "12x", "0x10"}) {
    SCOPED_TRACE(text);
    expect_run(run({"vol", "disk.dsk", text}), 42, "",
               "Volume must be a number from 1 to 254.\n");
  }
  // The number is judged before the image is opened.
  expect_run(run({"vol", "missing.dsk", "0"}), 42, "",
             "Volume must be a number from 1 to 254.\n");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"vol"}, {"vol", "disk.dsk", "1", "2"}}) {
    expect_run(run(args), 35, "", "usage: dfy vol <dsk_image> [<n>]\n");
  }
  // Nothing rewrites disk.dsk after the save, so one comparison covers every refusal above.
  EXPECT_EQ(file("disk.dsk"), image.bytes);
  expect_run(run({"vol", "missing.dsk"}), 26, "",
             "missing.dsk: No such file or directory\n");
  // 143360 is 35 * 16 * 256, the full size of a disk, so the refusal comes from the content and
  // not the length.
  put("junk.dsk", Bytes(143360, 0));
  expect_run(run({"vol", "junk.dsk", "5"}), 27, "",
             "Not an Apple DOS 3.3 .dsk image.\n");
  EXPECT_EQ(file("junk.dsk"), Bytes(143360, 0));
}

// Showing the volume needs no write access; setting it does.
TEST_F(VolTest, ShowingReadsAReadOnlyImage) {
  save(TestImage(3));
  // The default option replaces the whole mode, which takes away the owner's write permission.
  std::filesystem::permissions(path("disk.dsk"),
                               std::filesystem::perms::owner_read);
  expect_run(run({"vol", "disk.dsk"}), 0, "3\n", "");
  if (geteuid() == 0) GTEST_SKIP() << "root may write any file";
  expect_run(run({"vol", "disk.dsk", "4"}), 26, "",
             "disk.dsk: Permission denied\n");
}

}  // namespace
}  // namespace dfy::test
