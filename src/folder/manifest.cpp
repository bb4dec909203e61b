// Reading disk.json. The file is read whole into a static buffer and
// parsed in place by RapidJSON's SAX reader, whose own stack lives in a
// memory pool over a static buffer with no heap behind it; the handler
// below keeps only fixed records. An entry's keys are gathered until its
// object closes and then checked in a fixed order, so a refusal can name
// the entry by its name wherever the name stands.
#include "folder/manifest.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/fatal.h"
#include "core/json_text.h"
#include "core/run_context.h"
#include "dos33/boot_tracks.h"
#include "dos33/catalog.h"
#include "dos33/file_types.h"
#include "host/regular_file.h"

#include "folder/manifest_reader.h"

namespace dfy {
namespace {

// The handler refuses nesting deeper than this, which keeps the reader's
// stack in its pool.
constexpr int max_depth = 16;

// The manifest as read, and the copy parsed in place (which decoding
// strings changes), so a line and column are counted on the original.
constinit std::array<char, manifest_capacity + 1> original{};
constinit std::array<char, manifest_capacity + 1> parsed{};
constinit std::size_t manifest_size = 0;

constinit std::array<ManifestFile, manifest_most_files> files{};
constinit Manifest manifest{};
constinit const char* folder_name = "";

// ---- Messages.

constinit std::array<char, 1024> reason_text{};

void put_path_prefix() {
  std::fprintf(stderr, "%s/disk.json", folder_name);
}

struct BufferSink {
  std::span<char> bytes;
  std::size_t used;
  void put(char c) {
    if (used + 1 < bytes.size()) bytes[used++] = c;
  }
};

// The name as a JSON string's text: what the person wrote in the manifest.
// A DOS name is shown as far as a catalog holds it; a path of another
// file system as far as `limit`.
constexpr std::size_t longest_shown_path = 256;
constinit std::array<char, longest_shown_path * 6 + 1> name_text{};
const char* escaped(std::string_view name,
                    std::size_t limit = apple_name_length) {
  BufferSink sink{name_text, 0};
  for (std::size_t i = 0; i < name.size() && i < limit; ++i) {
    put_string_byte(sink, static_cast<std::uint8_t>(name[i]));
  }
  name_text[sink.used] = '\0';
  return name_text.data();
}

// ---- Values as the handler sees them.

enum class TopKey : std::uint8_t {
  volume,
  sectors_per_track,
  boot,
  free_boot_sectors,
  files,
  catalog,
  unknown
};
constexpr std::array<std::string_view, 6> top_keys{
    "volume", "sectors_per_track", "boot", "free_boot_sectors", "files",
    "catalog"};

enum class FileKey : std::uint8_t {
  name,
  name_hex,
  type,
  type_code,
  locked,
  form,
  file,
  address,
  tail,
  empty,
  damaged,
  duplicate,
  same_list_as,
  sectors,
  entry,
  unknown,
};
constexpr std::array<std::string_view, 15> file_keys{
    "name",    "name_hex",  "type",         "type_code", "locked",
    "form",    "file",      "address",      "tail",      "empty",
    "damaged", "duplicate", "same_list_as", "sectors",   "entry"};

template <typename Key, std::size_t N>
Key key_of(const std::array<std::string_view, N>& keys, std::string_view text) {
  for (std::size_t i = 0; i < N; ++i) {
    if (keys[i] == text) return static_cast<Key>(i);
  }
  return Key::unknown;
}

// What one entry's object held.
struct FileFields {
  std::array<bool, file_keys.size()> present;
  std::array<JsonValue, file_keys.size()> values;
  std::string_view unknown_key;   // the first key not in file_keys
  std::string_view repeated_key;  // the first key given twice
};

constexpr int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool is_hex(std::string_view text) {
  return text.size() % 2 == 0 &&
         std::all_of(text.begin(), text.end(),
                     [](char c) { return hex_value(c) >= 0; });
}

enum class Refusal : std::uint8_t { none, whole, file, located };

// free_boot_sectors and catalog are arrays (pair_list) of [track, sector]
// arrays (pair).
enum class Place : std::uint8_t {
  root,
  top,
  pair_list,
  pair,
  files,
  file,
  done
};

constexpr std::size_t boot_sector_count = 3 * max_sectors_per_track;
constinit std::array<TrackSector, boot_sector_count> free_boot{};
// A catalog chain never holds a sector twice.
constinit std::array<TrackSector, max_sector_count> catalog_chain{};

// The SAX handler: follows the document's shape and fills the records.
class ManifestHandler : public ScalarEvents<ManifestHandler> {
  friend class ScalarEvents<ManifestHandler>;

