// libFuzzer harness: runs one dfy command per input, in this process, on a
// fuzzed image with a fuzzed name, type argument and source, or dir, dir -j
// or check over several images made from them. A failing run comes back
// through the exit hook; every run must leave the streams closed and the
// run context as a fresh run finds it.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "cli/front_end.h"
#include "cli/mkdisk.h"
#include "container/container.h"
#include "core/disk_geometry.h"
#include "core/fatal.h"
#include "core/run_context.h"
#include "fuzz_input.h"
#include "image/image_writer.h"

namespace {

struct FatalExit {
  dfy::ExitStatus code;
};

[[noreturn]] void throw_exit(dfy::ExitStatus code) {
  throw FatalExit{code};
}

std::string work_dir;

void write_file(const std::string& path, const std::vector<std::uint8_t>& b) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) std::abort();
  if (!b.empty()) std::fwrite(b.data(), 1, b.size(), f);
  std::fclose(f);
}

std::vector<std::uint8_t> read_file(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) std::abort();
  for (int c = std::getc(f); c != EOF; c = std::getc(f))
    bytes.push_back(static_cast<std::uint8_t>(c));
  std::fclose(f);
  return bytes;
}

// What fatal_exit must leave: no stream open, no name, no entry, no VTOC.
bool is_fresh(const dfy::RunContext& rc) {
  const auto zero = [](const auto& record) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(&record);
    for (std::size_t i = 0; i < sizeof record; ++i) {
      if (bytes[i] != 0) return false;
    }
    return true;
  };
  if (!zero(rc.new_name)) return false;
  return rc.image == nullptr && rc.image_name == nullptr &&
         rc.folder_name == nullptr && rc.format_word == nullptr &&
         rc.cleanup == nullptr && rc.input == nullptr && rc.output == nullptr &&
         rc.host_name == nullptr && rc.open_mode == nullptr &&
         zero(rc.target_name) && zero(rc.entry) && zero(rc.vtoc) &&
         rc.raw == 0 && rc.file_type == 0 && rc.import_type == nullptr &&
         rc.base_address == 0 && rc.sectors_allocated == 0 &&
         rc.entry_pos == 0 && rc.record_length == 0 &&
         rc.type_argument == nullptr && rc.sources.empty() &&
         rc.verdict == dfy::ExitStatus::success;
}

// The new name of ren: the first 40 source bytes, NUL read as 'A' since an
// argument cannot hold one.
std::string new_name(const std::vector<std::uint8_t>& source) {
  std::string name;
  for (std::size_t i = 0; i < source.size() && i < 40; ++i) {
    name.push_back(source[i] == 0 ? 'A' : static_cast<char>(source[i]));
  }
  return name;
}

// A host file's name from the fuzzed name: every byte a name cannot hold
// ('/' and NUL) as '_', and a name of its own for one that names no file.
std::string host_file_name(const std::string& name) {
  std::string out;
  for (const char c : name)
    out.push_back(c == '/' || c == '\0' ? '_' : c);
  if (out.empty() || out == "." || out == "..") out = "b.txt";
  return out;
}

// The image pack makes: named by the type argument's letters, so that
// every format is tried.
std::string packed_name(const std::string& type) {
  static const char* const extensions[] = {
      ".dsk", ".po", ".2mg", ".nib", ".woz", ".dsk.gz", ".po.gz", ".woz.gz"};
  const std::size_t pick = type.empty() ? 0
                                        : static_cast<unsigned char>(type[0]) %
                                              std::size(extensions);
  return work_dir + "/packed" + extensions[pick];
}

// The files of a folder, to show that pack left nothing behind.
std::set<std::string> names_in(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& item : std::filesystem::directory_iterator(folder)) {
    names.insert(item.path().filename().string());
  }
  return names;
}

