// The sector order of a plain 143,360-byte image comes from the disk's own
// structure, not from its name alone: a disk in either order, under a
// .dsk, .do or .po name, reads and is written as the rightly named disk.
#include <string>
#include <vector>

#include "support/dfy_test.h"

namespace dfy::test {
namespace {

// A disk whose catalog fills two sectors: text, binary, Applesoft and raw
// files, one of them over several sectors.
TestImage files_disk() {
  TestImage image;
  std::string text;
  for (int i = 0; i < 30; ++i)
    text += "LINE " + std::to_string(i) + " OF A LONGER TEXT FILE\n";
  image.add_file("README", 0x00, dos_text(text));
  Bytes code;
  for (int i = 0; i < 700; ++i)
    code.push_back(static_cast<std::uint8_t>(i * 5));
  image.add_file("CODE", 0x04, binary_content(0x0300, code));
  image.add_file("PROG", 0x02,
                 {0x0B, 0x00, 0x09, 0x08, 0x0A, 0x00, 0xBA, '"', 'H', '"', 0x00,
                  0x00, 0x00});
  image.add_file("SHAPES", 0x08, Bytes(600, 0x5A));
  for (int i = 0; i < 5; ++i)
    image.add_file("NOTE" + std::to_string(i), 0x00,
                   dos_text("NOTE " + std::to_string(i) + "\n"));
  return image;
}

struct Copy {
  const FormatRow* order;  // the order of the bytes in the file
  std::string name;
};

const std::vector<Copy>& copies() {
  static const std::vector<Copy> all{
      {&dos_order_row, "a.dsk"},   {&dos_order_row, "a.do"},
      {&dos_order_row, "a.po"},    {&prodos_order_row, "a.dsk"},
      {&prodos_order_row, "a.do"}, {&prodos_order_row, "a.po"},
      {&dos_order_row, "A.PO"},    {&prodos_order_row, "A.DSK"},
  };
  return all;
}

std::string format_word(const FormatRow* order) {
  return order == &dos_order_row ? "dsk" : "po";
}

using SectorOrderTest = DfyTest;

TEST_F(SectorOrderTest, EitherOrderUnderAnyNameReadsAsTheRightlyNamedDisk) {
  const TestImage image = files_disk();
  const std::vector<std::string> files{"README", "CODE",  "PROG",
                                       "SHAPES", "NOTE0", "NOTE4"};
  put("new.txt", bytes_of("ADDED\nLATER\n"));
  for (const Copy& c : copies()) {
    SCOPED_TRACE(c.name + " holding " + format_word(c.order) + " order");
    // The rightly named disk: the same bytes under the name of their order.
    const std::string right =
        c.order == &dos_order_row ? "right.dsk" : "right.po";
    save(image, right, c.order);
    save(image, c.name, c.order);
    expect_run(run({"dir", c.name}), 0, run({"dir", right}).out, "");
    for (const std::string& name : files) {
      const RunResult want = run({"out", "-r", right, name, "want.raw"});
      expect_run(run({"out", "-r", c.name, name, "got.raw"}), want.status,
                 want.out, want.err);
      EXPECT_EQ(file("got.raw"), file("want.raw")) << name;
      const RunResult converted = run({"out", right, name, "want.out"});
      if (converted.status == 0) {
        expect_run(run({"out", c.name, name, "got.out"}), 0, "", "");
        EXPECT_EQ(file("got.out"), file("want.out")) << name;
      }
    }
    expect_run(run({"check", c.name}), 0, "No problems found.\n", "");
    // dir -j tells the order it read, whatever the name.
    const std::string listed = run({"dir", "-j", c.name}).out;
    EXPECT_NE(listed.find("\"format\":\"" + format_word(c.order) + "\""),
              std::string::npos)
        << listed;
    // A write goes to the sectors of that order: the file is then the
    // rightly named disk after the same command, byte for byte.
    expect_run(run({"in", "t", c.name, "ADDED", "new.txt"}), 0, "", "");
    expect_run(run({"in", "t", right, "ADDED", "new.txt"}), 0, "", "");
    EXPECT_EQ(file(c.name), file(right));
    expect_run(run({"out", c.name, "ADDED"}), 0, "ADDED\nLATER\n", "");
    expect_run(run({"check", c.name}), 0, "No problems found.\n", "");
  }
}

TEST_F(SectorOrderTest, ABlankDiskOfEitherOrderTakesFilesUnderAnyName) {
  // A blank disk's catalog chain is 15 sectors in its own order and 2 in
  // the other, so it is read and written in its own order whatever its
  // name: each file written to it comes back, and the file is the rightly
  // named disk after the same commands, byte for byte.
  put("first.txt", bytes_of("FIRST\nFILE\n"));
  std::string long_text;
  for (int i = 0; i < 40; ++i)
    long_text += "LINE " + std::to_string(i) + " OF A TEXT OVER SECTORS\n";
  put("long.txt", bytes_of(long_text));
  put("hello.bas", bytes_of("10 PRINT \"HELLO\"\n20 END\n"));
  Bytes code;
  for (int i = 0; i < 600; ++i)
    code.push_back(static_cast<std::uint8_t>(i * 7));
  put("code.bin", code);
  struct Step {
    std::vector<std::string> in;  // with the image left out
    std::string name;
    std::vector<std::string> out;  // after the image and name
    std::string want;              // what out gives, or the file it makes
  };
  const std::vector<Step> steps{
      {{"in", "t"}, "FIRST", {}, "FIRST\nFILE\n"},
      {{"in", "t"}, "LONG", {}, long_text},
      {{"in", "a"}, "HELLO", {}, "\n 10  PRINT \"HELLO\"\n 20  END \n\n"},
      {{"in", "b.300"}, "CODE", {"code.out"}, ""},
  };
  const std::vector<std::string> sources{"first.txt", "long.txt", "hello.bas",
                                         "code.bin"};
  for (const Copy& c : copies()) {
    SCOPED_TRACE(c.name + " holding " + format_word(c.order) + " order");
    const std::string right =
        c.order == &dos_order_row ? "right.dsk" : "right.po";
    save(TestImage(), right, c.order);
    save(TestImage(), c.name, c.order);
    const std::string listed = run({"dir", "-j", c.name}).out;
    EXPECT_NE(listed.find("\"format\":\"" + format_word(c.order) + "\""),
              std::string::npos)
        << listed;
    expect_run(run({"check", c.name}), 0, "No problems found.\n", "");
    for (std::size_t i = 0; i < steps.size(); ++i) {
      const Step& step = steps[i];
      for (const std::string& image : {c.name, right}) {
        std::vector<std::string> args = step.in;
        args.insert(args.end(), {image, step.name, sources[i]});
        expect_run(run(args), 0, "", "");
      }
      EXPECT_EQ(file(c.name), file(right)) << step.name;
      std::vector<std::string> out{"out", c.name, step.name};
      out.insert(out.end(), step.out.begin(), step.out.end());
      expect_run(run(out), 0, step.want, "");
      if (!step.out.empty()) {
        EXPECT_EQ(file(step.out[0]), code);
      }
      // Every file written before it still comes back.
      for (std::size_t k = 0; k < i; ++k) {
        if (!steps[k].out.empty()) continue;
        expect_run(run({"out", c.name, steps[k].name}), 0, steps[k].want, "");
      }
      expect_run(run({"check", c.name}), 0, "No problems found.\n", "");
    }
    expect_run(run({"dir", c.name}), 0, run({"dir", right}).out, "");
  }
}

TEST_F(SectorOrderTest, ABlankProdosDiskCopiedToADskNameKeepsItsFile) {
  // A Makefile's copy of a blank .po under a .dsk name.
  expect_run(run_mkdisk({"--format", "po", "blank.po"}), 0, "", "");
  put("build.dsk", file("blank.po"));
  put("h.txt", bytes_of("HELLO WORLD\n"));
  expect_run(run({"in", "t", "build.dsk", "HELLO", "h.txt"}), 0, "", "");
  expect_run(run({"out", "build.dsk", "HELLO"}), 0, "HELLO WORLD\n", "");
  expect_run(run({"check", "build.dsk"}), 0, "No problems found.\n", "");
  // The file went where a ProDOS-order disk keeps it.
  expect_run(run({"in", "t", "blank.po", "HELLO", "h.txt"}), 0, "", "");
  EXPECT_EQ(file("build.dsk"), file("blank.po"));
}

TEST_F(SectorOrderTest, ADamagedDosDiskKeepsDosOrder) {
  // Damaged in DOS order: a list that loops, a pair outside the disk and
  // a broken catalog link. Read in ProDOS order the disk is no sounder, so
  // it is read, checked and reported in DOS order as before.
  struct Damage {
    const char* what;
    void (*apply)(TestImage&, const PlacedFile&);
  };
  const Damage damages[] = {
      {"list loops",
       [](TestImage& i, const PlacedFile& f) {
         i.poke(f.lists[0].track, f.lists[0].sector, 1,
                {f.lists[0].track, f.lists[0].sector});
       }},
      {"pair outside the disk",
       [](TestImage& i, const PlacedFile& f) {
         i.poke(f.lists[0].track, f.lists[0].sector, 12, {40, 3});
       }},
      {"catalog link outside the disk",
       [](TestImage& i, const PlacedFile&) {
         i.poke(17, 14, 1, {17, 40});
       }},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    TestImage image = files_disk();
    const PlacedFile extra =
        image.add_file("EXTRA", 0x00, dos_text("EXTRA FILE\n"));
    d.apply(image, extra);
    save(image, "d.dsk");
    // What DOS order gives, under a name that no other order would take.
    save(image, "d.img");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"dir", "IMG"},
          std::vector<std::string>{"check", "IMG"},
          std::vector<std::string>{"dir", "-j", "IMG"}}) {
      std::vector<std::string> on_dsk = args;
      std::vector<std::string> on_img = args;
      on_dsk.back() = "d.dsk";
      on_img.back() = "d.img";
      const RunResult want = run(on_img);
      RunResult got = run(on_dsk);
      const std::size_t at = got.out.find("\"image\":\"d.dsk\"");
      if (at != std::string::npos)
        got.out.replace(at, 15, "\"image\":\"d.img\"");
      expect_run(got, want.status, want.out, want.err);
    }
    const RunResult listed = run({"dir", "-j", "d.dsk"});
    if (listed.status == 0) {
      EXPECT_NE(listed.out.find("\"format\":\"dsk\""), std::string::npos)
          << listed.out;
    }
  }
}