 public:
  Refusal refusal = Refusal::none;
  std::size_t refused_file = 0;  // index of the entry refused
  bool refused_file_named = false;
  std::string_view refused_name;
  std::array<bool, top_keys.size()> top_present{};

  void start() {
    *this = ManifestHandler{};
    manifest = Manifest{254, max_sectors_per_track, nullptr, {}, {}, {}};
  }

  bool StartObject() { return start_container(true); }
  bool StartArray() { return start_container(false); }
  bool EndObject(rapidjson::SizeType) { return end_container(); }
  bool EndArray(rapidjson::SizeType) { return end_container(); }

  bool Key(const char* text, rapidjson::SizeType length, bool) {
    const std::string_view key(text, length);
    if (skip_depth_ > 0) return true;
    if (place_ == Place::top) {
      top_key_ = key_of<TopKey>(top_keys, key);
      if (top_key_ == TopKey::unknown) {
        return refuse_whole("unknown key \"%.64s\"", key.data());
      }
      const auto index = static_cast<std::size_t>(top_key_);
      if (top_present[index]) {
        return refuse_whole("key \"%.64s\" given twice", key.data());
      }
      top_present[index] = true;
      return true;
    }
    // In an entry.
    file_key_ = key_of<FileKey>(file_keys, key);
    if (file_key_ == FileKey::unknown) {
      if (fields_.unknown_key.empty()) fields_.unknown_key = key;
      return true;
    }
    const auto index = static_cast<std::size_t>(file_key_);
    if (fields_.present[index] && fields_.repeated_key.empty()) {
      fields_.repeated_key = key;
    }
    fields_.present[index] = true;
    return true;
  }

 private:
  Place place_ = Place::root;
  int depth_ = 0;
  int skip_depth_ = 0;  // containers open inside an entry's value
  TopKey top_key_ = TopKey::unknown;
  FileKey file_key_ = FileKey::unknown;
  std::size_t file_index_ = 0;
  FileFields fields_{};
  // The pairs of free_boot_sectors or catalog read so far, and the numbers
  // of the pair open.
  TopKey list_key_ = TopKey::unknown;
  std::size_t boot_count_ = 0;
  std::size_t catalog_count_ = 0;
  std::size_t pair_numbers_ = 0;
  std::array<std::uint64_t, 2> pair_{};
  // The entry's name, once its object has closed and the name is a string.
  bool entry_named_ = false;
  std::string_view entry_name_;

  bool refuse_whole(const char* format, ...)
      __attribute__((format(printf, 2, 3))) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(reason_text.data(), reason_text.size(), format, args);
    va_end(args);
    refusal = Refusal::whole;
    return false;
  }

  bool refuse_file(const char* format, ...)
      __attribute__((format(printf, 2, 3))) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(reason_text.data(), reason_text.size(), format, args);
    va_end(args);
    refusal = Refusal::file;
    refused_file = file_index_;
    refused_file_named = entry_named_;
    refused_name = entry_name_;
    return false;
  }

  bool start_container(bool object) {
    if (++depth_ > max_depth) {
      std::snprintf(reason_text.data(), reason_text.size(),
                    "nested more than %d deep", max_depth);
      refusal = Refusal::located;
      return false;
    }
    if (skip_depth_ > 0) {
      ++skip_depth_;
      return true;
    }
    switch (place_) {
      case Place::root:
        if (!object) return refuse_whole("the manifest must be an object");
        place_ = Place::top;
        return true;
      case Place::top:
        if ((top_key_ == TopKey::free_boot_sectors ||
             top_key_ == TopKey::catalog) &&
            !object) {
          list_key_ = top_key_;
          place_ = Place::pair_list;
          return true;
        }
        if (top_key_ != TopKey::files || object) {
          return top_value({ValueKind::container, false, 0, {}});
        }
        place_ = Place::files;
        return true;
      case Place::pair_list:
        if (object) return refuse_pairs();
        pair_numbers_ = 0;
        place_ = Place::pair;
        return true;
      case Place::pair:
        return refuse_pairs();
      case Place::files:
        if (!object) return refuse_file("must be an object");
        fields_ = FileFields{};
        place_ = Place::file;
        return true;
      case Place::file:
        store_field({ValueKind::container, false, 0, {}});
        skip_depth_ = 1;
        return true;
      case Place::done:
        break;
    }
    return true;
  }