// The folder pack reads: the fuzzed manifest and two files it may name.
void prepare_pack_folder(const dfy::fuzz::Input& in) {
  const std::string folder = work_dir + "/folder";
  // The source of in naps: a host name that ends in the type argument,
  // which holds no '/'.
  std::string naps_source = work_dir + "/source#";
  for (const char c : in.type)
    naps_source.push_back(c == '/' || c == '\0' ? '_' : c);
  std::filesystem::create_directory(folder);
  write_file(folder + "/disk.json", in.source);
  write_file(folder + "/a", in.image);
  std::vector<std::uint8_t> boot(
      in.image.begin(),
      in.image.begin() + static_cast<std::ptrdiff_t>(
                             std::min<std::size_t>(in.image.size(), 12288)));
  boot.resize(12288, 0);
  write_file(folder + "/b", boot);
  // An empty file, for the manifest's empty files.
  write_file(folder + "/e", std::vector<std::uint8_t>{});
}

// What check prints, seen as it is written: its size, its newlines and
// its last bytes. A damaged disk can make a report of millions of lines,
// so nothing more is kept and nothing goes to a file.
struct ReportSink {
  std::uint64_t bytes = 0;
  std::uint64_t newlines = 0;
  std::string tail;  // the last bytes, enough for the summary line
};

ssize_t sink_write(void* cookie, const char* data, std::size_t size) {
  auto& sink = *static_cast<ReportSink*>(cookie);
  sink.bytes += size;
  for (std::size_t i = 0; i < size; ++i)
    sink.newlines += data[i] == '\n' ? 1 : 0;
  constexpr std::size_t keep = 96;
  sink.tail.append(data + (size > keep ? size - keep : 0),
                   size > keep ? keep : size);
  if (sink.tail.size() > keep) sink.tail.erase(0, sink.tail.size() - keep);
  return static_cast<ssize_t>(size);
}

// Standard output goes to the sink while check runs (the C library lets a
// program put another stream in stdout's place).
struct StdoutToSink {
  std::FILE* saved = nullptr;
  std::FILE* stream = nullptr;

  void begin(ReportSink& sink) {
    std::fflush(stdout);
    stream = fopencookie(
        &sink, "w",
        cookie_io_functions_t{nullptr, sink_write, nullptr, nullptr});
    if (stream == nullptr) std::abort();
    saved = stdout;
    stdout = stream;
  }
  void end() {
    if (stream == nullptr) return;
    std::fclose(stream);
    stdout = saved;
    stream = nullptr;
  }
};

// The most finding lines that check may print for an image. A sector of
// zeros holds no entry and no pair and ends any chain it is on, so with K
// sectors that are not all zero (those past the end of a short image read
// as 0xFF) a chain visits at most K + 1 sectors, the catalog holds at most
// 7K live files and a file at most 122K pairs. Each file has at most three
// lines besides its pairs outside the disk, and those have a line each for
// the first 16 and one line for the rest; each sector has one line per
// claim after its first and at most two more (cannot be read, and marked
// free or not used). The sectors of an image in any other format than DOS
// order do not lie as they are in the file, so every one counts. (In
// ProDOS order a sector image's sectors only move within their tracks, so
// the count of those not all zero is the same.) The run has closed the
// image and forgotten its format by now: a file that starts with a
// container's signature or is longer than a disk counts every sector.
std::uint64_t check_line_bound(const std::vector<std::uint8_t>& image) {
  std::uint64_t k = 0;
  const auto starts_with = [&](const char* magic) {
    return image.size() >= 4 && std::memcmp(image.data(), magic, 4) == 0;
  };
  const bool dos_order = image.size() <= dfy::image_size &&
                         !starts_with("2IMG") && !starts_with("WOZ1") &&
                         !starts_with("WOZ2");
  for (std::size_t i = 0; i < dfy::max_sector_count; ++i) {
    if (!dos_order) {
      ++k;
      continue;
    }
    const std::size_t begin = i * dfy::sector_size;
    bool zero = begin + dfy::sector_size <= image.size();
    for (std::size_t b = begin; zero && b < begin + dfy::sector_size; ++b)
      zero = image[b] == 0;
    if (!zero) ++k;
  }
  const std::uint64_t files = 7 * k;
  const std::uint64_t pairs = 122 * k;
  const std::uint64_t claims = 1 + (k + 1) + files * (k + 1 + pairs);
  const std::uint64_t pair_lines = std::min<std::uint64_t>(pairs, 16 + 1);
  // One more line for a sector image of another length than a disk's.
  return 2 + files * (3 + pair_lines) + claims + 2 * dfy::max_sector_count;
}

