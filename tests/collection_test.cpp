// dir, dir -j and check over several images in one run: each image's
// share of the output is what a run on that image alone prints (with a
// "<name>:" line before it for dir and check), a failed image gives its
// message in its place and the run goes on, and the status is that of the
// first failed image.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "support/dfy_test.h"

namespace dfy::test {
namespace {

// A disk with a few files of several types; `volume` and `extra` make each
// disk of a run its own.
TestImage files_image(std::uint8_t volume, const std::string& extra) {
  TestImage image(volume);
  image.add_file("HELLO", 0x02, {0x25, 0x00, 0x01, 0x08});
  image.add_file("CODE", 0x84, binary_content(0x300, Bytes(300, 0x60)));
  image.add_file(extra, 0x00, dos_text("SOME TEXT\n"));
  return image;
}

// Flips a bit in the middle of the data field of (track, sector) of a
// nibble image, so that the sector fails its checksum.
void damage_sector(Bytes& file, const FormatRow* format, int track,
                   int sector) {
  const std::size_t field = data_field_position(file, format, track, sector);
  flip_bit(file, format, format == &nib_row ? field + 100 : field + 100 * 8 + 3,
           3);
}

// An image that a command cannot read, with what a run on it alone writes
// on standard error and the message of its dir -j error object.
struct Failure {
  const char* name;
  int status;
  std::string err;
  std::string json_message;
};

class CollectionTest : public DfyTest {
 protected:
  // Readable images of every kind of file, in the order a run takes them.
  const std::vector<std::string> good{"one.dsk", "two.po", "three.2mg",
                                      "four.nib", "five.woz"};

  CollectionTest() {
    save(files_image(1, "ONE"), "one.dsk", &dos_order_row);
    save(files_image(2, "TWO"), "two.po", &prodos_order_row);
    save(files_image(3, "THREE"), "three.2mg", &two_img_dos_row);
    save(files_image(4, "FOUR"), "four.nib", &nib_row);
    save(files_image(5, "FIVE"), "five.woz", &woz2_row);

    TestImage not_dos = files_image(6, "SIX");
    not_dos.poke(17, 0, 39, {121});  // the pairs per list
    save(not_dos, "notdos.dsk");
    TestImage catalog_loop = files_image(7, "SEVEN");
    catalog_loop.poke(17, 14, 1, {17, 15});
    save(catalog_loop, "loop.dsk");
    TestImage far_link = files_image(8, "EIGHT");
    far_link.poke(17, 15, 1, {35, 0});
    save(far_link, "far.dsk");
    // A 2IMG header that says its disk is not 143,360 bytes.
    save(files_image(9, "NINE"), "short.2mg", &two_img_dos_row);
    Bytes short_2mg = file("short.2mg");
    short_2mg[29] = 0x01;
    put("short.2mg", short_2mg);
    save(files_image(10, "TEN"), "badcat.nib", &nib_row);
    Bytes badcat = file("badcat.nib");
    damage_sector(badcat, &nib_row, 17, 15);
    put("badcat.nib", badcat);
    save(files_image(11, "ELEVEN"), "badvtoc.woz", &woz2_row);
    Bytes badvtoc = file("badvtoc.woz");
    damage_sector(badvtoc, &woz2_row, 17, 0);
    put("badvtoc.woz", badvtoc);
    mkdir(path("folder.dsk").c_str(), 0755);
    // A device reads as nothing, or without end: it holds no disk.
    std::filesystem::create_symlink("/dev/null", path("null.dsk"));
  }

  // The failures every command meets when it opens the image or reads the
  // VTOC.
  static std::vector<Failure> opening_failures() {
    const std::string not_dos = "Not an Apple DOS 3.3 .dsk image.";
    const std::string short_2mg =
        "2IMG image of 131328 data bytes: dfy reads disks of 143360 bytes.";
    return {
        {"missing.dsk", 26, "missing.dsk: No such file or directory\n",
         "missing.dsk: No such file or directory"},
        {"notdos.dsk", 27, not_dos + "\n", not_dos},
        {"short.2mg", 39, short_2mg + "\n", short_2mg},
        {"folder.dsk", 26, "folder.dsk: Is a directory.\n",
         "folder.dsk: Is a directory."},
        {"null.dsk", 26, "null.dsk: not a regular file.\n",
         "null.dsk: not a regular file."},
        {"badvtoc.woz", 38, "Unreadable sector: track 17, sector 0.\n",
         "Unreadable sector: track 17, sector 0."},
    };
  }

  // And those of dir and dir -j, which stop on a catalog they cannot
  // walk; check reports these disks as findings.
  static std::vector<Failure> listing_failures() {
    std::vector<Failure> failures = opening_failures();
    failures.push_back({"badcat.nib", 38,
                        "Unreadable sector: track 17, sector 15.\n",
                        "Unreadable sector: track 17, sector 15."});
    failures.push_back({"loop.dsk", 2, "\n***Corrupted directory\n\n",
                        "***Corrupted directory"});
    failures.push_back({"far.dsk", 1, "seek on .dsk out of range.\n",
                        "seek on .dsk out of range."});
    return failures;
  }