  bool end_container() {
    --depth_;
    if (skip_depth_ > 0) {
      --skip_depth_;
      return true;
    }
    switch (place_) {
      case Place::top:
        place_ = Place::done;
        return true;
      case Place::files:
        place_ = Place::top;
        return true;
      case Place::pair_list:
        place_ = Place::top;
        if (list_key_ == TopKey::catalog && catalog_count_ == 0) {
          return refuse_whole("\"catalog\" must name at least one sector");
        }
        return true;
      case Place::pair:
        place_ = Place::pair_list;
        return list_key_ == TopKey::catalog ? finish_catalog_pair()
                                            : finish_boot_pair();
      case Place::file:
        place_ = Place::files;
        return finish_file();
      case Place::root:
      case Place::done:
        break;
    }
    return true;
  }

  bool value(const JsonValue& v) {
    if (skip_depth_ > 0) return true;
    switch (place_) {
      case Place::root:
        return refuse_whole("the manifest must be an object");
      case Place::top:
        return top_value(v);
      case Place::pair_list:
        return refuse_pairs();
      case Place::pair:
        if (v.kind != ValueKind::whole || pair_numbers_ == 2) {
          return refuse_pairs();
        }
        pair_[pair_numbers_++] = v.whole;
        return true;
      case Place::files:
        return refuse_file("must be an object");
      case Place::file:
        store_field(v);
        return true;
      case Place::done:
        break;
    }
    return true;
  }

  void store_field(const JsonValue& v) {
    if (file_key_ == FileKey::unknown) return;
    fields_.values[static_cast<std::size_t>(file_key_)] = v;
  }

  bool top_value(const JsonValue& v) {
    switch (top_key_) {
      case TopKey::volume:
        if (v.kind != ValueKind::whole || v.whole > 255) {
          return refuse_whole("\"volume\" must be a number from 0 to 255");
        }
        manifest.volume = static_cast<std::uint8_t>(v.whole);
        return true;
      case TopKey::sectors_per_track:
        if (v.kind != ValueKind::whole || (v.whole != sectors_per_track_dos32 &&
                                           v.whole != max_sectors_per_track)) {
          return refuse_whole("\"sectors_per_track\" must be 13 or 16");
        }
        manifest.sectors_per_track = static_cast<std::uint16_t>(v.whole);
        return true;
      case TopKey::boot:
        if (v.kind == ValueKind::null) {
          manifest.boot = nullptr;
          return true;
        }
        if (v.kind != ValueKind::string || !is_plain_name(v.text) ||
            std::strlen(v.text.data()) != v.text.size()) {
          return refuse_whole(
              "\"boot\" must be null or the name of a file in the folder");
        }
        manifest.boot = v.text.data();
        return true;
      case TopKey::free_boot_sectors:
        return refuse_boot_sectors();
      case TopKey::catalog:
        return refuse_catalog();
      case TopKey::files:
        return refuse_whole("\"files\" must be an array");
      case TopKey::unknown:
        break;
    }
    return true;
  }

  bool refuse_boot_sectors() {
    return refuse_whole(
        "\"free_boot_sectors\" must be an array of [track, sector] pairs, "
        "track 0 to 2, sector 0 to 15");
  }

  bool refuse_catalog() {
    return refuse_whole(
        "\"catalog\" must be an array of [track, sector] pairs, track 3 to "
        "34, sector 0 to 15, not the VTOC (track 17 sector 0)");
  }

  bool refuse_pairs() {
    return list_key_ == TopKey::catalog ? refuse_catalog()
                                        : refuse_boot_sectors();
  }

  // The catalog lies past the tracks a boot file fills, and never on the
  // VTOC.
  bool finish_catalog_pair() {
    if (pair_numbers_ != 2 || pair_[0] < boot_track_count ||
        pair_[0] >= track_count || pair_[1] >= max_sectors_per_track ||
        (pair_[0] == vtoc_track && pair_[1] == vtoc_sector)) {
      return refuse_catalog();
    }
    const TrackSector ts{static_cast<std::uint8_t>(pair_[0]),
                         static_cast<std::uint8_t>(pair_[1])};
    for (std::size_t i = 0; i < catalog_count_; ++i) {
      if (catalog_chain[i].track == ts.track &&
          catalog_chain[i].sector == ts.sector) {
        return refuse_whole("\"catalog\" names track %u sector %u twice",
                            unsigned{ts.track}, unsigned{ts.sector});
      }
    }
    catalog_chain[catalog_count_++] = ts;
    manifest.catalog =
        std::span<const TrackSector>(catalog_chain.data(), catalog_count_);
    return true;
  }