// A line is at most a sector and two quoted 30-character names long; on a
// ProDOS volume, a block and two quoted paths of up to 65 names.
constexpr std::uint64_t longest_check_line = 2 * 65 * 16 + 128;

// The number of findings a summary line states, or -1 for any other text.
long long summary_count(const std::string& line) {
  if (line == "No problems found.\n") return 0;
  if (line == "1 problem found.\n") return 1;
  const std::size_t digits = line.find(' ');
  if (digits == std::string::npos || digits == 0 || digits > 12) return -1;
  const long long n = std::stoll(line.substr(0, digits));
  return n >= 2 && line == std::to_string(n) + " problems found.\n" ? n : -1;
}

// check's report: finding lines, then a summary that counts what they name;
// status 0 with none, 37 with some, and a report no longer than the bound. A
// name may hold newlines, so a finding has at least one.
void expect_sound_report(const ReportSink& sink, int status,
                         const std::vector<std::uint8_t>& image) {
  // Refused before anything is printed: an image that is no disk, or a
  // nibble image whose VTOC cannot be read. check reads on past every
  // other sector it cannot read.
  if (status == static_cast<int>(dfy::ExitStatus::not_dos33_image) ||
      status == static_cast<int>(dfy::ExitStatus::unreadable_sector) ||
      status == static_cast<int>(dfy::ExitStatus::image_refused)) {
    if (sink.bytes != 0) std::abort();
    return;
  }
  const std::string& tail = sink.tail;
  if (tail.empty() || tail.back() != '\n') std::abort();
  const std::size_t before = tail.rfind('\n', tail.size() - 2);
  if (before == std::string::npos && sink.bytes != tail.size()) std::abort();
  const std::size_t summary_start =
      before == std::string::npos ? 0 : before + 1;
  const long long findings = summary_count(tail.substr(summary_start));
  if (findings < 0) std::abort();
  const auto n = static_cast<std::uint64_t>(findings);
  const int expected_status =
      n == 0 ? 0 : static_cast<int>(dfy::ExitStatus::check_found_problems);
  if (status != expected_status) std::abort();
  if (n > check_line_bound(image)) std::abort();
  // One line may name several findings (a run of blocks, a bad pointer
  // repeated), but findings have a line at least.
  if (n != 0 && sink.newlines < 2) std::abort();
  if (sink.bytes > (n + 1) * longest_check_line) std::abort();
}

// The images of a run over several: the image, the same disk in another
// format, that file as a gzip stream, an image that does not exist (when
// the name is not empty), and the source as an image.
std::vector<std::string> several_images(const dfy::fuzz::Input& in,
                                        const std::string& image,
                                        const std::string& source) {
  constexpr const dfy::FormatRow* formats[] = {
      &dfy::nib_row,         &dfy::dos_order_row,      &dfy::prodos_order_row,
      &dfy::two_img_dos_row, &dfy::two_img_prodos_row, &dfy::woz1_row,
      &dfy::woz2_row};
  constexpr const char* extensions[] = {".nib", ".dsk", ".po", ".2mg",
                                        ".2mg", ".woz", ".woz"};
  const std::size_t pick =
      in.type.empty()
          ? 0
          : static_cast<unsigned char>(in.type[0]) % std::size(formats);
  std::vector<std::uint8_t> disk(in.image);
  disk.resize(dfy::image_size, 0xFF);
  const auto file = dfy::encode_image(
      dfy::DiskData(disk.data(), dfy::image_size), *formats[pick], 254);
  const std::string second = work_dir + "/second" + extensions[pick];
  write_file(second, std::vector<std::uint8_t>(file.begin(), file.end()));
  const std::string packed = second + ".gz";
  std::FILE* gz = std::fopen(packed.c_str(), "wb");
  if (gz == nullptr ||
      !dfy::write_new_image_file(gz,
                                 dfy::DiskData(disk.data(), dfy::image_size),
                                 *formats[pick], 254, true) ||
      std::fclose(gz) != 0) {
    std::abort();
  }
  std::vector<std::string> names{image, second, packed};
  if (!in.name.empty()) names.push_back(work_dir + "/missing.dsk");
  names.push_back(source);
  return names;
}

