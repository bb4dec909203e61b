// unpack of a ProDOS volume: a folder for each directory, a host file for
// each file in the form `out` gives it when storing that form gives the
// file back (text for TXT, a listing for BAS and INT, the bytes for every
// other), and disk.json (prodos_manifest.h), written as the volume is
// walked. The folder is filled under a work name and renamed when whole
// (unpack_folder.h). A file damaged past reading ends the run as `out`
// ends it, and the work folder goes with it; an entry that holds no file
// (a Pascal area) is left out, said so, and the run ends with status 37
// once the folder is whole.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <span>
#include <string_view>

#include "commands/host_names.h"
#include "commands/output.h"
#include "convert/applesoft.h"
#include "convert/extract.h"
#include "convert/integer_basic.h"
#include "core/fatal.h"
#include "core/json_text.h"
#include "core/run_context.h"
#include "folder/prodos_manifest.h"
#include "folder/unpack_folder.h"
#include "folder/volume_folders.h"
#include "prodos/directory_walk.h"
#include "prodos/file_types.h"
#include "prodos/fork_walk.h"
#include "prodos/names.h"
#include "prodos/volume.h"
#include "tokenise/applesoft_tokeniser.h"
#include "tokenise/integer_parser.h"
#include "tokenise/listing.h"

namespace dfy {
namespace {

constexpr std::uint8_t line_feed = 0x0A;
// The lead a BASIC lister reads before the program: its length.
constexpr std::size_t program_lead = 2;

// ---- The manifest's text, through a stream of its own.

void put_string(ManifestSink& out, std::string_view text) {
  out.put('"');
  for (const char c : text)
    put_string_byte(out, static_cast<std::uint8_t>(c));
  out.put('"');
}

void put_date(ManifestSink& out, std::uint32_t stamp) {
  DateText text{};
  if (format_manifest_date(stamp, text)) {
    put_string(out, text.data());
  } else {
    put_text(out, "null");
  }
}

std::string_view volume_name() {
  const EntryName& name = prodos_volume.header.name;
  return std::string_view(name.text.data(), name.length);
}

void open_manifest(bool boot, std::uint32_t created) {
  open_unpack_manifest();
  ManifestSink out;
  put_text(out, "{\n  \"fs\": \"prodos\",\n  \"volume_name\": ");
  put_string(out, volume_name());
  put_text(out, ",\n  \"total_blocks\": ");
  put_number(out, prodos_volume.header.total_blocks);
  put_text(out, ",\n  \"created\": ");
  put_date(out, created);
  put_text(out, boot ? ",\n  \"boot\": \"boot.bin\"" : ",\n  \"boot\": null");
  put_text(out, ",\n  \"files\": [");
}

// ---- Boot blocks.

constinit std::array<std::uint8_t, 2 * block_size> boot_blocks{};

bool read_boot_blocks() {
  read_needed_block(0, std::span(boot_blocks).first<block_size>());
  read_needed_block(1, std::span(boot_blocks).last<block_size>());
  return std::any_of(boot_blocks.begin(), boot_blocks.end(),
                     [](std::uint8_t b) { return b != 0; });
}

// ---- Host names.

// The directory being walked at each depth: its key block and its folder
// (a path from the work folder's top, "" for the volume directory).
constexpr std::size_t host_path_capacity = 2048;
constinit std::array<std::uint16_t, deepest_directory + 2> directory_keys{};
constinit std::array<std::array<char, host_path_capacity>,
                     deepest_directory + 2>
    directory_folders{};

constexpr bool same_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto fold = [](char c) {
      return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
    };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

// Whether the directory holds a subdirectory of the name (any case).
bool holds_directory_named(std::uint16_t key_block, std::string_view name) {
  if (prodos_name_fault(name) != nullptr) return false;
  DirectoryCursor cursor;
  start_directory(cursor, ProdosDirectory{key_block, false, {}});
  ProdosEntryPlace place{};
  ProdosEntry entry{};
  while (next_live_entry(cursor, place, entry)) {
    if (entry.storage == Storage::subdirectory &&
        same_prodos_name(entry.name, name)) {
      return true;
    }
  }
  return false;
}

// The host path of an entry: its folder's, then its name (a directory's
// as it is, a file's with the extension of its form). ProDOS names of one
// directory differ in more than case, and a file's always ends in one of
// the form extensions, so a name can meet only a subdirectory named as
// the file's host file, or disk.json and boot.bin in the top folder: such
// a name gets "~2", which no ProDOS name holds.
constinit std::array<char, host_path_capacity + 64> host_path{};
const char* entry_host_path(unsigned depth, std::string_view name,
                            const char* extension) {
  std::array<char, 64> plain{};
  std::snprintf(plain.data(), plain.size(), "%.*s%s",
                static_cast<int>(name.size()), name.data(), extension);
  const std::string_view host(plain.data());
  const bool is_directory = extension[0] == '\0';
  bool taken = depth == 0 && (same_ignoring_case(host, manifest_file_name) ||
                              same_ignoring_case(host, boot_file_name));
  if (!is_directory && !taken) {
    taken = holds_directory_named(directory_keys[depth], host);
  }
  const char* folder = directory_folders[depth].data();
  const char* slash = folder[0] == '\0' ? "" : "/";
  if (!taken) {
    std::snprintf(host_path.data(), host_path.size(), "%s%s%s", folder, slash,
                  plain.data());
  } else {
    std::snprintf(host_path.data(), host_path.size(), "%s%s%.*s~2%s", folder,
                  slash, static_cast<int>(name.size()), name.data(), extension);
  }
  return host_path.data();
}

// ---- Forms.

// A listing as `out` writes it; no program of 65,535 bytes lists longer.
constinit std::array<char, std::size_t{1} << 20> listing_text{};
constinit std::size_t listing_length = 0;

// Lists the program (`bytes`: its length, then the program, as a lister
// reads it) and tokenises the listing as `in` would: true when that gives
// `program` back byte for byte.
bool listing_gives_back(std::span<const std::uint8_t> bytes,
                        std::span<const std::uint8_t> program, bool applesoft) {
  if (program.empty() || program.size() > max_program_size) return false;
  std::FILE* text = fmemopen(listing_text.data(), listing_text.size(), "w");
  if (text == nullptr) return false;
  if (applesoft) {
    list_applesoft(FileView{bytes}, text);
  } else {
    list_integer(FileView{bytes}, text);
  }
  std::fflush(text);
  const long end = std::ftell(text);
  const bool fits = std::ferror(text) == 0 && end > 0 &&
                    static_cast<std::size_t>(end) + 1 < listing_text.size();
  std::fclose(text);
  if (!fits) return false;
  listing_length = static_cast<std::size_t>(end);
  const ListingDialect& dialect =
      applesoft ? applesoft_dialect : integer_dialect;
  text = fmemopen(listing_text.data(), listing_length, "r");
  if (text == nullptr) return false;
  const char* refused = store_listing(dialect, text);
  const bool read_fault = std::ferror(text) != 0;
  std::fclose(text);
  if (refused != nullptr || read_fault) return false;
  const std::span<const std::uint8_t> body =
      lay_out_listing(dialect).subspan(program_lead);
  return std::equal(body.begin(), body.end(), program.begin(), program.end());
}

// `in t` stores host text 7-bit with each line end as CR, and `out` writes
// a CR as a line end and stops at the first zero byte: a text comes back
// when it holds no zero, no byte above 0x7F and no line feed.
bool text_gives_back(std::span<const std::uint8_t> data) {
  return std::none_of(data.begin(), data.end(), [](std::uint8_t b) {
    return b == 0 || b > 0x7F || b == line_feed;
  });
}

void write_host_file(const char* relative, FileForm form,
                     std::span<const std::uint8_t> data) {
  switch (form) {
    case FileForm::text:
      open_unpack_file(relative, "w");
      extract_text(FileView{data}, run_context.output);
      break;
    case FileForm::listing:
      open_unpack_file(relative, "w");
      std::fwrite(listing_text.data(), 1, listing_length, run_context.output);
      break;
    case FileForm::binary:
    case FileForm::raw:
      open_unpack_file(relative, "wb");
      std::fwrite(data.data(), 1, data.size(), run_context.output);
      break;
  }
  close_output();
}

// ---- Holes.

constexpr std::uint32_t most_data_blocks = largest_fork / block_size + 1;
constinit std::array<bool, most_data_blocks> block_present{};

void note_data_block(std::uint32_t, std::uint32_t place) {
  if (place < block_present.size()) block_present[place] = true;
}

// The holes of a sapling or tree among its data blocks after the first:
// written as the manifest's "sparse" runs.
void put_holes(ManifestSink& out, const Fork& fork) {
  const std::uint32_t count =
      fork.eof == 0 ? 1 : (fork.eof + block_size - 1) / block_size;
  std::fill_n(block_present.begin(), count, false);
  walk_fork(fork, ForkWalk{nullptr, note_data_block, nullptr});
  bool any = false;
  for (std::uint32_t i = 1; i < count; ++i) {
    if (block_present[i]) continue;
    std::uint32_t last = i;
    while (last + 1 < count && !block_present[last + 1])
      ++last;
    put_text(out, any ? ", [" : ", \"sparse\": [[");
    put_number(out, i);
    put_text(out, ", ");
    put_number(out, last);
    out.put(']');
    any = true;
    i = last;
  }
  if (any) out.put(']');
}

// ---- One entry.

constinit std::size_t lines = 0;
constinit bool left_out = false;

void put_entry_head(ManifestSink& out, const WalkedEntry& walked) {
  const ProdosEntry& entry = walked.entry;
  put_text(out, lines++ == 0 ? "\n    {\"path\": " : ",\n    {\"path\": ");
  put_string(out, walked.path);
  // A directory is DIR whatever its entry's type byte, as mkdir makes one.
  TypeText type{};
  put_text(out, ", \"type\": ");
  put_string(out, prodos_type_text(entry.storage == Storage::subdirectory
                                       ? prodos_directory_type
                                       : entry.file_type,
                                   type));
  if (entry.storage != Storage::subdirectory) {
    put_text(out, ", \"aux_type\": ");
    put_number(out, entry.aux_type);
  }
  put_text(out, ", \"access\": ");
  put_number(out, entry.access);
  put_text(out, ", \"created\": ");
  put_date(out, entry.created);
  put_text(out, ", \"modified\": ");
  put_date(out, entry.modified);
  put_text(out, ", \"storage\": ");
  put_string(out, storage_name(entry.storage));
}

void unpack_directory(const WalkedEntry& walked) {
  const EntryName& name = walked.entry.name;
  const char* relative = entry_host_path(
      walked.depth, std::string_view(name.text.data(), name.length), "");
  make_unpack_subfolder(relative);
  const unsigned inner = walked.depth + 1;
  if (inner < directory_keys.size()) {
    directory_keys[inner] = walked.entry.key_block;
    std::snprintf(directory_folders[inner].data(),
                  directory_folders[inner].size(), "%s", relative);
  }
  ManifestSink out;
  put_entry_head(out, walked);
  out.put('}');
}

// The host file of a fork just gathered, in the form chosen for it.
struct ChosenHostFile {
  FileForm form;
  std::span<const std::uint8_t> data;
};

ChosenHostFile choose_and_gather(const Fork& fork, const WalkedEntry& walked,
                                 bool convertible) {
  const std::uint8_t type = walked.entry.file_type;
  const bool program =
      type == prodos_applesoft_type || type == prodos_integer_type;
  if (convertible && program) {
    // As the listers read a program: its length, then the bytes to a
    // sector's end.
    const std::span<std::uint8_t> bytes =
        gather_fork(fork, walked.path, program_lead, sector_size);
    const std::span<const std::uint8_t> data =
        std::span<const std::uint8_t>(bytes).subspan(program_lead, fork.eof);
    put_u16le(bytes, 0,
              static_cast<std::uint16_t>(
                  std::min<std::uint32_t>(fork.eof, max_program_size)));
    const bool back =
        listing_gives_back(bytes, data, type == prodos_applesoft_type);
    return {back ? FileForm::listing : FileForm::raw, data};
  }
  const std::span<const std::uint8_t> data = gather_fork(fork, walked.path);
  if (convertible && type == prodos_text_type && text_gives_back(data)) {
    return {FileForm::text, data};
  }
  return {FileForm::raw, data};
}

void unpack_file(const WalkedEntry& walked) {
  const ProdosEntry& entry = walked.entry;
  const std::string_view name(entry.name.text.data(), entry.name.length);
  Fork data_fork{entry.storage, entry.key_block, entry.blocks_used, entry.eof};
  Fork resource_fork{};
  const bool extended = entry.storage == Storage::extended;
  if (extended) {
    BlockBuffer key{};
    read_needed_block(entry.key_block, key);
    const ExtendedForks forks = read_extended_forks(key);
    data_fork = forks.data;
    resource_fork = forks.resource;
  }
  const ChosenHostFile chosen = choose_and_gather(data_fork, walked, !extended);
  std::array<char, host_path_capacity + 64> file{};
  std::snprintf(
      file.data(), file.size(), "%s",
      entry_host_path(walked.depth, name,
                      prodos_form_extension(chosen.form, entry.file_type)));
  write_host_file(file.data(), chosen.form, chosen.data);
  end_fork_gather();
  std::array<char, host_path_capacity + 64> resource{};
  if (extended) {
    std::snprintf(resource.data(), resource.size(), "%s",
                  entry_host_path(walked.depth, name, ".res"));
    write_host_file(resource.data(), FileForm::raw,
                    gather_fork(resource_fork, walked.path));
    end_fork_gather();
  }
  ManifestSink out;
  put_entry_head(out, walked);
  put_text(out, ", \"form\": \"");
  put_text(out, form_word(chosen.form));
  put_text(out, "\", \"file\": ");
  put_string(out, file.data());
  if (extended) {
    put_text(out, ", \"resource\": ");
    put_string(out, resource.data());
  }
  if (entry.storage == Storage::sapling || entry.storage == Storage::tree) {
    put_holes(out, data_fork);
  }
  out.put('}');
}

void unpack_entry(const WalkedEntry& walked) {
  switch (walked.entry.storage) {
    case Storage::subdirectory:
      unpack_directory(walked);
      return;
    case Storage::seedling:
    case Storage::sapling:
    case Storage::tree:
    case Storage::extended:
      unpack_file(walked);
      return;
    default:
      break;
  }
  std::fprintf(stderr, "\"%.*s\": %s unpack leaves it out.\n",
               static_cast<int>(walked.path.size()), walked.path.data(),
               walked.entry.storage == Storage::pascal_area ? "a Pascal area:"
                                                            : "no file:");
  left_out = true;
}

}  // namespace

void unpack_prodos_volume() {
  begin_unpack_folder();
  const bool boot = read_boot_blocks();
  if (boot) {
    open_unpack_file(boot_file_name, "wb");
    std::fwrite(boot_blocks.data(), 1, boot_blocks.size(), run_context.output);
    close_output();
  }
  BlockBuffer key{};
  read_needed_block(volume_key_block, key);
  open_manifest(boot, decode_entry(key, first_entry_offset).created);
  directory_keys[0] = volume_key_block;
  directory_folders[0][0] = '\0';
  lines = 0;
  left_out = false;
  walk_volume(DirectoryWalk{nullptr, unpack_entry, nullptr, nullptr});
  close_unpack_manifest(lines);
  finish_unpack_folder();
  if (left_out) fatal_exit(ExitStatus::check_found_problems, "");
}

}  // namespace dfy
