// Writes the fuzzer's starting corpus: images from the test image builder,
// sound and damaged, paired with each command.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "fuzz_input.h"
#include "image/disk_image.h"
#include "support/packed_files.h"
#include "support/pascal_volume.h"
#include "support/prodos_volume.h"
#include "support/test_image.h"

using dfy::fuzz::Op;
using dfy::test::Bytes;
using dfy::test::TestImage;

namespace {

Bytes applesoft() {
  return {0x0B, 0x00, 0x09, 0x08, 0x0A, 0x00, 0xBA,
          '"',  'H',  '"',  0x00, 0x00, 0x00};
}

// A program as the 6502 C compiler's linker hands one over: an
// AppleSingle file (big-endian numbers) of a binary file loaded at 0803,
// with its name, its ProDOS file info and its data fork.
Bytes applesingle_program() {
  const std::vector<std::pair<std::uint32_t, Bytes>> entries = {
      {3, {'C', 'C'}},
      {11, {0x00, 0xC3, 0x00, 0x06, 0x00, 0x00, 0x08, 0x03}},
      {1, {0xA9, 0x00, 0x60}}};
  Bytes file;
  const auto put32 = [&file](std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
      file.push_back(static_cast<std::uint8_t>(value >> shift));
  };
  put32(0x00051600);
  put32(0x00020000);
  file.insert(file.end(), 16, 0);
  file.push_back(0);
  file.push_back(static_cast<std::uint8_t>(entries.size()));
  std::uint32_t offset = 26 + 12 * static_cast<std::uint32_t>(entries.size());
  for (const auto& [id, bytes] : entries) {
    put32(id);
    put32(offset);
    put32(static_cast<std::uint32_t>(bytes.size()));
    offset += static_cast<std::uint32_t>(bytes.size());
  }
  for (const auto& entry : entries)
    file.insert(file.end(), entry.second.begin(), entry.second.end());
  return file;
}

Bytes integer_basic() {
  return {0x0C, 0x00, 0x0B, 0x0A, 0x00, 0x62, 0x28,
          0xC8, 0x29, 0x71, 0xB5, 0x05, 0x00, 0x01};
}

TestImage files_image() {
  TestImage image;
  image.add_file("HELLO", 0x00,
                 dfy::test::dos_text("HELLO WORLD\nSECOND LINE\n"));
  image.add_file("CODE", 0x84, dfy::test::binary_content(0x300, {1, 2, 3}));
  image.add_file("PROG", 0x02, applesoft());
  image.add_file("INT", 0x01, integer_basic());
  image.add_file("SHAPE", 0x08, {1, 0, 4, 0, 0x12, 0x3F, 0});
  // A program saved again shorter: its old sectors follow the end link.
  Bytes shorter = applesoft();
  shorter.resize(3 * 256, 0xBA);
  image.add_file("SHORTER", 0x02, shorter);
  image.add_file("LONG", 0x00, Bytes(130 * 256, 0xC1));
  const dfy::TrackSector list = image.take_sector();
  const dfy::TrackSector a = image.take_sector();
  image.write_list(list, {0, 0}, {a, {0, 0}, a});
  image.add_entry("RANDOM", 0x00, list, 3);
  // A hi-res page and a lo-res page with a few lit pixels and colours.
  Bytes hires(8184, 0);
  for (std::size_t i = 0; i < hires.size(); i += 37)
    hires[i] = static_cast<std::uint8_t>(i * 13);
  image.add_file("PIC", 0x04, dfy::test::binary_content(0x2000, hires));
  Bytes lores(1024, 0);
  for (std::size_t i = 0; i < lores.size(); ++i)
    lores[i] = static_cast<std::uint8_t>(i);
  image.add_file("LORES", 0x08, lores);
  return image;
}

// A seed whose image is the file as it is: the seed of a blank disk ends
// with the patch form byte, which becomes the raw form (named disk.po with
// `po_name`).
Bytes raw_seed(Op op, const std::string& name, const std::string& type,
               const Bytes& source, const Bytes& file, bool po_name = false) {
  Bytes seed = dfy::fuzz::encode(op, name, type, source, TestImage().bytes);
  seed.back() = po_name ? 3 : 1;
  seed.insert(seed.end(), file.begin(), file.end());
  return seed;
}

// A WOZ 2 file of the disk that keeps only the bit streams of `keep`, so
// that it fits in a fuzzing input; the other tracks cannot be read.
Bytes small_woz(const Bytes& woz, std::initializer_list<int> keep) {
  constexpr std::size_t tmap = 88;
  constexpr std::size_t trks = 256;
  constexpr std::size_t header_blocks = 3;
  Bytes out(woz.begin(), woz.begin() + header_blocks * 512);
  std::vector<std::uint8_t> kept_entries;
  for (const int t : keep)
    kept_entries.push_back(woz[tmap + 4 * t]);
  for (std::size_t q = 0; q < 160; ++q) {
    if (std::find(kept_entries.begin(), kept_entries.end(), out[tmap + q]) ==
        kept_entries.end()) {
      out[tmap + q] = 0xFF;
    }
  }
  for (std::size_t e = 0; e < 160; ++e) {
    const std::size_t entry = trks + 8 * e;
    if (std::find(kept_entries.begin(), kept_entries.end(), e) ==
        kept_entries.end()) {
      std::fill_n(out.begin() + entry, 8, 0);
      continue;
    }
    const std::size_t first = out[entry] | out[entry + 1] << 8;
    const std::size_t blocks = out[entry + 2] | out[entry + 3] << 8;
    const std::size_t now = out.size() / 512;
    out.insert(out.end(), woz.begin() + first * 512,
               woz.begin() + (first + blocks) * 512);
    out[entry] = static_cast<std::uint8_t>(now);
    out[entry + 1] = static_cast<std::uint8_t>(now >> 8);
  }
  const std::uint32_t trks_size = static_cast<std::uint32_t>(out.size() - trks);
  for (int i = 0; i < 4; ++i)
    out[trks - 4 + i] = static_cast<std::uint8_t>(trks_size >> (8 * i));
  const std::uint32_t crc =
      dfy::test::crc32(std::span<const std::uint8_t>(out).subspan(12));
  for (int i = 0; i < 4; ++i)
    out[8 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seeds <corpus_dir>\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::filesystem::create_directories(dir);

  std::vector<TestImage> images{TestImage(), files_image()};
  TestImage catalog_loop = files_image();
  catalog_loop.poke(17, 15, 1, {17, 15});
  images.push_back(catalog_loop);
  TestImage list_loop = files_image();
  list_loop.poke(18, 15, 1, {18, 15});
  images.push_back(list_loop);
  TestImage far_link = files_image();
  far_link.poke(17, 15, 11, {40, 2});
  images.push_back(far_link);
  // A file whose one list names 122 sectors outside the disk: check lists
  // 16 of them and counts the rest.
  TestImage wide_pairs = files_image();
  const dfy::TrackSector wide = wide_pairs.take_sector();
  std::vector<dfy::TrackSector> outside;
  for (int i = 0; i < 122; ++i)
    outside.push_back({static_cast<std::uint8_t>(35 + i), 0});
  wide_pairs.write_list(wide, {0, 0}, outside);
  wide_pairs.add_entry("WIDE", 0x00, wide, 123);
  images.push_back(wide_pairs);
  // A disk whose track 0 sector 0 starts as a DOS boot sector, for
  // dfy-mkdisk --boot.
  TestImage booting = files_image();
  booting.poke(0, 0, 0, {0x01, 0xA5, 0x27});
  booting.poke(1, 9, 0x75, {0xC8, 0xC5, 0xCC, 0xCC, 0xCF});
  images.push_back(booting);
  // A file deleted as DOS deletes it, for undel and dir -d, and a map
  // that marks an unused sector in use and a used one free, for check
  // --fix.
  TestImage deleted = files_image();
  const dfy::test::PlacedFile gone =
      deleted.add_file("GONE", 0x04, dfy::test::binary_content(0x300, {7}));
  deleted.bytes[gone.entry_pos + 32] = deleted.bytes[gone.entry_pos];
  deleted.bytes[gone.entry_pos] = 0xFF;
  for (const dfy::TrackSector ts : gone.lists)
    deleted.set_free(ts.track, ts.sector, true);
  for (const dfy::TrackSector ts : gone.data)
    deleted.set_free(ts.track, ts.sector, true);
  deleted.set_free(30, 4, false);
  deleted.set_free(18, 15, true);
  images.push_back(deleted);

  struct Command {
    Op op;
    std::string name;
    std::string type;
    Bytes source;
  };
  const std::vector<Command> commands{
      {Op::dir, "", "", {}},
      {Op::out, "HELLO", "", {}},
      {Op::out, "CODE", "", {}},
      {Op::out, "PROG", "", {}},
      {Op::out, "INT", "", {}},
      {Op::out, "SHORTER", "", {}},
      {Op::out_raw, "RANDOM", "", {}},
      {Op::out_raw, "SHAPE", "", {}},
      {Op::del, "LONG", "", {}},
      {Op::del, "HELLO", "", {}},
      {Op::in, "NEW", "t", dfy::test::bytes_of("SOME TEXT\nMORE\n")},
      {Op::in, "BIN", "b.300", Bytes(300, 0x60)},
      {Op::in, "CRLF", "t", dfy::test::bytes_of("A\r\nB\rC\n\r\n")},
      {Op::in_raw, "SPARSE", "t", Bytes(600, 0)},
      {Op::in_raw, "RAW", "s", {1, 2, 3}},
      {Op::lock, "HELLO", "", {}},
      {Op::unlock, "CODE", "", {}},
      {Op::ren, "HELLO", "", dfy::test::bytes_of("GREETING")},
      {Op::ren, "CODE", "", dfy::test::bytes_of("NEW")},
      {Op::ren, "PROG", "", dfy::test::bytes_of("INT")},
      {Op::ren, "INT", "", dfy::test::bytes_of("A,B")},
      {Op::dir_json, "", "", {}},
      {Op::in, "LIST", "a",
       dfy::test::bytes_of("20 end\r\n10 ?\"HI\":REM X\n30 DATA 1, A TO\n"
                           "1 0 X=ATN(1)\n20\n")},
      {Op::check, "", "", {}},
      {Op::in_replace, "HELLO", "t", dfy::test::bytes_of("NEW TEXT\n")},
      {Op::in_replace, "CODE", "b.300", Bytes(300, 0x60)},
      {Op::in_replace, "LONG", "t", Bytes(131 * 256, 'x')},
      {Op::in_replace, "NEW", "t", dfy::test::bytes_of("NOT THERE\n")},
      {Op::vol, "", "", {}},
      {Op::vol_set, "", "7", {}},
      {Op::vol_set, "", "255", {}},
      {Op::mkdisk_boot, "STARTUP", "", {}},
      {Op::mkdisk_boot, "", "", {}},
      {Op::mkdisk_from, "", "", {}},
      // Over several images: the disk again as NIB, WOZ 2 (type 'o' picks
      // it) or ProDOS order ('d'), a missing image when there is a name,
      // and the source as a short image.
      {Op::dir_several, "", "", Bytes(4096, 0)},
      {Op::dir_json_several, "", "o", Bytes(4096, 0)},
      {Op::dir_json_several, "MISSING", "d", Bytes(4096, 0)},
      {Op::check_several, "", "", Bytes(4096, 0)},
      {Op::check_several, "MISSING", "o", Bytes(4096, 0)},
      {Op::unpack, "", "", {}},
      {Op::pack, "", "d",
       dfy::test::bytes_of(
           R"({"volume": 7, "boot": "b", "files": [)"
           R"({"name": "T", "type": "T", "form": "raw", "file": "a"},)"
           R"({"name": "B", "name_hex": ")"
           "c2a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0"
           R"(", "type": "B", "locked": true, "file": "b", "address": 768},)"
           R"({"name": "P", "type": "A", "form": "raw", "file": "a"},)"
           R"({"name": "Q", "type_code": 3, "file": "b"}]})")},
      {Op::pack, "", "w",
       dfy::test::bytes_of(R"({"files": [{"name": "X", "type": "A", )"
                           R"("file": "a", "tail": "0aff"}]})")},
      // Empty files of both kinds, a damaged file's raw data, and boot
      // sectors free for the files.
      {Op::pack, "", "d",
       dfy::test::bytes_of(
           R"({"boot": "b", "free_boot_sectors": [[0, 1], [2, 15]], )"
           R"("files": [{"name": "E", "type": "T", "file": "e", )"
           R"("empty": "list"}, {"name": "F", "type": "B", "form": "raw", )"
           R"("file": "e", "empty": "no_list"}, {"name": "G", "type": "S", )"
           R"("file": "a", "damaged": "track/sector lists do not end"}]})")},
      // What a catalog shows besides files: catalog art, a shared list, a
      // count of its own, a duplicate name, and a catalog of four sectors.
      {Op::pack, "", "d",
       dfy::test::bytes_of(
           R"({"catalog": [[17, 12], [17, 11], [20, 3], [17, 9]], )"
           R"("files": [{"name": "A", "type": "T", "form": "raw", )"
           R"("file": "a", "sectors": 32771}, {"name": "A", )"
           R"("duplicate": true, "type": "B", "locked": true, )"
           R"("same_list_as": "A"}, {"name": "\b\b", "entry": ")"
           "2801008888a0a0a0a0a0a0a0a0a0a0a0a0a0a0a0"
           "a0a0a0a0a0a0a0a0a0a0a0a0a08d8d"
           R"(", "damaged": "list link to track 40 sector 1 is outside )"
           R"(the disk"}]})")},
      {Op::dir_long, "", "", {}},
      {Op::out_records, "RANDOM", "128", {}},
      {Op::out_records, "HELLO", "5", {}},
      {Op::out_records, "LONG", "1", {}},
      {Op::out_picture, "PIC", "", {}},
      {Op::out_picture, "LORES", "", {}},
      {Op::out_picture, "CODE", "", {}},
      {Op::out_hex, "CODE", "", {}},
      {Op::out_hex, "RANDOM", "", {}},
      {Op::out_disassembly, "CODE", "", {}},
      {Op::out_disassembly, "PROG", "c", {}},
      {Op::sector, "0", "17", {}},
      {Op::sector_raw, "0xF", "0x11", {}},
      {Op::sector_write, "15", "17", Bytes(256, 0xA0)},
      {Op::sector_write, "3", "20", Bytes(255, 0)},
      {Op::out_pattern, "", "", {}},
      {Op::out_pattern, "S", "r", {}},
      {Op::del_pattern, "L", "", {}},
      {Op::del_pattern, "", "", {}},
      {Op::lock_pattern, "", "", {}},
      {Op::undel, "HELLO", "", {}},
      {Op::undel, "GONE", "", {}},
      {Op::dir_deleted, "", "", {}},
      {Op::check_fix, "", "", {}},
      {Op::block, "", "0", {}},
      {Op::block, "", "0x118", {}},
      {Op::block_raw, "", "143", {}},
      {Op::block_write, "", "279", Bytes(512, 0xA0)},
      {Op::block_write, "", "7", Bytes(511, 0)},
      {Op::in_many, "notes.txt", "t", dfy::test::bytes_of("A\nB\n")},
      {Op::in_many, "Source", "t", dfy::test::bytes_of("SAME NAME\n")},
      {Op::in_many, "1st,b.bin", "b.300", Bytes(40, 0xEA)},
      {Op::in_many, "HELLO.bas", "a", dfy::test::bytes_of("10 PRINT 1\n")},
      {Op::in_applesingle, "CC", "", applesingle_program()},
      {Op::in_applesingle, "HELLO", "f", applesingle_program()},
      {Op::out_applesingle, "CODE", "", {}},
      {Op::out_applesingle, "HELLO", "", {}},
      {Op::out_naps, "", "", {}},
      {Op::in_naps, "NAPS", "fc0801", applesoft()},
      {Op::in_naps, "NAPS", "060300", Bytes(300, 0x60)},
      {Op::in, "ILIST", "i",
       dfy::test::bytes_of("20 END\r\n10 PRINT \"HI\";A$(1,2):REM X\n"
                           "30 IF A=1 THEN 10\n1 0 X=LEN(A$)\n20\n")},
  };
  int n = 0;
  for (const TestImage& image : images) {
    for (const Command& c : commands) {
      const Bytes seed =
          dfy::fuzz::encode(c.op, c.name, c.type, c.source, image.bytes);
      dfy::test::write_file(dir / ("seed-" + std::to_string(n++)), seed);
    }
  }
  // The files image as 2IMG in both orders and as a small WOZ 2 of the
  // catalog track and the first file track, read as they are.
  const TestImage files = files_image();
  std::vector<Bytes> files_as;
  for (const dfy::FormatRow* format :
       {&dfy::two_img_dos_row, &dfy::two_img_prodos_row}) {
    files.save(dir / "scratch", format);
    files_as.push_back(dfy::test::read_file(dir / "scratch"));
    std::filesystem::remove(dir / "scratch");
  }
  files.save(dir / "scratch", &dfy::woz2_row);
  const Bytes woz = dfy::test::read_file(dir / "scratch");
  std::filesystem::remove(dir / "scratch");
  files_as.push_back(small_woz(woz, {17, 18}));
  // The files image in ProDOS order under the harness's .dsk name (its
  // order comes from its structure), and cut short as a .dsk.
  files.save(dir / "scratch", &dfy::prodos_order_row);
  files_as.push_back(dfy::test::read_file(dir / "scratch"));
  std::filesystem::remove(dir / "scratch");
  files_as.push_back(Bytes(files.bytes.begin(), files.bytes.begin() + 100000));
  // A 13-sector disk with files as a .d13, cut short, and as a small WOZ 2
  // of its catalog track and first file track, the free sectors never
  // written; a 2IMG and a WOZ cut short.
  TestImage old(254, 13);
  old.add_file("HELLO", 0x02, dfy::test::bytes_of("\x0b\x00\x0a\x00"));
  old.add_file("NOTES", 0x00, dfy::test::dos_text("FROM DOS 3.2\n"));
  old.add_file("CODE", 0x04,
               dfy::test::binary_content(0x0300, Bytes(600, 0xEA)));
  std::set<std::pair<int, int>> never_written;
  for (int t = 0; t < 35; ++t) {
    for (int s = 0; s < 13; ++s) {
      if (t != 17 && old.is_free(t, s)) never_written.insert({t, s});
    }
  }
  old.save(dir / "scratch");
  const Bytes d13 = dfy::test::read_file(dir / "scratch");
  std::filesystem::remove(dir / "scratch");
  files_as.push_back(d13);
  files_as.push_back(Bytes(d13.begin(), d13.begin() + 60000));
  files_as.push_back(small_woz(
      dfy::test::thirteen_sector_file(&dfy::woz2_row, old, never_written),
      {17, 18}));
  files_as.push_back(Bytes(files_as[0].begin(), files_as[0].begin() + 1000));
  files_as.push_back(Bytes(woz.begin(), woz.begin() + 300));
  // The files image as a gzip stream, whole and cut short.
  const Bytes packed = dfy::test::gzip(files.bytes);
  files_as.push_back(packed);
  files_as.push_back(Bytes(packed.begin(), packed.begin() + packed.size() / 2));
  // Archives: a zip of the image, a text and the image again as a gzip
  // stream in a folder; a tar of one image; a zip cut short.
  const Bytes zip =
      dfy::test::make_archive(dfy::test::ArchiveKind::zip,
                              {{"GAME.DSK", files.bytes},
                               {"README.TXT", dfy::test::bytes_of("read me\n")},
                               {"disks/again.dsk.gz", packed}});
  files_as.push_back(zip);
  files_as.push_back(dfy::test::make_archive(dfy::test::ArchiveKind::tar,
                                             {{"ONE.DSK", files.bytes}}));
  files_as.push_back(Bytes(zip.begin(), zip.begin() + zip.size() / 2));
  for (const Bytes& file : files_as) {
    for (const Command& c : commands) {
      dfy::test::write_file(dir / ("seed-" + std::to_string(n++)),
                            raw_seed(c.op, c.name, c.type, c.source, file));
    }
  }

  // ProDOS volumes: a file of each storage kind and subdirectories, in
  // DOS order and in ProDOS order under the harness's .dsk name, a hybrid
  // disk, and damaged ones (a directory chain that loops, an index entry
  // outside the volume, a subdirectory that points back), each with the
  // commands that read them and some that are refused.
  dfy::test::ProdosVolume volume("FUZZ.VOL");
  dfy::test::ProdosFile text;
  text.type = 0x04;
  text.created = dfy::test::prodos_stamp(18, 1, 13, 9, 9);
  volume.add_file(0, "NOTES", dfy::test::dos_text("HELLO\nWORLD\n"), text);
  dfy::test::ProdosFile binary;
  binary.type = 0x06;
  binary.aux_type = 0x300;
  volume.add_file(0, "CODE", Bytes(1500, 0x60), binary);
  dfy::test::ProdosFile sparse = binary;
  sparse.sparse = true;
  Bytes tree(140000, 0);
  tree[0] = 1;
  tree[139999] = 2;
  volume.add_file(0, "TREE", tree, sparse);
  volume.add_extended_file(0, "FORKED", Bytes(600, 1), Bytes(10, 2));
  // BASIC programs as ProDOS keeps them: no length field before them.
  dfy::test::ProdosFile basic;
  basic.type = 0xFC;
  const Bytes program = applesoft();
  volume.add_file(0, "HELLO", Bytes(program.begin() + 2, program.end()), basic);
  basic.type = 0xFA;
  const Bytes integer = integer_basic();
  volume.add_file(0, "COUNT", Bytes(integer.begin() + 2, integer.end()), basic);
  const int sub = volume.add_directory(0, "SUB");
  dfy::test::ProdosFile lower = text;
  lower.lower_case = 0x1E;
  volume.add_file(volume.add_directory(sub, "INNER"), "HELLO",
                  dfy::test::dos_text("DEEP\n"), lower);
  std::vector<Bytes> volumes{volume.dos_order(),
                             volume.image(&dfy::prodos_order_row)};
  dfy::test::ProdosVolume looping = volume;
  looping.put_u16(5, 2, 3);
  volumes.push_back(looping.dos_order());
  dfy::test::ProdosVolume far_key = volume;
  far_key.put_u16(far_key.directory_key(0), 4 + 0x27 + 0x11, 60000);
  volumes.push_back(far_key.dos_order());
  // The subdirectory (entry 7) points back at the volume directory.
  dfy::test::ProdosVolume back = volume;
  back.put_u16(2, 4 + 7 * 0x27 + 0x11, 2);
  volumes.push_back(back.dos_order());
  Bytes hybrid = volume.dos_order();
  std::copy(files.bytes.begin() + dfy::test::sector_offset(17, 0),
            files.bytes.begin() + dfy::test::sector_offset(18, 0),
            hybrid.begin() + dfy::test::sector_offset(17, 0));
  volumes.push_back(hybrid);
  const std::vector<Command> prodos_commands{
      {Op::dir, "", "", {}},
      {Op::dir_long, "", "", {}},
      {Op::dir_json, "", "", {}},
      {Op::check, "", "", {}},
      {Op::out, "NOTES", "", {}},
      {Op::out, "sub/inner/hello", "", {}},
      {Op::out, "HELLO", "", {}},
      {Op::out, "COUNT", "", {}},
      {Op::out, "SUB", "", {}},
      {Op::out_raw, "TREE", "", {}},
      {Op::out_raw, "FORKED", "", {}},
      {Op::out_hex, "CODE", "", {}},
      {Op::out_disassembly, "CODE", "", {}},
      {Op::out_picture, "CODE", "", {}},
      {Op::out_records, "NOTES", "10", {}},
      {Op::del, "NOTES", "", {}},
      {Op::del, "SUB", "", {}},
      {Op::in, "NEW", "t", dfy::test::bytes_of("TEXT\n")},
      {Op::in, "SUB/INNER/NEW", "BIN.300", Bytes(700, 0x4C)},
      {Op::in, "SUB/BIG", "SYS", Bytes(140000, 0x60)},
      {Op::in, "NEW", "a", dfy::test::bytes_of("10 PRINT 1\n")},
      {Op::in_replace, "NOTES", "t", dfy::test::bytes_of("NEW TEXT\n")},
      {Op::mkdir, "SUB/NEWDIR", "", {}},
      {Op::ren, "NOTES", "", dfy::test::bytes_of("RENAMED")},
      {Op::lock, "CODE", "", {}},
      {Op::vol_set, "", "WORK", {}},
      {Op::check_fix, "", "", {}},
      {Op::dir_json_several, "", "d", Bytes(4096, 0)},
      {Op::check_several, "", "o", Bytes(4096, 0)},
      {Op::unpack, "", "", {}},
      // A ProDOS volume's folder: a directory, files of each form, holes,
      // a locked file and dates.
      {Op::pack, "", "a",
       dfy::test::bytes_of(
           R"({"fs": "prodos", "volume_name": "Fuzz", "total_blocks": 280, )"
           R"("created": "1986-04-01T09:30", "boot": null, "files": [)"
           R"({"path": "D", "type": "DIR", "access": 227, "created": null, )"
           R"("modified": "2024-12-31T23:59", "storage": "directory"},)"
           R"({"path": "D/T", "type": "TXT", "aux_type": 0, "access": 33, )"
           R"("created": null, "modified": null, "storage": "seedling", )"
           R"("form": "text", "file": "e"},)"
           R"({"path": "P", "type": "BAS", "aux_type": 2049, "access": 227, )"
           R"("created": null, "modified": null, "storage": "seedling", )"
           R"("form": "listing", "file": "e"},)"
           R"({"path": "S", "type": "$2A", "aux_type": 7, "access": 227, )"
           R"("created": null, "modified": null, "storage": "sapling", )"
           R"("form": "raw", "file": "e", "sparse": [[1, 3]]}]})")},
      {Op::pack, "", "b",
       dfy::test::bytes_of(
           R"({"fs": "prodos", "volume_name": "BIG", "total_blocks": 1600, )"
           R"("files": [{"path": "F", "type": "BIN", "aux_type": 768, )"
           R"("access": 227, "storage": "extended", "form": "raw", )"
           R"("file": "e", "resource": "e"}]})")},
  };
  for (const Bytes& file : volumes) {
    for (const Command& c : prodos_commands) {
      dfy::test::write_file(dir / ("seed-" + std::to_string(n++)),
                            raw_seed(c.op, c.name, c.type, c.source, file));
    }
  }

  // Apple Pascal volumes: a file of every kind with gaps between them, in
  // DOS order and in ProDOS order under the harness's .dsk name, and
  // damaged directories (files that overlap, run past the volume, have no
  // blocks or a name of no length, a file count past the entries written),
  // each with the commands that read them and some that are refused, and
  // pack of Pascal manifests.
  dfy::test::PascalVolume pascal("FUZZ");
  pascal.add_file("NOTES.TEXT",
                  dfy::test::pascal_text("program x;\n  begin\n  end.\n"),
                  {3, dfy::test::pascal_date(1986, 3, 14)});
  pascal.add_file("SYSTEM.PASCAL", Bytes(1300, 0x60), {2});
  pascal.add_file("DATA", Bytes(700, 0x11), {5, 0, 3});
  Bytes page(8192, 0);
  for (std::size_t i = 0; i < page.size(); i += 41)
    page[i] = static_cast<std::uint8_t>(i * 7);
  pascal.add_file("PIC.FOTO", page, {7, 0, 2});
  pascal.add_file("BAD.00100", Bytes(512, 0), {1});
  std::vector<Bytes> pascal_volumes{pascal.image(&dfy::dos_order_row),
                                    pascal.image(&dfy::prodos_order_row)};
  dfy::test::PascalVolume overlap = pascal;
  overlap.set_entry(3, "DATA", 5, 8, 20, 0);
  pascal_volumes.push_back(overlap.image(&dfy::dos_order_row));
  dfy::test::PascalVolume past_end = pascal;
  past_end.set_entry(2, "SYSTEM.PASCAL", 2, 270, 9000, 600);
  past_end.set_entry(4, "", 7, 40, 30, 512);
  pascal_volumes.push_back(past_end.image(&dfy::dos_order_row));
  dfy::test::PascalVolume counted = pascal;
  counted.set_file_count(77);
  pascal_volumes.push_back(counted.image(&dfy::dos_order_row));
  const std::vector<Command> pascal_commands{
      {Op::dir, "", "", {}},
      {Op::dir_long, "", "", {}},
      {Op::dir_json, "", "", {}},
      {Op::check, "", "", {}},
      {Op::out, "NOTES.TEXT", "", {}},
      {Op::out, "notes.text", "", {}},
      {Op::out, "DATA", "", {}},
      {Op::out_raw, "NOTES.TEXT", "", {}},
      {Op::out_raw, "SYSTEM.PASCAL", "", {}},
      {Op::out_hex, "SYSTEM.PASCAL", "", {}},
      {Op::out_disassembly, "SYSTEM.PASCAL", "", {}},
      {Op::out_picture, "PIC.FOTO", "", {}},
      {Op::out_records, "NOTES.TEXT", "10", {}},
      {Op::out_pattern, "", "", {}},
      {Op::del, "DATA", "", {}},
      {Op::in, "NEW", "t", dfy::test::bytes_of("TEXT\n")},
      {Op::dir_json_several, "", "d", Bytes(4096, 0)},
      {Op::check_several, "", "o", Bytes(4096, 0)},
      {Op::unpack, "", "", {}},
      // pack of a Pascal manifest: as .po ('a'), .nib ('c') and .po.gz
      // ('f'); the folder's "a" is the volume's image, "b" 12,288 bytes.
      {Op::pack, "", "a",
       dfy::test::bytes_of(
           R"({"fs": "pascal", "volume_name": "FUZZ", "blocks": 280, )"
           R"("date_set": "1986-03-14", "reserved": "01020304", "files": [)"
           R"({"name": "A.CODE", "kind": "code", "file": "b", )"
           R"("first_block": 6, "modified": "1979-05-04"}, )"
           R"({"name": "E", "kind_word": 32773, "file": "e", )"
           R"("first_block": 40, "next_block": 40, "last_bytes": 512}, )"
           R"({"name": "N\u00c9", "name_hex": )"
           R"("024ec95100000000000000000000000f", "kind": "text", )"
           R"("file": "b", "first_block": 50, "next_block": 74, )"
           R"("last_bytes": 512, "modified": 40989}], )"
           R"("directory_rest": "303132"})")},
      {Op::pack, "", "c",
       dfy::test::bytes_of(
           R"({"fs": "pascal", "volume_name": "V", "blocks": 280, "files": [)"
           R"({"name": "B", "kind": "data", "file": "b", "first_block": 7, )"
           R"("next_block": 30, "last_bytes": 500, "tail": "0aff"}, )"
           R"({"name": "C", "kind": "foto", "file": "b", "first_block": 20}]})")},
      {Op::pack, "", "f",
       dfy::test::bytes_of(
           R"({"fs": "pascal", "volume_name": "BIG", "blocks": 1600, )"
           R"("boot": "b", "files": [{"name": "A", "kind": "data", )"
           R"("file": "a", "first_block": 6}]})")},
  };
  for (const Bytes& file : pascal_volumes) {
    for (const Command& c : pascal_commands) {
      dfy::test::write_file(dir / ("seed-" + std::to_string(n++)),
                            raw_seed(c.op, c.name, c.type, c.source, file));
    }
  }

  // Whole NIB, WOZ 1 and WOZ 2 files of several disks, sound and damaged,
  // for the commands that read and write them each their own way; the
  // harness's mutator keeps their containers whole.
  std::vector<Bytes> nibble_files;
  const std::vector<TestImage> nibble_disks{files, catalog_loop, booting,
                                            wide_pairs};
  for (const dfy::FormatRow* format :
       {&dfy::nib_row, &dfy::woz1_row, &dfy::woz2_row}) {
    for (const TestImage& disk : nibble_disks) {
      disk.save(dir / "scratch", format);
      nibble_files.push_back(dfy::test::read_file(dir / "scratch"));
      std::filesystem::remove(dir / "scratch");
    }
    // The 13-sector disk as the program writes it and as the tests build
    // it, its free sectors never written.
    old.save(dir / "scratch", format);
    nibble_files.push_back(dfy::test::read_file(dir / "scratch"));
    std::filesystem::remove(dir / "scratch");
    nibble_files.push_back(
        dfy::test::thirteen_sector_file(format, old, never_written));
    // Damaged: a catalog sector's data field, the VTOC's (status 38), a
    // file's data sector, and an address field just before a data field.
    const Bytes sound =
        nibble_files[nibble_files.size() - nibble_disks.size() - 2];
    struct Damage {
      int track;
      int sector;
      long before;  // bytes before the data field's first nibble
    };
    for (const Damage d : {Damage{17, 15, -40}, Damage{17, 0, -40},
                           Damage{18, 14, -40}, Damage{17, 14, 12}}) {
      Bytes damaged = sound;
      const std::size_t field =
          dfy::test::data_field_position(damaged, format, d.track, d.sector);
      const long step = format == &dfy::nib_row ? 1 : 8;
      const long at = static_cast<long>(field) - d.before * step;
      dfy::test::flip_bit(damaged, format, static_cast<std::size_t>(at), 2);
      nibble_files.push_back(damaged);
    }
  }
  const std::vector<Op> nibble_ops{
      Op::dir,           Op::out,         Op::out_raw,
      Op::del,           Op::in,          Op::in_replace,
      Op::check,         Op::dir_json,    Op::lock,
      Op::vol_set,       Op::mkdisk_from, Op::mkdisk_boot,
      Op::check_several, Op::unpack,      Op::dir_long,
      Op::out_hex};
  for (const Bytes& file : nibble_files) {
    for (const Op op : nibble_ops) {
      // The first command of the op in the table above.
      const auto c =
          std::find_if(commands.begin(), commands.end(),
                       [op](const Command& k) { return k.op == op; });
      dfy::test::write_file(dir / ("seed-" + std::to_string(n++)),
                            raw_seed(c->op, c->name, c->type, c->source, file));
    }
  }

  // ProDOS volumes cut short at every length class, named disk.po: an 800K
  // volume whose later files and a directory lie past each cut, in files
  // of whole blocks shorter than a disk, of a disk's blocks, of more (a
  // block volume) and of sizes no whole number of blocks; a 140K volume
  // cut short; a 2IMG whose data is the first blocks, and one whose file
  // ends inside its data.
  dfy::test::ProdosVolume big("FUZZ.BIG", 1600);
  big.add_file(0, "NOTES", dfy::test::dos_text("HELLO\nWORLD\n"), text);
  big.add_file(0, "FILL", Bytes(100000, 0x11), binary);
  const int early = big.add_directory(0, "SUB");
  big.add_file(big.add_directory(early, "INNER"), "HELLO",
               dfy::test::dos_text("DEEP\n"), lower);
  big.add_file(0, "TREE", tree, sparse);
  big.add_file(0, "LATE", Bytes(130000, 0x22), binary);
  big.add_file(big.add_directory(0, "LATER"), "CODE", Bytes(1500, 0x60),
               binary);
  const auto first_bytes = [](const Bytes& bytes, std::size_t count) {
    return Bytes(bytes.begin(),
                 bytes.begin() + static_cast<std::ptrdiff_t>(count));
  };
  std::vector<Bytes> cut_volumes;
  for (const std::size_t length :
       {std::size_t{21504}, std::size_t{100000}, std::size_t{dfy::image_size},
        std::size_t{dfy::image_size} + 512, std::size_t{200000},
        std::size_t{230400}}) {
    cut_volumes.push_back(first_bytes(big.blocks, length));
  }
  const Bytes small = volume.image(&dfy::prodos_order_row);
  cut_volumes.push_back(first_bytes(small, 21504));
  cut_volumes.push_back(first_bytes(small, 100001));
  const Bytes two_img = dfy::test::image_of_blocks(
      first_bytes(big.blocks, 450 * 512), &dfy::two_img_blocks_row);
  cut_volumes.push_back(two_img);
  cut_volumes.push_back(first_bytes(two_img, two_img.size() - 1000));
  std::vector<Command> cut_commands = prodos_commands;
  cut_commands.insert(cut_commands.end(),
                      {{Op::out_raw, "LATE", "", {}},
                       {Op::out, "LATER/CODE", "", {}},
                       {Op::block, "", "300", {}},
                       {Op::in, "NEW", "BIN", Bytes(60000, 0x4C)}});
  for (const Bytes& file : cut_volumes) {
    for (const Command& c : cut_commands) {
      dfy::test::write_file(
          dir / ("seed-" + std::to_string(n++)),
          raw_seed(c.op, c.name, c.type, c.source, file, true));
    }
  }

  // The ProDOS volume in NIB, WOZ 1 and WOZ 2 files with a directory block
  // that cannot be read: a data field of the volume directory's key block,
  // of its second block, of SUB's and of INNER's key block fails its
  // checksum; and the bit map block's.
  // (INNER is the directory made after SUB.)
  const std::vector<std::uint32_t> damaged_blocks{
      2, 3, volume.directory_key(sub), volume.directory_key(sub + 1), 6};
  for (const dfy::FormatRow* format :
       {&dfy::nib_row, &dfy::woz1_row, &dfy::woz2_row}) {
    const Bytes sound = volume.image(format);
    for (const std::uint32_t block : damaged_blocks) {
      Bytes damaged = sound;
      const auto track = static_cast<int>(block / 8);
      const int sector = dfy::block_half_sector(block, block % 2);
      const std::size_t field =
          dfy::test::data_field_position(damaged, format, track, sector);
      const std::size_t step = format == &dfy::nib_row ? 1 : 8;
      dfy::test::flip_bit(damaged, format, field + 40 * step, 2);
      for (const Command& c : prodos_commands) {
        dfy::test::write_file(
            dir / ("seed-" + std::to_string(n++)),
            raw_seed(c.op, c.name, c.type, c.source, damaged));
      }
    }
  }
  return 0;
}