// The closing line of check over `images` images: the count of images
// with problems, at least one when an image failed, and the status.
void expect_sound_summary(const ReportSink& sink, int status,
                          std::size_t images) {
  const std::string& tail = sink.tail;
  if (tail.empty() || tail.back() != '\n') std::abort();
  const std::size_t before = tail.rfind('\n', tail.size() - 2);
  const std::string line =
      tail.substr(before == std::string::npos ? 0 : before + 1);
  const std::string n = std::to_string(images);
  if (line == "No problems found in " + n + " images.\n") {
    if (status != 0) std::abort();
    return;
  }
  const std::string ending = " of " + n + " images have problems.\n";
  if (line.size() <= ending.size() ||
      line.compare(line.size() - ending.size(), ending.size(), ending) != 0) {
    std::abort();
  }
  const long long k = std::stoll(line.substr(0, line.size() - ending.size()));
  if (k < 1 || k > static_cast<long long>(images) || status == 0) std::abort();
}

// check of an archive of several images is a run over its members: the
// closing line counts them, as many as the report shows under their own
// name lines, which the tail cannot count; the count it states is taken.
void expect_sound_collection(const ReportSink& sink, int status) {
  const std::string& tail = sink.tail;
  if (tail.empty() || tail.back() != '\n') std::abort();
  const std::size_t before = tail.rfind('\n', tail.size() - 2);
  const std::string line =
      tail.substr(before == std::string::npos ? 0 : before + 1);
  const std::size_t images = line.find(" images");
  const std::size_t number = line.rfind(' ', images - 1);
  if (images == std::string::npos || number == std::string::npos) std::abort();
  const std::string digits = line.substr(number + 1, images - number - 1);
  if (digits.empty() || digits.size() > 6 ||
      digits.find_first_not_of("0123456789") != std::string::npos) {
    std::abort();
  }
  expect_sound_summary(sink, status, std::stoul(digits));
}

// The commands that read the image and write only elsewhere, if at all.
bool reads_only(dfy::fuzz::Op op) {
  using dfy::fuzz::Op;
  switch (op) {
    case Op::dir:
    case Op::dir_long:
    case Op::dir_json:
    case Op::dir_deleted:
    case Op::dir_several:
    case Op::dir_json_several:
    case Op::check:
    case Op::check_several:
    case Op::out:
    case Op::out_raw:
    case Op::out_records:
    case Op::out_picture:
    case Op::out_hex:
    case Op::out_disassembly:
    case Op::out_applesingle:
    case Op::vol:
    case Op::sector:
    case Op::sector_raw:
    case Op::block:
    case Op::block_raw:
    case Op::unpack:
    case Op::mkdisk_boot:
    case Op::mkdisk_from:
      return true;
    default:
      return false;
  }
}

}  // namespace

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size,
                                        std::size_t max_size);

