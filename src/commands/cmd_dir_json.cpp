// dir -j: the catalog as one JSON object on one line, then a newline:
//
//   {"image":"<image argument>","volume":254,"dos_release":3,
//    "free_sectors":486,"files":[
//    {"name":"HELLO","type":"A","type_code":2,"locked":false,"sectors":2,
//     "track":18,"sector":15,"length":37}, ...],"format":"dsk",
//    "compression":"none"}
//
// (one line in the output). Files come in catalog order. "length" (types A
// and I) and "address" with "length" (type B) come from the first bytes of
// the file's first data sector; a first list or first pair that is 0/0 or
// outside the disk leaves them out, so damage never ends the listing.
//
// Nothing reaches standard output before the catalog walk has ended: the
// document after the image name is built in a buffer sized for the longest
// walk, and the image name, known from the start, is written just before
// it. A catalog that loops or links outside the disk ends the run with
// standard output empty.
#include <array>
#include <cassert>
#include <cstddef>
#include <cstdio>
#include <span>
#include <string_view>

#include "commands/commands.h"
#include "commands/file_facts.h"
#include "commands/file_system.h"
#include "commands/json_text.h"
#include "container/container.h"
#include "core/run_context.h"
#include "dos33/disk_shape.h"
#include "dos33/vtoc.h"
#include "image/disk_image.h"
#include "types/file_types.h"

namespace dfy {

const char dir_json_usage[] = "usage: dfy dir -j <dsk_image>\n";
namespace {

// What the object of one file says.
struct FileFacts {
  AppleName name;           // bit 7 cleared
  std::size_t name_length;  // trailing blanks removed
  char letter;
  std::uint8_t type_code;
  bool locked;
  std::uint16_t sectors;
  TrackSector list;
  bool has_address;
  std::uint16_t address;
  bool has_length;
  std::uint16_t length;
};

// A sink that only counts, for the size bounds below.
struct CountingSink {
  std::size_t size = 0;
  constexpr void put(char) { ++size; }
};

struct StreamSink {
  std::FILE* stream;
  void put(char c) { putc_unlocked(c, stream); }
};

template <typename Sink>
constexpr void put_file(Sink& out, const FileFacts& file) {
  put_text(out, "{\"name\":\"");
  for (std::size_t i = 0; i < file.name_length; ++i)
    put_string_byte(out, file.name[i]);
  put_text(out, "\",\"type\":\"");
  put_string_byte(out, static_cast<std::uint8_t>(file.letter));
  put_text(out, "\",\"type_code\":");
  put_number(out, file.type_code);
  put_text(out, file.locked ? ",\"locked\":true" : ",\"locked\":false");
  put_text(out, ",\"sectors\":");
  put_number(out, file.sectors);
  put_text(out, ",\"track\":");
  put_number(out, file.list.track);
  put_text(out, ",\"sector\":");
  put_number(out, file.list.sector);
  if (file.has_address) {
    put_text(out, ",\"address\":");
    put_number(out, file.address);
  }
  if (file.has_length) {
    put_text(out, ",\"length\":");
    put_number(out, file.length);
  }
  out.put('}');
}

// The start of an image's line: the key and the name, up to its closing
// quote.
template <typename Sink>
void put_image_start(Sink& out, const char* image) {
  put_text(out, "{\"image\":\"");
  put_host_text(out, image);
}

// The part of the document before the files, after the image name.
template <typename Sink>
constexpr void put_volume(Sink& out, unsigned volume, unsigned dos_release,
                          unsigned free_count) {
  put_text(out, "\",\"volume\":");
  put_number(out, volume);
  put_text(out, ",\"dos_release\":");
  put_number(out, dos_release);
  put_text(out, ",\"free_sectors\":");
  put_number(out, free_count);
  put_text(out, ",\"files\":[");
}

// After the files, the disk's sectors a track (13 or 16), the file system
// ("dos3.3", or "dos3.2" on a 13-sector disk), the image's format as read
// ("dsk" for a DOS-order image, whatever its name), then how the image's file
// is compressed ("gzip" or "none"), the document's last key.
constexpr std::string_view sectors_key = "],\"sectors_per_track\":";
constexpr std::string_view widest_sectors = "16";
constexpr std::string_view os_key = ",\"os\":\"";
constexpr std::size_t longest_os_name = 8;
constexpr std::string_view format_key = "\",\"format\":\"";
constexpr std::string_view compression_key = "\",\"compression\":\"";
constexpr std::string_view longest_compression = "gzip";
constexpr std::string_view document_end = "\"}\n";

// The widest object any entry can give: every name byte a control
// character, every number at its widest, both optional keys present.
constexpr std::size_t widest_file_size() {
  FileFacts widest{};
  for (std::uint8_t& c : widest.name)
    c = 0x01;
  widest.name_length = apple_name_length;
  widest.letter = '?';
  widest.type_code = type_code_mask;
  widest.locked = false;
  widest.sectors = 0xFFFF;
  widest.list = {254, 255};  // 255 in the track byte is a deleted entry
  widest.has_address = true;
  widest.address = 0xFFFF;
  widest.has_length = true;
  widest.length = 0xFFFF;
  CountingSink count;
  put_file(count, widest);
  return count.size;
}

constexpr std::size_t widest_volume_size() {
  CountingSink count;
  put_volume(count, 255, 255, max_sector_count);
  return count.size;
}

// The walk visits the entries of at most 559 catalog sectors (it ends the
// run after the 559th), every one of them possibly live.
constexpr std::size_t most_files =
    std::size_t{max_sector_count - 1} * entries_per_catalog_sector;
constexpr std::size_t document_capacity =
    widest_volume_size() + most_files * (widest_file_size() + 1) +
    sectors_key.size() + widest_sectors.size() + os_key.size() +
    longest_os_name + format_key.size() + longest_format_word +
    compression_key.size() + longest_compression.size() + document_end.size();
static_assert(widest_file_size() == 305);

struct DocumentBuffer {
  std::array<char, document_capacity> bytes;
  std::size_t used;
  std::size_t files;