  bool finish_boot_pair() {
    if (pair_numbers_ != 2 || pair_[0] > 2 ||
        pair_[1] >= max_sectors_per_track) {
      return refuse_boot_sectors();
    }
    const TrackSector ts{static_cast<std::uint8_t>(pair_[0]),
                         static_cast<std::uint8_t>(pair_[1])};
    for (std::size_t i = 0; i < boot_count_; ++i) {
      if (free_boot[i].track == ts.track && free_boot[i].sector == ts.sector) {
        return refuse_whole(
            "\"free_boot_sectors\" names track %u sector %u twice",
            unsigned{ts.track}, unsigned{ts.sector});
      }
    }
    free_boot[boot_count_++] = ts;
    manifest.free_boot_sectors =
        std::span<const TrackSector>(free_boot.data(), boot_count_);
    return true;
  }

  const JsonValue* field(FileKey key) const {
    const auto index = static_cast<std::size_t>(key);
    return fields_.present[index] ? &fields_.values[index] : nullptr;
  }

  bool finish_file() {
    const JsonValue* name = field(FileKey::name);
    entry_named_ = name != nullptr && name->kind == ValueKind::string;
    if (entry_named_) entry_name_ = name->text;
    if (file_index_ == files.size()) {
      return refuse_file("more files than a catalog holds (%zu)",
                         manifest_most_files);
    }
    if (!fields_.unknown_key.empty()) {
      return refuse_file("unknown key \"%.64s\"", fields_.unknown_key.data());
    }
    if (!fields_.repeated_key.empty()) {
      return refuse_file("key \"%s\" given twice", fields_.repeated_key.data());
    }
    ManifestFile& out = files[file_index_];
    out = ManifestFile{};
    out.shown = entry_name_;
    if (field(FileKey::entry) != nullptr) {
      if (!check_verbatim(out)) return false;
    } else if (field(FileKey::same_list_as) != nullptr) {
      if (!check_name(out) || !check_type(out) || !check_shared(out) ||
          !check_count(out)) {
        return false;
      }
    } else if (!check_name(out) || !check_type(out) || !check_form(out) ||
               !check_file(out) || !check_count(out)) {
      return false;
    }
    entry_named_ = false;
    entry_name_ = {};
    ++file_index_;
    manifest.files = std::span<const ManifestFile>(files.data(), file_index_);
    return true;
  }

  bool check_name(ManifestFile& out) {
    const JsonValue* name = field(FileKey::name);
    if (name == nullptr) return refuse_file("\"name\" is missing");
    if (name->kind != ValueKind::string) {
      return refuse_file("\"name\" must be a string");
    }
    if (name->text.size() > apple_name_length) {
      return refuse_file("\"name\" is longer than 30 characters");
    }
    out.name.fill(' ');
    out.disk_name.fill(0xA0);
    for (std::size_t i = 0; i < name->text.size(); ++i) {
      const auto c = static_cast<std::uint8_t>(name->text[i]);
      if (c > 0x7F) return refuse_file("\"name\" has a character above 127");
      out.name[i] = c;
      out.disk_name[i] = static_cast<std::uint8_t>(c | 0x80);
    }
    const JsonValue* hex = field(FileKey::name_hex);
    if (hex == nullptr) return true;
    if (hex->kind != ValueKind::string ||
        hex->text.size() != 2 * apple_name_length || !is_hex(hex->text)) {
      return refuse_file("\"name_hex\" must be 60 hex digits");
    }
    AppleName bytes{};
    for (std::size_t i = 0; i < apple_name_length; ++i) {
      bytes[i] = static_cast<std::uint8_t>(hex_value(hex->text[2 * i]) * 16 +
                                           hex_value(hex->text[2 * i + 1]));
    }
    if (bytes[0] == 0x00) {
      return refuse_file(
          "\"name_hex\" starts with a zero byte, which ends a catalog");
    }
    AppleName shown{};
    const std::size_t length = shown_name(bytes, shown);
    if (length != name->text.size() ||
        !std::equal(shown.begin(), shown.begin() + length,
                    name->text.begin())) {
      return refuse_file("\"name_hex\" does not hold \"name\"");
    }
    out.disk_name = bytes;
    return true;
  }