// Most mutations of a whole nibble image break its container (a WOZ
// chunk's size, a NIB's length), which the program refuses before it
// decodes a track. So three times in four such an input keeps its
// container: one track's nibbles or bits are changed in place, by the
// fuzzer's own mutations or by a few bit flips, and a WOZ file's CRC is
// made whole again. Every other input, and the fourth time, is mutated as
// libFuzzer mutates.
extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data,
                                               std::size_t size,
                                               std::size_t max_size,
                                               unsigned int seed) {
  std::minstd_rand random(seed);
  const std::size_t at = dfy::fuzz::raw_image_offset(data, size);
  if (at != 0 && random() % 4 != 0) {
    std::uint8_t* image = data + at;
    const std::vector<dfy::fuzz::ByteRange> tracks =
        dfy::fuzz::nibble_track_ranges(image, size - at);
    if (!tracks.empty()) {
      const dfy::fuzz::ByteRange track = tracks[random() % tracks.size()];
      std::uint8_t* bytes = image + track.offset;
      if (random() % 2 == 0) {
        // What it leaves past a shorter result stays as it was.
        LLVMFuzzerMutate(bytes, track.length, track.length);
      } else {
        const unsigned flips = 1 + random() % 16;
        for (unsigned i = 0; i < flips; ++i) {
          const std::size_t bit = random() % (track.length * 8);
          bytes[bit / 8] ^= static_cast<std::uint8_t>(0x80 >> (bit % 8));
        }
      }
      dfy::fuzz::update_woz_crc(image, size - at);
      return size;
    }
  }
  return LLVMFuzzerMutate(data, size, max_size);
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/dfy-fuzz-XXXXXX";
  if (mkdtemp(pattern) == nullptr) std::abort();
  work_dir = pattern;
  dfy::set_exit_hook(throw_exit);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const dfy::fuzz::Input in = dfy::fuzz::decode(data, size);
  const std::string image = work_dir + (in.po_name ? "/disk.po" : "/disk.dsk");
  const std::string source = work_dir + "/source";
  const std::string dest = work_dir + "/dest";
  const std::string folder = work_dir + "/folder";
  // The source of in naps: a host name that ends in the type argument,
  // which holds no '/'.
  std::string naps_source = work_dir + "/source#";
  for (const char c : in.type)
    naps_source.push_back(c == '/' || c == '\0' ? '_' : c);
  std::set<std::string> names_before;
  write_file(image, in.image);
  write_file(source, in.source);

  std::vector<std::string> args{"dfy"};
  switch (in.op) {
    case dfy::fuzz::Op::dir:
      args.insert(args.end(), {"dir", image});
      break;
    case dfy::fuzz::Op::out:
      args.insert(args.end(), {"out", image, in.name, dest});
      break;
    case dfy::fuzz::Op::out_raw:
      args.insert(args.end(), {"out", "-r", image, in.name, dest});
      break;
    case dfy::fuzz::Op::del:
      args.insert(args.end(), {"del", image, in.name});
      break;
    case dfy::fuzz::Op::in:
      args.insert(args.end(), {"in", in.type, image, in.name, source});
      break;
    case dfy::fuzz::Op::in_raw:
      args.insert(args.end(), {"in", "-r", in.type, image, in.name, source});
      break;
    case dfy::fuzz::Op::lock:
      args.insert(args.end(), {"lock", image, in.name});
      break;
    case dfy::fuzz::Op::unlock:
      args.insert(args.end(), {"unlock", image, in.name});
      break;
    case dfy::fuzz::Op::ren:
      args.insert(args.end(), {"ren", image, in.name, new_name(in.source)});
      break;
    case dfy::fuzz::Op::dir_json:
      args.insert(args.end(), {"dir", "-j", image});
      break;
    case dfy::fuzz::Op::check:
      args.insert(args.end(), {"check", image});
      break;
    case dfy::fuzz::Op::in_replace:
      args.insert(args.end(), {"in", "-f", in.type, image, in.name, source});
      break;
    case dfy::fuzz::Op::vol:
      args.insert(args.end(), {"vol", image});
      break;
    case dfy::fuzz::Op::vol_set:
      args.insert(args.end(), {"vol", image, in.type});
      break;
    case dfy::fuzz::Op::mkdisk_boot:
      if (in.type.starts_with('p')) {
        args = {"dfy-mkdisk", "--fs", "prodos", "--boot", image, dest};
        break;
      }
      args = {"dfy-mkdisk", "--boot", image, dest};
      if (!in.name.empty()) args.insert(args.end(), {"--greeting", in.name});
      break;
    case dfy::fuzz::Op::mkdisk_from:
      if (in.type.starts_with('p')) {
        args = {"dfy-mkdisk", "--fs", "prodos", "--from", image, dest};
        break;
      }
      args = {"dfy-mkdisk", "--from", image, dest};
      break;
    case dfy::fuzz::Op::dir_several:
      args.push_back("dir");
      break;
    case dfy::fuzz::Op::dir_json_several:
      args.insert(args.end(), {"dir", "-j"});
      break;
    case dfy::fuzz::Op::check_several:
      args.push_back("check");
      break;
    case dfy::fuzz::Op::unpack:
      args.insert(args.end(), {"unpack", image, folder});
      break;
    case dfy::fuzz::Op::pack:
      prepare_pack_folder(in);
      args.insert(args.end(), {"pack", folder, packed_name(in.type)});
      break;
    case dfy::fuzz::Op::dir_long:
      args.insert(args.end(), {"dir", "-l", image});
      break;
    case dfy::fuzz::Op::out_records:
      args.insert(args.end(), {"out", "-l", in.type, image, in.name, dest});
      break;
    case dfy::fuzz::Op::out_picture:
      args.insert(args.end(), {"out", "-p", image, in.name, dest});
      break;
    case dfy::fuzz::Op::out_hex:
      args.insert(args.end(), {"out", "-x", image, in.name, dest});
      break;
    case dfy::fuzz::Op::out_disassembly:
      args.insert(args.end(), {"out", "-d"});
      if (!in.type.empty()) args.push_back("--65c02");
      args.insert(args.end(), {image, in.name, dest});
      break;
    case dfy::fuzz::Op::sector:
      args.insert(args.end(), {"sector", image, in.type, in.name});
      break;
    case dfy::fuzz::Op::sector_raw:
      args.insert(args.end(), {"sector", "-r", image, in.type, in.name, dest});
      break;
    case dfy::fuzz::Op::sector_write:
      args.insert(args.end(),
                  {"sector", "-w", image, in.type, in.name, source});
      break;
    case dfy::fuzz::Op::out_pattern:
      std::filesystem::create_directory(folder);
      args.insert(args.end(), {"out", "-v"});
      if (!in.type.empty()) args.push_back("-r");
      args.insert(args.end(), {image, in.name + "*", folder});
      break;
    case dfy::fuzz::Op::del_pattern:
      args.insert(args.end(), {"del", "-v", image, in.name + "*"});
      break;
    case dfy::fuzz::Op::lock_pattern:
      args.insert(args.end(), {"lock", "-v", image, in.name + "?*"});
      break;
    case dfy::fuzz::Op::undel:
      args.insert(args.end(), {"undel", image, in.name});
      break;
    case dfy::fuzz::Op::dir_deleted:
      args.insert(args.end(), {"dir", "-d", image});
      break;
    case dfy::fuzz::Op::check_fix:
      args.insert(args.end(), {"check", "--fix", image});
      break;
    case dfy::fuzz::Op::block:
      args.insert(args.end(), {"block", image, in.type});
      break;
    case dfy::fuzz::Op::block_raw:
      args.insert(args.end(), {"block", "-r", image, in.type, dest});
      break;
    case dfy::fuzz::Op::block_write:
      args.insert(args.end(), {"block", "-w", image, in.type, source});
      break;
    case dfy::fuzz::Op::mkdir:
      args.insert(args.end(), {"mkdir", image, in.name});
      break;
    case dfy::fuzz::Op::in_many: {
      std::filesystem::create_directory(folder);
      const std::string second = folder + "/" + host_file_name(in.name);
      write_file(second, in.source);
      args.insert(args.end(),
                  {"in", "-m", "-v", in.type, image, source, second});
      break;
    }
    case dfy::fuzz::Op::in_applesingle:
      args.push_back("in");
      if (!in.type.empty()) args.push_back("-f");
      args.insert(args.end(), {"as", image, in.name, source});
      break;
    case dfy::fuzz::Op::out_applesingle:
      args.insert(args.end(), {"out", "--as", image, in.name, dest});
      break;
    case dfy::fuzz::Op::out_naps:
      std::filesystem::create_directory(folder);
      args.insert(args.end(), {"out", "--naps", image, in.name + "*", folder});
      break;
    case dfy::fuzz::Op::in_naps:
      write_file(naps_source, in.source);
      args.insert(args.end(), {"in", "naps", image, in.name, naps_source});
      break;
  }
  const bool mkdisk = in.op == dfy::fuzz::Op::mkdisk_boot ||
                      in.op == dfy::fuzz::Op::mkdisk_from;
  // dfy-mkdisk never overwrites: a disk it made in the last run goes.
  std::filesystem::remove(dest);
  // What a failed pack must leave: the files here now, but its folder.
  if (in.op == dfy::fuzz::Op::pack) {
    names_before = names_in(work_dir);
    names_before.erase("folder");
  }
  const bool several = in.op == dfy::fuzz::Op::dir_several ||
                       in.op == dfy::fuzz::Op::dir_json_several ||
                       in.op == dfy::fuzz::Op::check_several;
  std::size_t image_count = 1;
  // Whether one of the images is an archive, which stands for one image
  // or more of the run, as many as it holds.
  bool with_archive = false;
  if (several) {
    const std::vector<std::string> names = several_images(in, image, source);
    args.insert(args.end(), names.begin(), names.end());
    image_count = names.size();
    for (const std::string& name : names)
      with_archive = with_archive || dfy::names_an_archive(name.c_str());
  }
  // An archive of several images given to check is a run over them.
  const bool archive_of_several =
      in.op == dfy::fuzz::Op::check &&
      dfy::archive_holds_several_images(image.c_str());
  const bool captured = in.op == dfy::fuzz::Op::check ||
                        in.op == dfy::fuzz::Op::check_fix ||
                        in.op == dfy::fuzz::Op::check_several ||
                        in.op == dfy::fuzz::Op::dir_json_several;
  const bool quiet =
      in.op == dfy::fuzz::Op::dir || in.op == dfy::fuzz::Op::dir_long ||
      in.op == dfy::fuzz::Op::dir_several || in.op == dfy::fuzz::Op::vol ||
      in.op == dfy::fuzz::Op::sector || in.op == dfy::fuzz::Op::dir_deleted ||
      in.op == dfy::fuzz::Op::block;
  std::vector<char*> argv;
  for (std::string& a : args)
    argv.push_back(a.data());
  argv.push_back(nullptr);

  ReportSink report;
  StdoutToSink capture;
  // The listings of dir, dir -l and vol go to a stream of their own, which
  // they leave open as every command does; the process's stream is put
  // back after them.
  std::FILE* const process_stdout = stdout;
  if (captured) capture.begin(report);
  if (quiet) {
    stdout = std::fopen("/dev/null", "w");
    if (stdout == nullptr) std::abort();
  }
  int status = 0;
  try {
    status =
        mkdisk
            ? dfy::run_mkdisk(static_cast<int>(args.size()), argv.data())
            : dfy::run_command_line(static_cast<int>(args.size()), argv.data());
    // A successful run has closed every stream it opened.
    if (dfy::run_context.image != nullptr ||
        dfy::run_context.input != nullptr ||
        dfy::run_context.output != nullptr) {
      std::abort();
    }
    dfy::run_context = dfy::RunContext{};
  } catch (const FatalExit& e) {
    if (!is_fresh(dfy::run_context)) std::abort();
    status = static_cast<int>(e.code);
  }
  // A failed write on standard output must not mark the next run's output
  // as failed.
  capture.end();
  if (quiet) std::fclose(stdout);
  stdout = process_stdout;
  std::clearerr(stdout);
  if (in.op == dfy::fuzz::Op::check && archive_of_several) {
    expect_sound_collection(report, status);
  } else if (in.op == dfy::fuzz::Op::check) {
    expect_sound_report(report, status, in.image);
  }
  if (in.op == dfy::fuzz::Op::check_several && with_archive) {
    expect_sound_collection(report, status);
  } else if (in.op == dfy::fuzz::Op::check_several) {
    expect_sound_summary(report, status, image_count);
  }
  // One line for each image, the document or the error object (at least
  // one for an archive); an image that does not exist fails the run.
  if (in.op == dfy::fuzz::Op::dir_json_several &&
      ((with_archive ? report.newlines < image_count
                     : report.newlines != image_count) ||
       (!in.name.empty() && status == 0))) {
    std::abort();
  }
  if (in.op == dfy::fuzz::Op::unpack) {
    // A failed unpack leaves no folder; one that found damaged files
    // (status 37) keeps it, with every other file. The folder is removed.
    const bool kept =
        status == 0 ||
        status == static_cast<int>(dfy::ExitStatus::check_found_problems);
    if (kept != std::filesystem::exists(folder)) std::abort();
    std::filesystem::remove_all(folder);
  }
  if (in.op == dfy::fuzz::Op::pack) {
    // A failed pack leaves nothing beside the target; a made image is
    // removed, and so is the folder.
    const std::string packed = packed_name(in.type);
    if ((status == 0) != std::filesystem::exists(packed)) std::abort();
    std::filesystem::remove(packed);
    std::filesystem::remove_all(folder);
    if (names_in(work_dir) != names_before) std::abort();
  }
  if (in.op == dfy::fuzz::Op::out_pattern) {
    // The folder was empty: no host name can exist already, and the
    // image is only read. The folder is removed.
    if (status == static_cast<int>(dfy::ExitStatus::destination_exists) ||
        read_file(image) != in.image) {
      std::abort();
    }
    std::filesystem::remove_all(folder);
  }
  // del of a pattern that meets a locked file deletes nothing.
  if (in.op == dfy::fuzz::Op::del_pattern &&
      status == static_cast<int>(dfy::ExitStatus::file_locked) &&
      read_file(image) != in.image) {
    std::abort();
  }
  // in as of a source that is no AppleSingle file, and in naps of a name
  // that keeps no type, write nothing.
  if (((in.op == dfy::fuzz::Op::in_applesingle &&
        status == static_cast<int>(dfy::ExitStatus::not_applesingle)) ||
       (in.op == dfy::fuzz::Op::in_naps &&
        status == static_cast<int>(dfy::ExitStatus::bad_type_modifier))) &&
      read_file(image) != in.image) {
    std::abort();
  }
  if (in.op == dfy::fuzz::Op::in_naps) std::filesystem::remove(naps_source);
  // out --naps made its files in an empty folder: none existed already,
  // and the image is only read. The folder is removed.
  if (in.op == dfy::fuzz::Op::out_naps) {
    if (status == static_cast<int>(dfy::ExitStatus::destination_exists) ||
        read_file(image) != in.image) {
      std::abort();
    }
    std::filesystem::remove_all(folder);
  }
  // undel writes nothing when it refuses, nor check --fix when it does not
  // mend.
  const bool refused_undel =
      in.op == dfy::fuzz::Op::undel &&
      (status == static_cast<int>(dfy::ExitStatus::undel_refused) ||
       status == static_cast<int>(dfy::ExitStatus::del_not_found) ||
       status == static_cast<int>(dfy::ExitStatus::in_file_exists));
  const bool unmended =
      in.op == dfy::fuzz::Op::check_fix &&
      status == static_cast<int>(dfy::ExitStatus::check_found_problems);
  // block -w writes nothing when it refuses the block, the source or a
  // half of the block it cannot write.
  const bool refused_block =
      in.op == dfy::fuzz::Op::block_write &&
      (status == static_cast<int>(dfy::ExitStatus::no_such_sector) ||
       status == static_cast<int>(dfy::ExitStatus::not_a_sector) ||
       status == static_cast<int>(dfy::ExitStatus::unreadable_sector));
  // in -m checks every name before it writes anything.
  const bool refused_names =
      in.op == dfy::fuzz::Op::in_many &&
      (status == static_cast<int>(dfy::ExitStatus::in_file_exists) ||
       status == static_cast<int>(dfy::ExitStatus::in_bad_first_char) ||
       status == static_cast<int>(dfy::ExitStatus::in_comma_in_name) ||
       status == static_cast<int>(dfy::ExitStatus::bad_prodos_name));
  if (in.op == dfy::fuzz::Op::in_many) std::filesystem::remove_all(folder);
  if ((refused_undel || unmended || refused_block || refused_names) &&
      read_file(image) != in.image) {
    std::abort();
  }
  // A refused image is left exactly as it was (one that holds no volume
  // dfy reads too), and so is an archive or a gzip image that cannot be
  // written.
  if ((status == static_cast<int>(dfy::ExitStatus::image_refused) ||
       status == static_cast<int>(dfy::ExitStatus::image_not_replaceable) ||
       status == static_cast<int>(dfy::ExitStatus::not_dos33_image)) &&
      read_file(image) != in.image) {
    std::abort();
  }
  // A command that only reads the image leaves it as it was, whatever it
  // holds: a volume cut short, a block that cannot be read.
  if (reads_only(in.op) && read_file(image) != in.image) std::abort();
  return 0;
}
