// gzip images: read whatever their name, refused when damaged or larger
// than any image, written back whole by a replacement of the file (its
// permission bits kept, a symbolic link followed, hard links refused),
// and made by dfy-mkdisk and pack for a name ending in .gz.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/dfy_test.h"
#include "support/packed_files.h"

namespace dfy::test {
namespace {

TestImage sample_disk() {
  TestImage image;
  image.add_file("HELLO", 0x00, dos_text("HELLO THERE\n"));
  image.add_file("CODE", 0x04, binary_content(0x300, Bytes(40, 0xEA)));
  return image;
}

ino_t inode_of(const std::filesystem::path& p) {
  struct stat status {};
  EXPECT_EQ(stat(p.c_str(), &status), 0);
  return status.st_ino;
}

class GzipImageTest : public DfyTest {
 protected:
  // Every file name in the test's folder.
  std::vector<std::string> names() const {
    std::vector<std::string> all;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      all.push_back(entry.path().filename().string());
    }
    std::sort(all.begin(), all.end());
    return all;
  }
};

// A gzip stream is read as the file it holds, whatever the outer name;
// the format comes from the name without .gz and from the content.
TEST_F(GzipImageTest, ReadAsTheFileInside) {
  const TestImage image = sample_disk();
  save(image, "plain.dsk");
  const std::string listing = run({"dir", "plain.dsk"}).out;
  struct Case {
    std::string name;
    const FormatRow* format;
    std::string format_word;
  };
  const std::vector<Case> cases{
      {"a.dsk.gz", &dos_order_row, "dsk"},
      {"b.DSK.GZ", &dos_order_row, "dsk"},
      {"c.po.gz", &prodos_order_row, "po"},
      {"d.nib.gz", &nib_row, "nib"},
      {"e.woz.gz", &woz2_row, "woz"},
      {"f.2mg.gz", &two_img_dos_row, "2mg"},
      {"no-suffix.dsk", &dos_order_row, "dsk"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    image.save(path("scratch"), c.format);
    put(c.name, gzip(file("scratch")));
    const Bytes before = file(c.name);
    expect_run(run({"dir", c.name}), 0, listing, "");
    const RunResult json = run({"dir", "-j", c.name});
    EXPECT_NE(json.out.find("\"format\":\"" + c.format_word +
                            "\",\"compression\":\"gzip\"}"),
              std::string::npos)
        << json.out;
    expect_run(run({"out", c.name, "HELLO"}), 0, "HELLO THERE\n", "");
    EXPECT_EQ(run({"check", c.name}).status, 0);
    EXPECT_EQ(file(c.name), before);
  }
  // Two gzip streams one after the other read as their data joined.
  const Bytes whole = image.bytes;
  const Bytes first(whole.begin(), whole.begin() + 70000);
  const Bytes second(whole.begin() + 70000, whole.end());
  Bytes joined = gzip(first);
  const Bytes tail = gzip(second);
  joined.insert(joined.end(), tail.begin(), tail.end());
  put("joined.dsk.gz", joined);
  expect_run(run({"dir", "joined.dsk.gz"}), 0, listing, "");
}

// A damaged stream, one cut short and one holding more than any image
// are refused with status 39 before anything is written, by every command.
TEST_F(GzipImageTest, DamagedStreamsAreRefused) {
  const Bytes good = gzip(sample_disk().bytes);
  struct Case {
    std::string what;
    Bytes stream;
    std::string reason;
  };
  Bytes bad_crc = good;
  bad_crc[bad_crc.size() - 6] ^= 0x40;
  Bytes bad_length = good;
  bad_length[bad_length.size() - 2] ^= 0x01;
  Bytes bad_method = good;
  bad_method[2] = 7;
  Bytes trailing = good;
  trailing.push_back('x');
  const Bytes bomb = gzip(Bytes((std::size_t{8} << 20) + 1, 0));
  const std::vector<Case> cases{
      {"cut short", Bytes(good.begin(), good.begin() + good.size() / 2),
       "cut short"},
      {"header only", Bytes(good.begin(), good.begin() + 10), "cut short"},
      {"signature only", Bytes(good.begin(), good.begin() + 2), "cut short"},
      {"bad CRC", bad_crc, "incorrect data check"},
      {"bad length", bad_length, "incorrect length check"},
      {"bad method", bad_method, "unknown compression method"},
      {"data after the end", trailing, "data after the end of the gzip stream"},
      {"8 MiB and a byte", bomb, "more than 8 MiB of data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    put("disk.dsk.gz", c.stream);
    const std::string message = "Damaged gzip file: " + c.reason + ".\n";
    expect_run(run({"dir", "disk.dsk.gz"}), 39, "", message);
    expect_run(run({"del", "disk.dsk.gz", "HELLO"}), 39, "", message);
    expect_run(run({"in", "t", "disk.dsk.gz", "NEW"}, with_stdin("X\n")), 39,
               "", message);
    EXPECT_EQ(file("disk.dsk.gz"), c.stream);
  }
  // Exactly 8 MiB is read (and is no DOS disk).
  put("big.dsk.gz", gzip(Bytes(std::size_t{8} << 20, 0)));
  expect_run(
      run({"dir", "big.dsk.gz"}), 27, "",
      "big.dsk.gz: no DOS 3.3, DOS 3.2, ProDOS or Pascal volume found.\n");
}

// A run that writes replaces the file with a new one holding the changed
// image, with the same permission bits; a run that changes nothing, or
// fails, leaves the very file it found.
TEST_F(GzipImageTest, WritesReplaceTheFileOnlyWhenSomethingChanged) {
  const TestImage image = sample_disk();
  put("disk.dsk.gz", gzip(image.bytes));
  save(image, "disk.dsk");
  ASSERT_EQ(chmod(path("disk.dsk.gz").c_str(), 0640), 0);
  const Bytes before = file("disk.dsk.gz");
  const ino_t inode = inode_of(path("disk.dsk.gz"));

  for (const std::vector<std::string>& failing :
       std::vector<std::vector<std::string>>{{"del", "IMG", "MISSING"},
                                             {"ren", "IMG", "HELLO", "CODE"},
                                             {"vol", "IMG", "300"},
                                             {"lock", "IMG", "NONE"},
                                             {"dir", "IMG"},
                                             {"vol", "IMG"}}) {
    std::vector<std::string> args = failing;
    for (std::string& a : args) {
      if (a == "IMG") a = "disk.dsk.gz";
    }
    SCOPED_TRACE(command_line(args));
    run(args);
    EXPECT_EQ(file("disk.dsk.gz"), before);
    EXPECT_EQ(inode_of(path("disk.dsk.gz")), inode);
  }

  expect_run(run({"lock", "disk.dsk.gz", "HELLO"}), 0, "", "");
  expect_run(run({"lock", "disk.dsk", "HELLO"}), 0, "", "");
  EXPECT_EQ(gunzip(file("disk.dsk.gz")), file("disk.dsk"));
  EXPECT_NE(inode_of(path("disk.dsk.gz")), inode);
  struct stat status {};
  ASSERT_EQ(stat(path("disk.dsk.gz").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  EXPECT_EQ(names(), (std::vector<std::string>{"disk.dsk", "disk.dsk.gz"}));
}

// A short image grows as its file would: a sector written past the end
// leaves zeros before it, not the 0xFF a short image reads as.
TEST_F(GzipImageTest, ShortImageGrowsAsItsFileWould) {
  const TestImage image = sample_disk();
  const Bytes short_disk(image.bytes.begin(),
                         image.bytes.begin() + sector_offset(18, 0));
  put("short.dsk", short_disk);
  put("short.dsk.gz", gzip(short_disk));
  for (const std::string name : {"short.dsk", "short.dsk.gz"}) {
    expect_run(run({"in", "t", name, "NEW"}, with_stdin(std::string(600, 'A'))),
               0, "", "");
  }
  EXPECT_EQ(gunzip(file("short.dsk.gz")), file("short.dsk"));
  EXPECT_GT(file("short.dsk").size(), short_disk.size());
}

// Through a symbolic link the file it names is replaced and the link
// stays; a file with other hard links is refused, since replacing it
// would part it from them.
TEST_F(GzipImageTest, LinksAreFollowedOrRefused) {
  const TestImage image = sample_disk();
  std::filesystem::create_directory(path("real"));
  put("real/disk.dsk.gz", gzip(image.bytes));
  std::filesystem::create_symlink("real/disk.dsk.gz", path("link.dsk.gz"));
  expect_run(run({"del", "link.dsk.gz", "CODE"}), 0, "", "");
  EXPECT_TRUE(std::filesystem::is_symlink(path("link.dsk.gz")));
  EXPECT_EQ(std::filesystem::read_symlink(path("link.dsk.gz")),
            "real/disk.dsk.gz");
  save(image, "plain.dsk");
  expect_run(run({"del", "plain.dsk", "CODE"}), 0, "", "");
  EXPECT_EQ(gunzip(file("real/disk.dsk.gz")), file("plain.dsk"));

  const Bytes linked = gzip(image.bytes);
  put("one.dsk.gz", linked);
  std::filesystem::create_hard_link(path("one.dsk.gz"), path("two.dsk.gz"));
  const std::string refusal =
      "one.dsk.gz: a gzip image with other hard links cannot be replaced in "
      "place.\n";
  expect_run(run({"del", "one.dsk.gz", "CODE"}), 47, "", refusal);
  expect_run(run({"in", "t", "one.dsk.gz", "NEW"}, with_stdin("X\n")), 47, "",
             refusal);
  EXPECT_EQ(file("one.dsk.gz"), linked);
  EXPECT_EQ(std::filesystem::hard_link_count(path("two.dsk.gz")), 2u);
  // Reading needs no replacement.
  EXPECT_EQ(run({"dir", "two.dsk.gz"}).status, 0);
  // The image itself is no destination for out.
  expect_run(run({"out", "one.dsk.gz", "HELLO", "two.dsk.gz"}), 31, "",
             "Destination is the disk image.\n");
  EXPECT_EQ(file("one.dsk.gz"), linked);
}

// dfy-mkdisk and pack make a gzip stream of the image for a name ending
// in .gz, its format read from the name without it.
TEST_F(GzipImageTest, NewImagesOfNamesEndingInGz) {
  for (const std::string name :
       {"blank.dsk", "blank.po", "blank.nib", "blank.woz", "blank.2mg"}) {
    SCOPED_TRACE(name);
    expect_run(run_mkdisk({name}), 0, "", "");
    expect_run(run_mkdisk({name + ".gz"}), 0, "", "");
    EXPECT_EQ(gunzip(file(name + ".gz")), file(name));
  }
  expect_run(run_mkdisk({"--format", "po", "wrong.dsk.gz"}), 2, "",
             "dfy-mkdisk: a ProDOS-order image needs a name ending in .po: "
             "wrong.dsk.gz\n");

  save(sample_disk(), "disk.dsk");
  expect_run(run({"unpack", "disk.dsk", "folder"}), 0, "", "");
  expect_run(run({"pack", "folder", "packed.dsk"}), 0, "", "");
  expect_run(run({"pack", "folder", "packed.dsk.gz"}), 0, "", "");
  EXPECT_EQ(gunzip(file("packed.dsk.gz")), file("packed.dsk"));
  expect_run(run({"pack", "folder", "packed.woz.gz"}), 0, "", "");
  expect_run(run({"pack", "folder", "packed.woz"}), 0, "", "");
  EXPECT_EQ(gunzip(file("packed.woz.gz")), file("packed.woz"));
}

}  // namespace
}  // namespace dfy::test