// check tells a sector image's length when it is not a disk's.
TEST_F(SectorOrderTest, CheckTellsTheLengthOfASectorImageOfAnotherSize) {
  const TestImage image = files_disk();
  image.save(path("whole.dsk"));
  for (const std::size_t size : {70000u, 143359u, 143361u, 200000u}) {
    SCOPED_TRACE(size);
    for (const char* name : {"d.dsk", "d.po"}) {
      Bytes bytes = image.bytes;
      bytes.resize(size, 0);
      put(name, bytes);
      const RunResult got = run({"check", name});
      const std::string first =
          "image: " + std::to_string(size) + " bytes, not 143360\n";
      EXPECT_EQ(got.out.substr(0, first.size()), first) << got.out;
      EXPECT_EQ(got.status, 37);
      EXPECT_EQ(got.err, "");
    }
  }
  // The long DOS-order image has nothing else to report.
  Bytes longer = image.bytes;
  longer.resize(150000, 0);
  put("long.dsk", longer);
  expect_run(run({"check", "long.dsk"}), 37,
             "image: 150000 bytes, not 143360\n1 problem found.\n", "");
  expect_run(run({"check", "whole.dsk"}), 0, "No problems found.\n", "");
  // Other formats have their own lengths and are not told.
  image.save(path("d.2mg"), &two_img_dos_row);
  expect_run(run({"check", "d.2mg"}), 0, "No problems found.\n", "");
}

}  // namespace
}  // namespace dfy::test