  bool check_type(ManifestFile& out) {
    const JsonValue* type = field(FileKey::type);
    const JsonValue* code = field(FileKey::type_code);
    if (type != nullptr && code != nullptr) {
      return refuse_file("give \"type\" or \"type_code\", not both");
    }
    if (type == nullptr && code == nullptr) {
      return refuse_file("\"type\" is missing");
    }
    if (type != nullptr) {
      const FileTypeRow* row = nullptr;
      if (type->kind == ValueKind::string && type->text.size() == 1) {
        for (const FileTypeRow& r : file_types) {
          if (r.letter == type->text[0]) row = &r;
        }
      }
      if (row == nullptr) {
        return refuse_file("\"type\" must be one of T, I, A, B, S, R, X, Y");
      }
      out.type_code = static_cast<std::uint8_t>(row->type);
    } else {
      if (code->kind != ValueKind::whole || code->whole > type_code_mask) {
        return refuse_file("\"type_code\" must be a number from 0 to 127");
      }
      out.type_code = static_cast<std::uint8_t>(code->whole);
    }
    const JsonValue* locked = field(FileKey::locked);
    if (locked != nullptr && locked->kind != ValueKind::boolean) {
      return refuse_file("\"locked\" must be true or false");
    }
    out.locked = locked != nullptr && locked->boolean;
    return true;
  }

  bool check_form(ManifestFile& out) {
    const JsonValue* form = field(FileKey::form);
    out.form = default_form(out.type_code);
    if (form != nullptr) {
      const FormRow* row = nullptr;
      if (form->kind == ValueKind::string) {
        for (const FormRow& r : form_rows) {
          if (r.word == form->text) row = &r;
        }
      }
      if (row == nullptr) {
        return refuse_file("\"form\" must be text, listing, binary or raw");
      }
      out.form = row->form;
      if (!form_fits_type(out.form, out.type_code)) {
        return refuse_file("form \"%s\" does not fit type code %u",
                           form->text.data(), unsigned{out.type_code});
      }
    }
    const JsonValue* address = field(FileKey::address);
    out.address = 0x2000;
    if (address != nullptr) {
      if (out.form != FileForm::binary) {
        return refuse_file("\"address\" is only for the binary form");
      }
      if (address->kind != ValueKind::whole || address->whole > 0xFFFF) {
        return refuse_file("\"address\" must be a number from 0 to 65535");
      }
      out.address = static_cast<std::uint16_t>(address->whole);
    }
    const JsonValue* tail = field(FileKey::tail);
    if (tail != nullptr) {
      if (out.form != FileForm::listing) {
        return refuse_file("\"tail\" is only for the listing form");
      }
      if (tail->kind != ValueKind::string || !is_hex(tail->text)) {
        return refuse_file("\"tail\" must be hex digits, two per byte");
      }
      out.tail_hex = tail->text;
    }
    const JsonValue* empty = field(FileKey::empty);
    out.empty = EmptyFile::not_empty;
    if (empty != nullptr) {
      if (empty->kind == ValueKind::string &&
          empty->text == empty_one_list_word) {
        out.empty = EmptyFile::one_list;
      } else if (empty->kind == ValueKind::string &&
                 empty->text == empty_no_list_word) {
        out.empty = EmptyFile::no_list;
      } else {
        return refuse_file("\"empty\" must be \"list\" or \"no_list\"");
      }
    }
    // What unpack found wrong with the file: its raw data is stored as
    // it is, and the finding is only for the reader.
    return check_damaged();
  }