  void put(char c) {
    assert(used < bytes.size());
    bytes[used++] = c;
  }
};

constinit DocumentBuffer document{};

FileFacts facts_of(const CatalogEntry& entry) {
  FileFacts file{};
  file.name_length = shown_name(entry.name, file.name);
  file.type_code = static_cast<std::uint8_t>(entry.type & type_code_mask);
  file.letter = type_letter(file.type_code);
  file.locked = (entry.type & locked_flag) != 0;
  file.sectors = get_u16le(entry.length);
  file.list = {entry.list_track, entry.list_sector};

  const HeadFacts head = read_head_facts(entry);
  file.has_address = head.has_address;
  file.address = head.address;
  file.has_length = head.has_length;
  file.length = head.length;
  return file;
}

std::uint16_t add_file(const CatalogEntry& entry) {
  if (entry_is_free_slot(entry)) return 0;
  if (document.files++ != 0) document.put(',');
  put_file(document, facts_of(entry));
  return 0;
}

}  // namespace

void cmd_dir_json() {
  document.used = 0;
  document.files = 0;
  put_volume(document, run_context.vtoc.volume, run_context.vtoc.dos_release,
             count_free_sectors());
  walk_catalog(add_file);
  put_text(document, sectors_key);
  put_number(document, disk_sectors_per_track());
  put_text(document, os_key);
  put_text(document, file_system().os_name().substr(0, longest_os_name));
  put_text(document, format_key);
  put_text(document, image_format().name);
  put_text(document, compression_key);
  put_text(document, compression_name(image_compression()));
  put_text(document, document_end);

  StreamSink out{stdout};
  put_image_start(out, run_context.image_name);
  std::fwrite(document.bytes.data(), 1, document.used, stdout);
}

void print_dir_json_failure(const char* image, ExitStatus status,
                            const char* message) {
  std::string_view text = message;
  while (!text.empty() && text.front() == '\n')
    text.remove_prefix(1);
  while (!text.empty() && text.back() == '\n')
    text.remove_suffix(1);
  StreamSink out{stdout};
  put_image_start(out, image);
  put_text(out, "\",\"error\":{\"status\":");
  put_number(out, static_cast<unsigned>(status));
  put_text(out, ",\"message\":\"");
  put_host_text(out, text);
  put_text(out, "\"}}\n");
}

}  // namespace dfy