  // The images of a run with `middle` between the first two readable
  // images and the other three.
  std::vector<std::string> with_middle(const std::string& middle) const {
    std::vector<std::string> names{good[0], good[1], middle};
    names.insert(names.end(), good.begin() + 2, good.end());
    return names;
  }

  static std::vector<std::string> command(
      std::vector<std::string> words, const std::vector<std::string>& images) {
    words.insert(words.end(), images.begin(), images.end());
    return words;
  }
};

TEST_F(CollectionTest,
       DirJsonPrintsOneLinePerImageAndAnErrorObjectForAFailure) {
  for (const Failure& failure : listing_failures()) {
    SCOPED_TRACE(failure.name);
    const RunResult alone = run({"dir", "-j", failure.name});
    expect_run(alone, failure.status, "", failure.err);
    std::string expected;
    for (const std::string& name : with_middle(failure.name)) {
      if (name == failure.name) {
        expected += std::string(R"({"image":")") + failure.name +
                    R"(","error":{"status":)" + std::to_string(failure.status) +
                    R"(,"message":")" + failure.json_message + "\"}}\n";
        continue;
      }
      const RunResult one = run({"dir", "-j", name});
      ASSERT_EQ(one.status, 0) << one.err;
      expected += one.out;
    }
    expect_run(run(command({"dir", "-j"}, with_middle(failure.name))),
               failure.status, expected, "");
  }
}

TEST_F(CollectionTest, DirPrintsANameLineBeforeEachListing) {
  for (const Failure& failure : listing_failures()) {
    SCOPED_TRACE(failure.name);
    std::string out;
    std::string err;
    for (const std::string& name : with_middle(failure.name)) {
      const RunResult one = run({"dir", name});
      // The image alone: no name line, the message on standard error.
      if (name == failure.name) {
        EXPECT_EQ(one.status, failure.status);
        EXPECT_EQ(one.err, failure.err);
      } else {
        ASSERT_EQ(one.status, 0) << one.err;
      }
      out += name + ":\n" + one.out;
      err += one.err;
    }
    expect_run(run(command({"dir"}, with_middle(failure.name))), failure.status,
               out, err);
  }
}

TEST_F(CollectionTest, CheckReportsEachImageThenCountsThoseWithProblems) {
  for (const Failure& failure : opening_failures()) {
    SCOPED_TRACE(failure.name);
    std::string out;
    for (const std::string& name : with_middle(failure.name)) {
      const RunResult one = run({"check", name});
      if (name == failure.name) {
        expect_run(one, failure.status, "", failure.err);
      } else {
        expect_run(one, 0, "No problems found.\n", "");
      }
      out += name + ":\n" + one.out;
    }
    expect_run(run(command({"check"}, with_middle(failure.name))),
               failure.status, out + "1 of 6 images have problems.\n",
               failure.err);
  }
}

// check: findings alone give 37; an image that cannot be read decides the
// status even after one with findings; both count as images with
// problems.
TEST_F(CollectionTest, CheckStatusAndClosingLine) {
  const std::string loop = run({"check", "loop.dsk"}).out;
  const std::string badcat = run({"check", "badcat.nib"}).out;
  ASSERT_NE(loop.find("catalog: chain does not end\n"), std::string::npos);
  ASSERT_NE(badcat.find("track 17 sector 15: cannot be read\n"),
            std::string::npos);
  const std::string clean = "No problems found.\n";
  struct Case {
    std::vector<std::string> images;
    int status;
    std::string out;
    std::string err;
  };
  const std::vector<Case> cases{
      {{"one.dsk", "four.nib"},
       0,
       "one.dsk:\n" + clean + "four.nib:\n" + clean +
           "No problems found in 2 images.\n",
       ""},
      {{"one.dsk", "loop.dsk", "five.woz"},
       37,
       "one.dsk:\n" + clean + "loop.dsk:\n" + loop + "five.woz:\n" + clean +
           "1 of 3 images have problems.\n",
       ""},
      {{"badcat.nib", "loop.dsk", "two.po"},
       37,
       "badcat.nib:\n" + badcat + "loop.dsk:\n" + loop + "two.po:\n" + clean +
           "2 of 3 images have problems.\n",
       ""},
      {{"loop.dsk", "missing.dsk", "notdos.dsk"},
       26,
       "loop.dsk:\n" + loop + "missing.dsk:\nnotdos.dsk:\n" +
           "3 of 3 images have problems.\n",
       "missing.dsk: No such file or directory\n"
       "Not an Apple DOS 3.3 .dsk image.\n"},
  };
  for (const Case& c : cases) {
    expect_run(run(command({"check"}, c.images)), c.status, c.out, c.err);
  }
}

// The status is the first failed image's; the messages come in order.
TEST_F(CollectionTest, FirstFailureDecidesTheStatus) {
  const std::vector<std::string> images{"one.dsk", "badvtoc.woz", "loop.dsk",
                                        "missing.dsk", "two.po"};
  const RunResult json = run(command({"dir", "-j"}, images));
  EXPECT_EQ(json.status, 38);
  EXPECT_EQ(json.err, "");
  const RunResult dir = run(command({"dir"}, images));
  expect_run(dir, 38, dir.out,
             "Unreadable sector: track 17, sector 0.\n"
             "\n***Corrupted directory\n\n"
             "missing.dsk: No such file or directory\n");
  const RunResult check = run(command({"check"}, images));
  EXPECT_EQ(check.status, 38);
  // The same image twice reads the same twice.
  const RunResult twice = run({"dir", "-j", "four.nib", "four.nib"});
  const std::string once = run({"dir", "-j", "four.nib"}).out;
  expect_run(twice, 0, once + once, "");
}

// Where standard output and standard error meet, each message comes right
// after the name line of its image and the lines of its listing printed
// before the failure.
TEST_F(CollectionTest, MessagesFollowTheirImagesOutput) {
  for (const std::string& words : {std::string("dir"), std::string("check")}) {
    SCOPED_TRACE(words);
    const RunResult merged = run_program(
        "/bin/sh", dir,
        {"-c",
         "exec \"$0\" " + words + " one.dsk loop.dsk missing.dsk two.po 2>&1",
         dfy_binary});
    const RunResult apart =
        run({words, "one.dsk", "loop.dsk", "missing.dsk", "two.po"});
    std::string expected;
    for (const char* name : {"one.dsk", "loop.dsk", "missing.dsk", "two.po"}) {
      const RunResult one = run({words, name});
      expected += std::string(name) + ":\n" + one.out + one.err;
    }
    if (words == "check") expected += "2 of 4 images have problems.\n";
    EXPECT_EQ(merged.out, expected);
    EXPECT_EQ(merged.status, apart.status);
    EXPECT_EQ(merged.status, words == "dir" ? 2 : 26);
  }
}

// An image name is escaped in the error object as in the document.
TEST_F(CollectionTest, ErrorObjectEscapesTheNameAndTheMessage) {
  const std::string name = "say \"hi\"\\\t.dsk";
  expect_run(
      run({"dir", "-j", name, "one.dsk"}), 26,
      R"({"image":"say \"hi\"\\\u0009.dsk","error":{"status":26,)"
      R"("message":"say \"hi\"\\\u0009.dsk: No such file or directory"}})"
      "\n" +
          run({"dir", "-j", "one.dsk"}).out,
      "");
}

