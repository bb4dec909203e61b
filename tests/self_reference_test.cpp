// A run never writes what it prints over its own image, and never copies
// its image into itself: standard output that is the image, for every
// command that prints, and a source of in that is the image are refused
// with status 31 before anything is written, by any name of the image
// and in every format.
#include <filesystem>
#include <string>
#include <vector>

#include "support/dfy_test.h"

namespace dfy::test {
namespace {

class SelfReferenceTest : public DfyTest {
 protected:
  SelfReferenceTest() {
    image.add_file("TEXT", 0x00, dos_text("HELLO\n"));
    image.add_file("CODE", 0x04, binary_content(0x300, {0xA9, 0x00, 0x60}));
    image.add_file("PIC", 0x04, binary_content(0x2000, Bytes(8184, 0x55)));
    put("new.txt", bytes_of("NEW\n"));
  }

  // Saves the image as `name` in `format`, with a symbolic link to it
  // named `link`.
  void save_with_link(const std::string& name, const std::string& link,
                      const FormatRow* format) {
    save(image, name, format);
    std::filesystem::remove(path(link));
    std::filesystem::create_symlink(name, path(link));
  }

  RunOptions stdout_onto(const std::string& name) {
    RunOptions onto;
    onto.stdout_in_place = true;
    onto.stdout_path = path(name).string();
    return onto;
  }

  TestImage image;
};

const std::string onto_image = "Destination is the disk image.\n";

TEST_F(SelfReferenceTest, StandardOutputOntoTheImageIsRefusedByEveryPrinter) {
  for (const FormatRow* format : all_image_formats) {
    SCOPED_TRACE(format_name(format));
    const std::string name = std::string("disk") + format_extension(format);
    const std::string link = std::string("link") + format_extension(format);
    save_with_link(name, link, format);
    const Bytes before = file(name);
    const std::vector<std::vector<std::string>> commands{
        {"dir", name},
        {"dir", "-j", name},
        {"dir", "-l", name},
        {"check", name},
        {"vol", name},
        {"out", name, "TEXT"},
        {"out", "-x", name, "CODE"},
        {"out", "-d", name, "CODE"},
        {"out", "-l", "8", name, "TEXT"},
        {"out", "-p", name, "PIC"},
        {"sector", name, "17", "0"},
    };
    for (const std::string& stdout_name : {name, link}) {
      for (const std::vector<std::string>& args : commands) {
        expect_run(run(args, stdout_onto(stdout_name)), 31, "", onto_image);
        EXPECT_EQ(file(name), before);
      }
    }
    // Standard output onto another file takes the output as before.
    const RunResult listed = run({"dir", name});
    ASSERT_EQ(listed.status, 0);
    put("listing.txt", {});
    expect_run(run({"dir", name}, stdout_onto("listing.txt")), 0, "", "");
    EXPECT_EQ(file("listing.txt"), bytes_of(listed.out));
  }
}

TEST_F(SelfReferenceTest, AnyImageOfSeveralThatStandardOutputIsStopsTheRun) {
  // Not even the images before it are listed: their output would go over
  // it.
  save(image, "one.dsk");
  save(image, "two.woz", &woz2_row);
  const Bytes one = file("one.dsk");
  const Bytes two = file("two.woz");
  for (const char* words : {"dir", "dir -j", "dir -l", "check"}) {
    SCOPED_TRACE(words);
    std::vector<std::string> args{"dir"};
    if (std::string(words) == "check") args = {"check"};
    if (std::string(words).size() > 5)
      args.push_back(std::string(words).substr(4));
    args.insert(args.end(), {"one.dsk", "missing.dsk", "two.woz"});
    for (const char* stdout_name : {"one.dsk", "two.woz"}) {
      expect_run(run(args, stdout_onto(stdout_name)), 31, "", onto_image);
      EXPECT_EQ(file("one.dsk"), one);
      EXPECT_EQ(file("two.woz"), two);
    }
  }
}

TEST_F(SelfReferenceTest, InFromItsOwnImageIsRefused) {
  const std::string onto_source = "Source is the disk image.\n";
  for (const FormatRow* format : all_image_formats) {
    SCOPED_TRACE(format_name(format));
    const std::string name = std::string("disk") + format_extension(format);
    const std::string link = std::string("link") + format_extension(format);
    save_with_link(name, link, format);
    const Bytes before = file(name);
    for (const std::string& source : {name, link}) {
      for (const std::vector<std::string>& args :
           std::vector<std::vector<std::string>>{
               {"in", "-r", "t", name, "SELF", source},
               {"in", "-r", "b", name, "SELF", source},
               {"in", "b", name, "SELF", source},
               {"in", "t", name, "SELF", source},
               {"in", "a", name, "SELF", source},
               {"in", "-f", "-r", "t", name, "TEXT", source},
               {"in", "-r", "t", name, "SELF", "-"},
               {"in", "t", name, "SELF"},
           }) {
        RunOptions options;
        options.stdin_path = path(source).string();
        expect_run(run(args, options), 31, "", onto_source);
        EXPECT_EQ(file(name), before);
      }
    }
    // A hard link is the image too; a copy of its first bytes is a source
    // like any other.
    std::filesystem::remove(path("hard"));
    std::filesystem::create_hard_link(path(name), path("hard"));
    expect_run(run({"in", "-r", "t", name, "SELF", "hard"}), 31, "",
               onto_source);
    EXPECT_EQ(file(name), before);
    put("copy", Bytes(before.begin(), before.begin() + 4096));
    expect_run(run({"in", "-r", "t", name, "COPY", "copy"}), 0, "", "");
    EXPECT_NE(run({"dir", name}).out.find(" COPY "), std::string::npos);
  }
}

}  // namespace
}  // namespace dfy::test