  // An entry kept as it is: its name, for the reader, and what unpack
  // found wrong with it; every other key is in its bytes.
  bool check_verbatim(ManifestFile& out) {
    for (std::size_t i = 0; i < file_keys.size(); ++i) {
      const auto key = static_cast<FileKey>(i);
      if (!fields_.present[i] || key == FileKey::name ||
          key == FileKey::entry || key == FileKey::damaged) {
        continue;
      }
      return refuse_file(
          "\"%s\" does not go with \"entry\", which holds the whole "
          "catalog entry",
          file_keys[i].data());
    }
    out.kind = CatalogSlotKind::verbatim;
    if (!check_name(out) || !check_damaged()) return false;
    const JsonValue* hex = field(FileKey::entry);
    constexpr std::size_t size = sizeof(CatalogEntry);
    if (hex->kind != ValueKind::string || hex->text.size() != 2 * size ||
        !is_hex(hex->text)) {
      return refuse_file("\"entry\" must be %zu hex digits", 2 * size);
    }
    std::array<std::uint8_t, size> bytes{};
    for (std::size_t i = 0; i < size; ++i) {
      bytes[i] = static_cast<std::uint8_t>(hex_value(hex->text[2 * i]) * 16 +
                                           hex_value(hex->text[2 * i + 1]));
    }
    std::memcpy(&out.entry, bytes.data(), size);
    if (out.entry.list_track == 0xFF) {
      return refuse_file(
          "\"entry\" starts with ff, which marks a deleted entry");
    }
    if (out.entry.name[0] == 0x00) {
      return refuse_file(
          "\"entry\" has a zero byte where the name starts, which ends a "
          "catalog");
    }
    AppleName shown{};
    const std::size_t length = shown_name(out.entry.name, shown);
    const std::string_view text = field(FileKey::name)->text;
    if (length != text.size() ||
        !std::equal(shown.begin(), shown.begin() + length, text.begin())) {
      return refuse_file("\"entry\" does not hold \"name\"");
    }
    out.disk_name = out.entry.name;
    return true;
  }

  // An entry that names an earlier file's lists: its own name, type and
  // lock, the file's data.
  bool check_shared(ManifestFile& out) {
    constexpr std::array<FileKey, 5> file_only{FileKey::form, FileKey::file,
                                               FileKey::address, FileKey::tail,
                                               FileKey::empty};
    for (const FileKey key : file_only) {
      if (field(key) == nullptr) continue;
      return refuse_file(
          "\"%s\" does not go with \"same_list_as\": the file is the other "
          "entry's",
          file_keys[static_cast<std::size_t>(key)].data());
    }
    out.kind = CatalogSlotKind::shared;
    if (!check_damaged()) return false;
    const JsonValue* other = field(FileKey::same_list_as);
    if (other->kind != ValueKind::string) {
      return refuse_file("\"same_list_as\" must be a string");
    }
    AppleName wanted{};
    wanted.fill(' ');
    bool fits = other->text.size() <= apple_name_length;
    for (std::size_t i = 0; fits && i < other->text.size(); ++i) {
      wanted[i] = static_cast<std::uint8_t>(other->text[i]);
      fits = wanted[i] <= 0x7F;
    }
    for (std::size_t i = 0; fits && i < file_index_; ++i) {
      if (files[i].kind == CatalogSlotKind::file && files[i].name == wanted) {
        out.same_list_as = i;
        return true;
      }
    }
    return refuse_file(
        "\"same_list_as\": no file before this one is named "
        "\"%s\"",
        escaped(other->text));
  }

  // What a file or a shared entry may say of its catalog entry besides
  // name, type and lock.
  bool check_count(ManifestFile& out) {
    const JsonValue* duplicate = field(FileKey::duplicate);
    if (duplicate != nullptr && duplicate->kind != ValueKind::boolean) {
      return refuse_file("\"duplicate\" must be true or false");
    }
    out.duplicate = duplicate != nullptr && duplicate->boolean;
    const JsonValue* sectors = field(FileKey::sectors);
    if (sectors == nullptr) return true;
    if (sectors->kind != ValueKind::whole || sectors->whole > 0xFFFF) {
      return refuse_file("\"sectors\" must be a number from 0 to 65535");
    }
    out.has_sectors = true;
    out.sectors = static_cast<std::uint16_t>(sectors->whole);
    return true;
  }

  // What unpack found wrong with the file is only for the reader.
  bool check_damaged() {
    const JsonValue* damaged = field(FileKey::damaged);
    if (damaged != nullptr && damaged->kind != ValueKind::string) {
      return refuse_file("\"damaged\" must be a string");
    }
    return true;
  }

  bool check_file(ManifestFile& out) {
    const JsonValue* file = field(FileKey::file);
    if (file == nullptr) return refuse_file("\"file\" is missing");
    if (file->kind != ValueKind::string || !is_plain_name(file->text) ||
        std::strlen(file->text.data()) != file->text.size() ||
        file->text.size() > 255) {
      return refuse_file("\"file\" must be the name of a file in the folder");
    }
    out.file = file->text.data();
    return true;
  }
};