// A failed write of standard output ends the run at once with 28: no image
// after the one whose output failed is opened, so no message of theirs
// comes (dir and check write an image's name line before opening it).
TEST_F(CollectionTest, StandardOutputFullEndsTheRunAtOnce) {
  RunOptions full_stdout;
  full_stdout.stdout_path = "/dev/full";
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{"dir"}, std::vector<std::string>{"dir", "-j"},
        std::vector<std::string>{"check"}}) {
    SCOPED_TRACE(words[0] + (words.size() > 1 ? " -j" : ""));
    expect_run(
        run(command(words, {"one.dsk", "missing.dsk", "two.po"}), full_stdout),
        28, "", "stdout: No space left on device\n");
    expect_run(run(command(words, {"missing.dsk", "one.dsk"}), full_stdout), 28,
               "", "stdout: No space left on device\n");
  }
}

// A write that fails after some images: standard output holds what came
// before it, and the run stops at that image.
TEST_F(CollectionTest, LaterWriteFailureStopsAtThatImage) {
  const std::string first = run({"dir", "-j", "one.dsk"}).out;
  RunOptions limited;
  limited.stdout_path = path("catalog.jsonl");
  limited.file_size_limit = static_cast<long>(first.size() + 10);
  const RunResult result = run(
      {"dir", "-j", "one.dsk", "two.po", "missing.dsk", "four.nib"}, limited);
  expect_run(result, 28, "", "stdout: File too large\n");
  const Bytes written = file("catalog.jsonl");
  EXPECT_EQ(
      std::string(written.begin(), written.end()),
      (first + run({"dir", "-j", "two.po"}).out).substr(0, first.size() + 10));
}

// With several images, every word is an image; one that is empty or looks
// like an option is refused with the usage before anything is opened.
TEST_F(CollectionTest, OptionLikeNamesAreRefused) {
  const std::string usage = run({}).err;
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  const std::vector<Case> cases{
      {{"dir", "one.dsk", "-j"}, 18, usage},
      {{"dir", "-x", "one.dsk"}, 18, usage},
      {{"dir", "-j", "one.dsk", ""}, 18, usage},
      {{"dir", "-j", "-j", "one.dsk"}, 18, usage},
      {{"check", "one.dsk", "-v"}, 35, "usage: dfy check <dsk_image>\n"},
  };
  for (const Case& c : cases) {
    expect_run(run(c.args), c.status, "", c.err);
  }
  // With one image, a name that starts with '-' is still an image.
  save(TestImage(), "-x");
  EXPECT_EQ(run({"dir", "-x"}).status, 0);
  EXPECT_EQ(run({"check", "-x"}).status, 0);
}

}  // namespace
}  // namespace dfy::test
