// Images inside archives: a member named as <archive>:<member>, an archive
// with one image read as that image, an archive given to dir, dir -j,
// dir -l or check read as a collection of its images, members that cannot
// be read refused one by one, and every write refused. Archives are made
// by the tests with libarchive's writer.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/dfy_test.h"
#include "support/packed_files.h"

namespace dfy::test {
namespace {

TestImage game_disk() {
  TestImage image;
  image.add_file("HELLO", 0x00, dos_text("HELLO FROM THE GAME\n"));
  image.add_file("CODE", 0x04, binary_content(0x300, Bytes(40, 0xEA)));
  return image;
}

TestImage second_disk() {
  TestImage image(7);
  image.add_file("NOTES", 0x00, dos_text("SECOND DISK\n"));
  return image;
}

std::string replaced(std::string text, const std::string& from,
                     const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

class ArchiveImageTest : public DfyTest {
 protected:
  // The two disks as files of their own, and their bytes as members: the
  // game as a .dsk, the second as a WOZ 2 file in a folder.
  void SetUp() override {
    game_disk().save(path("game.dsk"));
    second_disk().save(path("second.woz"), &woz2_row);
    game = file("game.dsk");
    second = file("second.woz");
  }

  // The files in the test's folder, to show that nothing was extracted.
  std::vector<std::string> names() const {
    std::vector<std::string> all;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(dir)) {
      all.push_back(entry.path().lexically_relative(dir).string());
    }
    std::sort(all.begin(), all.end());
    return all;
  }

  Bytes game;
  Bytes second;
};

struct KindCase {
  ArchiveKind kind;
  const char* name;
};
const KindCase kinds[] = {{ArchiveKind::zip, "a.zip"},
                          {ArchiveKind::tar, "a.tar"},
                          {ArchiveKind::tar_gz, "a.tar.gz"},
                          {ArchiveKind::seven_zip, "a.7z"}};

// Every read-only command on a named member gives what it gives on the
// image file itself, in zip, tar, tar.gz and 7z archives.
TEST_F(ArchiveImageTest, NamedMembersReadAsTheirFiles) {
  for (const KindCase& k : kinds) {
    SCOPED_TRACE(k.name);
    put(k.name, make_archive(k.kind, {{"GAME.DSK", game},
                                      {"README.TXT", bytes_of("not a disk\n")},
                                      {"disks/second.woz", second}}));
    const Bytes archive = file(k.name);
    const std::string archive_name = k.name;
    struct Named {
      std::string member;
      std::string plain;
    };
    for (const Named& n : {Named{"GAME.DSK", "game.dsk"},
                           Named{"disks/second.woz", "second.woz"}}) {
      const std::string named = archive_name + ":" + n.member;
      for (const std::vector<std::string>& args :
           std::vector<std::vector<std::string>>{
               {"dir", "IMG"},
               {"dir", "-j", "IMG"},
               {"dir", "-l", "IMG"},
               {"check", "IMG"},
               {"vol", "IMG"},
               {"out", "IMG", "HELLO"},
               {"out", "IMG", "NOTES"},
               {"out", "-r", "IMG", "CODE"}}) {
        std::vector<std::string> on_member = args;
        std::vector<std::string> on_file = args;
        for (std::size_t i = 0; i < args.size(); ++i) {
          if (args[i] == "IMG") {
            on_member[i] = named;
            on_file[i] = n.plain;
          }
        }
        SCOPED_TRACE(command_line(on_member));
        const RunResult want = run(on_file);
        const RunResult got = run(on_member);
        EXPECT_EQ(got.status, want.status);
        EXPECT_EQ(got.out, replaced(want.out, "\"" + n.plain + "\"",
                                    "\"" + named + "\""));
        EXPECT_EQ(got.err, want.err);
      }
    }
    EXPECT_EQ(file(k.name), archive);
  }
}

// An archive with one image member is that image for every command that
// reads; other members are passed over.
TEST_F(ArchiveImageTest, ArchiveOfOneImageIsThatImage) {
  put("one.zip",
      make_archive(ArchiveKind::zip, {{"README.TXT", bytes_of("read me\n")},
                                      {"GAME.DSK", game}}));
  expect_run(run({"dir", "one.zip"}), 0, run({"dir", "game.dsk"}).out, "");
  expect_run(run({"out", "one.zip", "HELLO"}), 0, "HELLO FROM THE GAME\n", "");
  const RunResult json = run({"dir", "-j", "one.zip"});
  EXPECT_EQ(json.status, 0);
  EXPECT_EQ(json.out.rfind("{\"image\":\"one.zip\",", 0), 0u) << json.out;
  expect_run(run({"unpack", "one.zip", "unpacked"}), 0, "", "");
  EXPECT_TRUE(std::filesystem::exists(path("unpacked/disk.json")));

  // A gzip member is inflated, and named by its path without .gz.
  put("packed.zip",
      make_archive(ArchiveKind::zip, {{"GAME.PO.GZ", gzip(file("game.dsk"))}}));
  const RunResult packed = run({"dir", "-j", "packed.zip"});
  EXPECT_NE(packed.out.find("\"compression\":\"gzip\"}"), std::string::npos)
      << packed.out;
}

// An archive given to dir, dir -j, dir -l or check is a collection of its
// image members, in archive order, named <archive>:<member>, alone or
// among other images.
TEST_F(ArchiveImageTest, ArchiveIsACollectionOfItsImages) {
  put("all.zip",
      make_archive(ArchiveKind::zip, {{"GAME.DSK", game},
                                      {"README.TXT", bytes_of("read me\n")},
                                      {"disks/second.woz", second},
                                      {"again.dsk.gz", gzip(game)}}));
  const std::vector<std::string> members{
      "all.zip:GAME.DSK", "all.zip:disks/second.woz", "all.zip:again.dsk.gz"};
  const std::vector<std::string> plain{"game.dsk", "second.woz", "game.dsk"};
  std::string dir_out;
  std::string long_out;
  std::string json_out;
  std::string check_out;
  for (std::size_t i = 0; i < members.size(); ++i) {
    dir_out += members[i] + ":\n" + run({"dir", plain[i]}).out;
    long_out += members[i] + ":\n" + run({"dir", "-l", plain[i]}).out;
    check_out += members[i] + ":\n" + run({"check", plain[i]}).out;
    std::string line =
        replaced(run({"dir", "-j", plain[i]}).out, "\"" + plain[i] + "\"",
                 "\"" + members[i] + "\"");
    if (i == 2) {
      line = replaced(line, "\"compression\":\"none\"",
                      "\"compression\":\"gzip\"");
    }
    json_out += line;
  }
  expect_run(run({"dir", "all.zip"}), 0, dir_out, "");
  expect_run(run({"dir", "-l", "all.zip"}), 0, long_out, "");
  expect_run(run({"dir", "-j", "all.zip"}), 0, json_out, "");
  expect_run(run({"check", "all.zip"}), 0,
             check_out + "No problems found in 3 images.\n", "");
  // Among other images, each member is one image of the run.
  expect_run(run({"dir", "game.dsk", "all.zip"}), 0,
             "game.dsk:\n" + run({"dir", "game.dsk"}).out + dir_out, "");
  // A command on one image cannot choose among them.
  expect_run(run({"out", "all.zip", "HELLO"}), 39, "",
             "More than one disk image in the archive: all.zip; name one as "
             "all.zip:GAME.DSK.\n");
}

// Members that cannot be read, and a damaged archive, are refused with
// status 39 and a line saying why; in a collection each refused member
// has its line (or error object) and the run goes on. Nothing is ever
// extracted.
TEST_F(ArchiveImageTest, BadMembersAreRefusedOneByOne) {
  Bytes broken = gzip(game);
  broken[broken.size() - 6] ^= 0x10;
  put("bad.zip", make_archive(ArchiveKind::zip,
                              {{"../x.dsk", game},
                               {"/abs.dsk", game},
                               {"HUGE.DSK", Bytes((std::size_t{8} << 20) + 1)},
                               {"broken.dsk.gz", broken},
                               {"GAME.DSK", game}}));
  put("secret.zip",
      make_archive(ArchiveKind::zip, {{"SECRET.DSK", game}}, "password"));
  const std::vector<std::string> before = names();

  struct Case {
    std::string name;
    std::string message;
  };
  const std::vector<Case> refused{
      {"bad.zip:../x.dsk",
       "Archive member outside the archive's folder: "
       "../x.dsk.\n"},
      {"bad.zip:/abs.dsk",
       "Archive member outside the archive's folder: "
       "/abs.dsk.\n"},
      {"bad.zip:HUGE.DSK", "Archive member larger than 8 MiB: HUGE.DSK.\n"},
      {"bad.zip:broken.dsk.gz", "Damaged gzip file: incorrect data check.\n"},
      {"secret.zip:SECRET.DSK", "Encrypted archive member: SECRET.DSK.\n"},
      {"secret.zip", "Encrypted archive member: SECRET.DSK.\n"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    expect_run(run({"dir", c.name}), 39, "", c.message);
  }
  EXPECT_EQ(run({"dir", "bad.zip:GAME.DSK"}).status, 0);

  // In a collection every refused member has its line and the run goes on
  // to the good one; it ends with the first failure's status.
  const RunResult listed = run({"dir", "bad.zip"});
  EXPECT_EQ(listed.status, 39);
  EXPECT_EQ(listed.out,
            "bad.zip:../x.dsk:\nbad.zip:/abs.dsk:\n"
            "bad.zip:HUGE.DSK:\nbad.zip:broken.dsk.gz:\n"
            "bad.zip:GAME.DSK:\n" +
                run({"dir", "game.dsk"}).out);
  EXPECT_EQ(listed.err, refused[0].message + refused[1].message +
                            refused[2].message + refused[3].message);
  const RunResult json = run({"dir", "-j", "bad.zip"});
  EXPECT_EQ(json.status, 39);
  EXPECT_EQ(json.out.find(
                "{\"image\":\"bad.zip:../x.dsk\",\"error\":{\"status\":39,"
                "\"message\":\"Archive member outside the archive's folder: "
                "../x.dsk.\"}}\n"),
            0u)
      << json.out;
  EXPECT_NE(json.out.find("{\"image\":\"bad.zip:GAME.DSK\",\"volume\""),
            std::string::npos);
  EXPECT_EQ(names(), before);

  // A damaged archive, one cut short, and one with no image.
  const Bytes whole = make_archive(ArchiveKind::zip, {{"GAME.DSK", game}});
  put("cut.zip", Bytes(whole.begin(),
                       whole.begin() + static_cast<long>(whole.size() / 2)));
  const RunResult cut = run({"dir", "cut.zip"});
  EXPECT_EQ(cut.status, 39);
  EXPECT_EQ(cut.err.rfind("Damaged archive", 0), 0u) << cut.err;
  EXPECT_EQ(cut.out, "");
  put("none.tar",
      make_archive(ArchiveKind::tar, {{"README.TXT", bytes_of("text\n")}}));
  expect_run(run({"dir", "none.tar"}), 39, "",
             "No disk image in the archive: none.tar.\n");
  expect_run(run({"dir", "none.tar", "game.dsk"}), 39,
             "none.tar:\ngame.dsk:\n" + run({"dir", "game.dsk"}).out,
             "No disk image in the archive: none.tar.\n");
}

// Every command that writes is refused with status 47 for an archive and
// for a member of one, and the archive is left as it was.
TEST_F(ArchiveImageTest, WritesAreRefused) {
  put("one.zip", make_archive(ArchiveKind::zip, {{"GAME.DSK", game}}));
  put("all.tar",
      make_archive(ArchiveKind::tar, {{"GAME.DSK", game}, {"B.WOZ", second}}));
  put("src", bytes_of("TEXT\n"));
  const std::vector<std::vector<std::string>> writes{
      {"in", "t", "IMG", "NEW", "src"},
      {"in", "-f", "t", "IMG", "HELLO", "src"},
      {"del", "IMG", "HELLO"},
      {"lock", "IMG", "HELLO"},
      {"unlock", "IMG", "HELLO"},
      {"ren", "IMG", "HELLO", "BYE"},
      {"vol", "IMG", "9"}};
  for (const std::string image :
       {"one.zip", "one.zip:GAME.DSK", "all.tar", "all.tar:B.WOZ"}) {
    const std::string archive = image.substr(0, image.find(':'));
    const Bytes before = file(archive);
    for (std::vector<std::string> args : writes) {
      for (std::string& a : args) {
        if (a == "IMG") a = image;
      }
      SCOPED_TRACE(command_line(args));
      expect_run(run(args), 47, "",
                 "Images inside an archive are read-only: " + archive + ".\n");
    }
    EXPECT_EQ(file(archive), before);
  }
}

// The name rule: a path that is a file is that file; otherwise it is split
// at the last ':' whose left part is an archive. A missing archive or
// member is a file that cannot be opened.
TEST_F(ArchiveImageTest, NamesAreFilesFirstThenMembers) {
  put("x.zip", make_archive(ArchiveKind::zip, {{"GAME.DSK", game},
                                               {"A:B.DSK", game},
                                               {"OTHER.DSK", second}}));
  // A file that has the name itself is that file.
  put("x.zip:OTHER.DSK", second);
  expect_run(run({"out", "x.zip:OTHER.DSK", "NOTES"}), 0, "SECOND DISK\n", "");
  expect_run(run({"out", "x.zip:A:B.DSK", "HELLO"}), 0, "HELLO FROM THE GAME\n",
             "");
  // A folder named like the archive's left part is no archive.
  std::filesystem::create_directory(path("d.zip"));
  expect_run(run({"dir", "d.zip:GAME.DSK"}), 26, "",
             "d.zip:GAME.DSK: No such file or directory\n");
  expect_run(run({"dir", "missing.zip:GAME.DSK"}), 26, "",
             "missing.zip:GAME.DSK: No such file or directory\n");
  expect_run(run({"dir", "x.zip:NONE.DSK"}), 26, "",
             "x.zip:NONE.DSK: No such file or directory\n");
  expect_run(run({"dir", "game.dsk:GAME.DSK"}), 26, "",
             "game.dsk:GAME.DSK: No such file or directory\n");
}

}  // namespace
}  // namespace dfy::test