constinit ManifestHandler handler{};

// Line and column (both from 1) of a byte offset of the manifest.
void locate(std::size_t offset, std::size_t& line, std::size_t& column) {
  line = 1;
  column = 1;
  for (std::size_t i = 0; i < offset && i < manifest_size; ++i) {
    if (original[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
}

[[noreturn]] void refuse_located(std::size_t offset, const char* reason) {
  std::size_t line = 0;
  std::size_t column = 0;
  locate(offset, line, column);
  put_path_prefix();
  std::fprintf(stderr, ":%zu:%zu: %s\n", line, column, reason);
  fatal_exit(ExitStatus::manifest_refused, "");
}

[[noreturn]] void refuse_with_reason() {
  put_path_prefix();
  std::fprintf(stderr, ": %s\n", reason_text.data());
  fatal_exit(ExitStatus::manifest_refused, "");
}

[[noreturn]] void refuse_file_with_reason(
    std::size_t index, bool named, std::string_view name,
    std::size_t limit = apple_name_length) {
  put_path_prefix();
  if (named) {
    std::fprintf(stderr, ": file %zu (\"%s\"): %s\n", index + 1,
                 escaped(name, limit), reason_text.data());
  } else {
    std::fprintf(stderr, ": file %zu: %s\n", index + 1, reason_text.data());
  }
  fatal_exit(ExitStatus::manifest_refused, "");
}

constinit std::array<char, 4096 + 16> manifest_path{};

void read_whole_file(const char* folder) {
  const int length = std::snprintf(manifest_path.data(), manifest_path.size(),
                                   "%s/disk.json", folder);
  if (length < 0 || static_cast<std::size_t>(length) >= manifest_path.size()) {
    errno = ENAMETOOLONG;
    report_file_error(folder);
    fatal_exit(ExitStatus::in_read_failed, "");
  }
  // A link could make the manifest a file from outside the folder.
  const int fd =
      open_regular_file(manifest_path.data(), O_RDONLY | O_NOFOLLOW, false);
  if (fd >= 0) run_context.input = fdopen(fd, "rb");
  if (fd < 0 || run_context.input == nullptr) {
    if (fd >= 0) close(fd);
    report_file_error(manifest_path.data());
    fatal_exit(ExitStatus::in_read_failed, "");
  }
  manifest_size =
      std::fread(original.data(), 1, original.size(), run_context.input);
  if (std::ferror(run_context.input) != 0) {
    report_file_error(manifest_path.data());
    fatal_exit(ExitStatus::in_read_failed, "");
  }
  close_stream(run_context.input);
  if (manifest_size > manifest_capacity) {
    refuse_manifest("larger than %zu bytes", manifest_capacity);
  }
}

// A name given twice is refused unless the later entry is marked as a
// duplicate, as unpack marks the entries of a disk that holds one. An entry
// kept as it is names no file.
void refuse_repeated_names() {
  const std::span<const ManifestFile> list = manifest.files;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i].kind == CatalogSlotKind::verbatim) continue;
    bool repeated = false;
    for (std::size_t j = 0; j < i && !repeated; ++j) {
      if (list[j].kind == CatalogSlotKind::verbatim) continue;
      if (list[i].name != list[j].name) continue;
      repeated = true;
      if (!list[i].duplicate) {
        refuse_manifest_file(i, "the name of file %zu as well", j + 1);
      }
    }
    if (list[i].duplicate && !repeated) {
      refuse_manifest_file(
          i,
          "\"duplicate\" is true, but no file before this one has its "
          "name");
    }
  }
}

// Every entry needs a slot of the catalog's sectors.
void refuse_crowded_catalog() {
  const std::size_t room = manifest.catalog.size() * entries_per_catalog_sector;
  if (manifest.catalog.empty() || manifest.files.size() <= room) return;
  refuse_manifest(
      "\"catalog\" has %zu sectors, room for %zu entries, and there are %zu",
      manifest.catalog.size(), room, manifest.files.size());
}

}  // namespace

bool is_plain_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find('/') == std::string_view::npos;
}

void load_manifest(const char* folder) {
  folder_name = folder;
  read_whole_file(folder);
  // The reader takes a zero byte for the end of the text and would pass
  // over whatever follows it.
  const char* zero = static_cast<const char*>(
      std::memchr(original.data(), '\0', manifest_size));
  if (zero != nullptr) {
    refuse_located(static_cast<std::size_t>(zero - original.data()),
                   "zero byte in the manifest");
  }
  std::memcpy(parsed.data(), original.data(), manifest_size);
  parsed[manifest_size] = '\0';
}

std::span<char> loaded_manifest() {
  std::memcpy(parsed.data(), original.data(), manifest_size);
  parsed[manifest_size] = '\0';
  return std::span<char>(parsed.data(), manifest_size + 1);
}

void refuse_manifest_at(std::size_t offset, const char* reason) {
  refuse_located(offset, reason);
}

namespace {

// Finds the top-level "fs" of a manifest and stops there.
struct FileSystemPeek
    : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, FileSystemPeek> {
  int depth = 0;
  bool at_fs = false;
  bool found = false;
  std::string_view word;
  bool Default() {
    at_fs = false;
    return true;
  }
  bool StartObject() {
    at_fs = false;
    ++depth;
    return true;
  }
  bool EndObject(rapidjson::SizeType) {
    --depth;
    return true;
  }
  bool StartArray() {
    at_fs = false;
    ++depth;
    return true;
  }
  bool EndArray(rapidjson::SizeType) {
    --depth;
    return true;
  }
  bool Key(const char* text, rapidjson::SizeType length, bool) {
    at_fs = depth == 1 && std::string_view(text, length) == "fs";
    return true;
  }
  bool String(const char* text, rapidjson::SizeType length, bool) {
    if (!at_fs) return true;
    word = std::string_view(text, length);
    found = true;
    return false;
  }
};

}  // namespace

ManifestFs manifest_file_system(const char* folder) {
  load_manifest(folder);
  ManifestParser parser;
  rapidjson::InsituStringStream stream(loaded_manifest().data());
  FileSystemPeek peek;
  // A manifest that does not parse is the DOS reader's to refuse, with
  // the place it stops at.
  parser.reader.Parse<manifest_parse_flags>(stream, peek);
  if (!peek.found) return ManifestFs::dos;
  if (peek.word == "prodos") return ManifestFs::prodos;
  if (peek.word == "pascal") return ManifestFs::pascal;
  std::array<char, 64> shown{};
  std::snprintf(shown.data(), shown.size(), "%.*s",
                static_cast<int>(std::min<std::size_t>(peek.word.size(), 40)),
                peek.word.data());
  refuse_manifest(
      "\"fs\" is \"%s\": it is \"prodos\" or \"pascal\", and a DOS "
      "disk's manifest has none",
      escaped(shown.data()));
}

const Manifest& read_manifest(const char* folder) {
  load_manifest(folder);
  ManifestParser parser;
  rapidjson::InsituStringStream stream(parsed.data());
  handler.start();
  const rapidjson::ParseResult result =
      parser.reader.Parse<manifest_parse_flags>(stream, handler);
  if (result.IsError()) {
    switch (handler.refusal) {
      case Refusal::whole:
        refuse_with_reason();
      case Refusal::file:
        refuse_file_with_reason(handler.refused_file,
                                handler.refused_file_named,
                                handler.refused_name);
      case Refusal::located:
        // The reader stops just after the bracket that opened too deep.
        refuse_located(result.Offset() - 1, reason_text.data());
      case Refusal::none:
        break;
    }
    refuse_located(result.Offset(), rapidjson::GetParseError_En(result.Code()));
  }
  if (!handler.top_present[static_cast<std::size_t>(TopKey::files)]) {
    refuse_manifest("\"files\" is missing");
  }
  refuse_repeated_names();
  refuse_crowded_catalog();
  return manifest;
}

void refuse_manifest(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(reason_text.data(), reason_text.size(), format, args);
  va_end(args);
  refuse_with_reason();
}

void refuse_manifest_file(std::size_t index, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(reason_text.data(), reason_text.size(), format, args);
  va_end(args);
  refuse_file_with_reason(index, true, manifest.files[index].shown);
}

}  // namespace dfy

namespace dfy {

void refuse_manifest_entry(std::size_t index, std::string_view name,
                           const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(reason_text.data(), reason_text.size(), format, args);
  va_end(args);
  refuse_file_with_reason(index, !name.empty(), name, longest_shown_path);
}

}  // namespace dfy
