// Reading a Pascal volume's disk.json. The SAX handler keeps each
// object's keys until the object closes and then checks them in a fixed
// order, so that a refusal can name an entry by its name wherever the
// name stands.
#include "folder/pascal_manifest.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "folder/manifest.h"
#include "folder/manifest_reader.h"

namespace dfy {
namespace {

// Counts every open object and array. The manifest itself uses three levels: the top object, the
// "files" array and an entry.
constexpr int max_depth = 16;

// The order must match TopKey, because key_index returns a position here and the handler compares
// it with the enum's values.
constexpr std::array<std::string_view, 10> top_keys{
    "fs",       "volume_name", "volume_name_hex",
    "blocks",   "last_access", "date_set",
    "reserved", "boot",        "directory_rest",
    "files"};
enum class TopKey : std::uint8_t {
  fs,
  volume_name,
  volume_name_hex,
  blocks,
  last_access,
  date_set,
  reserved,
  boot,
  directory_rest,
  files,
};

// Same order as FileKey, for the same reason.
constexpr std::array<std::string_view, 11> file_keys{
    "name",     "name_hex",    "kind",       "kind_word",
    "file",     "first_block", "next_block", "last_bytes",
    "modified", "tail",        "damaged"};
enum class FileKey : std::uint8_t {
  name,
  name_hex,
  kind,
  kind_word,
  file,
  first_block,
  next_block,
  last_bytes,
  modified,
  tail,
  damaged,
};

// Lies beyond every position in the tables searched, so it cannot be mistaken for an index.
constexpr std::size_t unknown_key = 255;

// An exact, case-sensitive search from the front. It serves the two key tables and kind_names
// alike.
template <std::size_t N>
std::size_t key_index(const std::array<std::string_view, N>& keys,
                      std::string_view text) {
  for (std::size_t i = 0; i < N; ++i) {
    if (keys[i] == text) return i;
  }
  return unknown_key;
}

// One object's keys: which were given and their values.
template <std::size_t N>
struct Fields {
  // Kept apart from the values because a key given as null is present, while a missing key leaves
  // its value at zero.
  std::array<bool, N> present;
  // Strings in here are views into the loaded manifest text, not copies.
  std::array<JsonValue, N> values;
  std::string_view unknown;   // the first key not known
  std::string_view repeated;  // the first key given twice
};

constexpr int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes hex digits into `out`; false for an odd count, a character that
// is no hex digit, or more bytes than `out` holds.
bool decode_hex(std::string_view text, std::span<std::uint8_t> out,
                std::size_t& length) {
  // The size is checked before anything is written. Empty text passes and gives length 0; "0A1f"
  // gives the two bytes 0x0A and 0x1F. On a bad digit `length` stays untouched, though earlier
  // bytes may already be in `out`.
  if (text.size() % 2 != 0 || text.size() / 2 > out.size()) return false;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int high = hex_value(text[i]);
    const int low = hex_value(text[i + 1]);
    if (high < 0 || low < 0) return false;
    out[i / 2] = static_cast<std::uint8_t>(high * 16 + low);
  }
  length = text.size() / 2;
  return true;
}

// A name's text as the bytes it stands for: each character U+0000-U+00FF
// one byte. Returns the count, or name_too_long for more bytes than `out`
// holds, or name_beyond_latin1 for a character above U+00FF.
constexpr int name_too_long = -1;
constexpr int name_beyond_latin1 = -2;
int decode_name(std::string_view text, std::span<std::uint8_t> out) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<std::uint8_t>(text[i]);
    // In UTF-8 the characters U+0080-U+00FF start with 0xC2 or 0xC3, so any other byte from 0x80
    // up starts a higher character. Testing this before the room means such a character is
    // reported as beyond Latin-1 even when `out` is full.
    if (c >= 0x80 && c != 0xC2 && c != 0xC3) return name_beyond_latin1;
    if (n == out.size()) return name_too_long;
    if (c < 0x80) {
      out[n++] = c;
    } else if ((c == 0xC2 || c == 0xC3) && i + 1 < text.size()) {
      // The reader checked the encoding: a continuation byte follows.
      const auto next = static_cast<std::uint8_t>(text[++i]);
      // The lead byte gives the top two bits and the continuation byte the low six: 0xC3 0xA9
      // becomes 0xC0 | 0x29 = 0xE9.
      out[n++] = static_cast<std::uint8_t>(((c & 0x03) << 6) | (next & 0x3F));
    } else {
      return name_beyond_latin1;
    }
  }
  return static_cast<int>(n);
}

// True for empty text as well; date_word passes pieces of a fixed length.
constexpr bool is_digits(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

// Checks nothing itself: the caller must have passed the text through is_digits, and keep it short
// enough not to overflow.
constexpr unsigned number_of(std::string_view digits) {
  unsigned n = 0;
  for (const char c : digits)
    n = n * 10 + static_cast<unsigned>(c - '0');
  return n;
}

// A date value as its word; false for one that is none of the three
// forms.
bool date_word(const JsonValue& value, std::uint16_t& word) {
  if (value.kind == ValueKind::null) {
    word = 0;
    return true;
  }
  // A word given as a number is taken as it stands, without the range checks on year, month and
  // day, so any 16-bit word can be expressed.
  if (value.kind == ValueKind::whole) {
    if (value.whole > 0xFFFF) return false;
    word = static_cast<std::uint16_t>(value.whole);
    return true;
  }
  const std::string_view text = value.text;
  // The length is tested before the indexing and the substr calls, which rely on all ten
  // characters being there.
  if (value.kind != ValueKind::string || text.size() != 10 || text[4] != '-' ||
      text[7] != '-' || !is_digits(text.substr(0, 4)) ||
      !is_digits(text.substr(5, 2)) || !is_digits(text.substr(8, 2))) {
    return false;
  }
  const unsigned year = number_of(text.substr(0, 4));
  const unsigned month = number_of(text.substr(5, 2));
  const unsigned day = number_of(text.substr(8, 2));
  // Years stop at 1900 + 127 because the word has seven bits for them.
  if (year < 1900 || year > 1900 + 127 || month < 1 || month > 12 || day < 1 ||
      day > 31) {
    return false;
  }
  // Year in bits 9-15, day in bits 4-8, month in bits 0-3. 1984-05-17 gives 84 << 9 = 43008, plus
  // 17 << 4 = 272, plus 5: 43285, or 0xA915.
  word = static_cast<std::uint16_t>(((year - 1900) << 9) | (day << 4) | month);
  return true;
}

// A name's position is the kind's number, stored in the low four bits of the kind word, so the
// order is part of the format.
constexpr std::array<std::string_view, 9> kind_names{
    "untyped", "bad",  "code", "text",     "info",
    "data",    "graf", "foto", "securedir"};

// What the records are read into.
constinit std::array<PascalManifestFile, pascal_most_files> files{};
// One block per entry, so that each entry's tail span keeps its own bytes while later entries are
// read.
constinit std::array<std::array<std::uint8_t, block_size>, pascal_most_files>
    tails{};
constinit std::array<std::uint8_t, pascal_directory_size> rest{};
// The result of read_pascal_manifest, overwritten by the next call.
constinit PascalManifest manifest{};

constexpr const char* date_rule =
    "must be \"YYYY-MM-DD\" (1900-2027), null, or a date word from 0 to "
    "65535";

// Follows the parse by depth: 1 is the top object, 2 the "files" array, 3 an entry, and anything
// deeper is only counted. Top-level values collect in top_ until finish(); an entry's values
// collect in entry_ until its object closes and finish_entry() checks them. The friend declaration
// lets ScalarEvents reach the private value().
class Handler : public ScalarEvents<Handler> {
  friend class ScalarEvents<Handler>;

 public:
  // Entries finished so far, which is also the index of the one being read.
  std::size_t entry_count = 0;

  bool StartObject() { return start(true); }
  bool StartArray() { return start(false); }
  bool EndObject(rapidjson::SizeType) { return end(); }
  bool EndArray(rapidjson::SizeType) { return end(); }

  bool Key(const char* text, rapidjson::SizeType length, bool) {
    const std::string_view key(text, length);
    // A bad key at the top level belongs to no entry, so it is refused at once.
    if (depth_ == 1) {
      key_ = key_index(top_keys, key);
      if (key_ == unknown_key) refuse_manifest("unknown key \"%.64s\"", text);
      if (top_.present[key_]) {
        refuse_manifest("key \"%.64s\" given twice", text);
      }
      top_.present[key_] = true;
      return true;
    }
    // Objects at other depths sit inside some value and their keys do not matter. An object three
    // deep under another top-level key does get past this, but what it leaves in entry_ is cleared
    // when the next entry starts.
    if (depth_ != 3) return true;
    key_ = key_index(file_keys, key);
    if (key_ == unknown_key) {
      // Only remembered here: the entry's "name" may come later, and the refusal should show it.
      if (entry_.unknown.empty()) entry_.unknown = key;
      return true;
    }
    if (entry_.present[key_] && entry_.repeated.empty()) entry_.repeated = key;
    entry_.present[key_] = true;
    return true;
  }

  // After the parse: the top level checked.
  void finish() {
    if (!top_.present[index(TopKey::files)]) {
      refuse_manifest("\"files\" is missing");
    }
    // The header waits for the end of the parse because the room for "directory_rest" depends on
    // the number of entries, and "files" may stand after it.
    finish_header();
  }

 private:
  int depth_ = 0;
  // The key whose value comes next: a position in top_keys at depth 1, in file_keys at depth 3.
  std::size_t key_ = unknown_key;
  // True from the opening of the "files" array to its close; it tells an entry from an object
  // nested under another key.
  bool in_files_ = false;
  Fields<top_keys.size()> top_{};
  Fields<file_keys.size()> entry_{};

  static constexpr std::size_t index(TopKey key) {
    return static_cast<std::size_t>(key);
  }
  static constexpr std::size_t index(FileKey key) {
    return static_cast<std::size_t>(key);
  }

  bool start(bool object) {
    if (++depth_ > max_depth) {
      refuse_manifest("nested more than %d deep", max_depth);
    }
    if (depth_ == 1) {
      if (!object) refuse_manifest("the manifest must be an object");
      return true;
    }
    if (depth_ == 2) {
      // Only an array opens the entries. An object under "files" goes on to value(), which refuses
      // it.
      if (key_ == index(TopKey::files) && !object) {
        in_files_ = true;
        return true;
      }
      // The container has already raised depth_, but it is a value of the level outside it, hence
      // the minus one.
      return value({ValueKind::container, false, 0, {}}, depth_ - 1);
    }
    if (depth_ == 3 && in_files_) {
      if (!object) {
        refuse_manifest_entry(entry_count, {}, "must be an object");
      }
      // Clears the previous entry's keys, or they would count as given in this one.
      entry_ = Fields<file_keys.size()>{};
      key_ = unknown_key;
      return true;
    }
    // Recorded as a container so that the check of its key refuses it by its kind: "kind": []
    // fails in check_kind like any other value that is no string.
    if (depth_ == 4)
      return value({ValueKind::container, false, 0, {}}, depth_ - 1);
    return true;
  }

  bool end() {
    // Lowered first, so the tests below see the level outside: 1 means the "files" array has
    // closed, 2 that one of its entries has.
    --depth_;
    if (depth_ == 1 && in_files_) in_files_ = false;
    if (depth_ == 2 && in_files_) finish_entry();
    return true;
  }

  bool value(const JsonValue& v) { return value(v, depth_); }

  bool value(const JsonValue& v, int depth) {
    if (depth == 0) refuse_manifest("the manifest must be an object");
    if (depth == 1) {
      // Reached for a scalar or an object under "files"; an array never gets here, since start()
      // takes it.
      if (key_ == index(TopKey::files)) {
        refuse_manifest("\"files\" must be an array");
      }
      top_.values[key_] = v;
      return true;
    }
    // A scalar standing directly in the "files" array. Arrays there are refused in start().
    if (depth == 2 && in_files_) {
      refuse_manifest_entry(entry_count, {}, "must be an object");
    }
    // The value of an unknown key has no slot and is dropped; the key itself is already noted in
    // entry_.
    if (depth == 3 && key_ != unknown_key) entry_.values[key_] = v;
    return true;
  }

  // Null means the key was not given. A key given as JSON null returns a value of kind null, which
  // most checks refuse.
  const JsonValue* top(TopKey key) const {
    return top_.present[index(key)] ? &top_.values[index(key)] : nullptr;
  }
  const JsonValue* field(FileKey key) const {
    return entry_.present[index(key)] ? &entry_.values[index(key)] : nullptr;
  }

  // A whole number from 0 to `most`, or refused.
  static std::uint16_t whole(const JsonValue& v, std::uint64_t most, bool& ok) {
    // `most` must not exceed 0xFFFF, or the cast below would cut the number.
    ok = v.kind == ValueKind::whole && v.whole <= most;
    return ok ? static_cast<std::uint16_t>(v.whole) : 0;
  }

  void finish_header() {
    PascalLayoutHeader& header = manifest.header;
    // The manifest is static, so optional fields from an earlier read would otherwise remain.
    header = PascalLayoutHeader{};
    const JsonValue* name = top(TopKey::volume_name);
    if (name == nullptr) refuse_manifest("\"volume_name\" is missing");
    // A value that is no string stays at -1, and decode_name's error codes are negative too, so
    // one test below catches these and the empty name.
    int length = -1;
    if (name->kind == ValueKind::string) {
      length = decode_name(
          name->text,
          std::span(header.name).subspan(1, pascal_longest_volume_name));
    }
    if (length < 1) {
      refuse_manifest("\"volume_name\" must be 1-%zu characters",
                      pascal_longest_volume_name);
    }
    // The name is stored with its length in front: "AB" becomes 02 41 42, which is why decoding
    // started at byte 1.
    header.name[0] = static_cast<std::uint8_t>(length);
    if (const JsonValue* hex = top(TopKey::volume_name_hex)) {
      PascalVolumeNameField stored{};
      std::size_t got = 0;
      if (hex->kind != ValueKind::string ||
          !decode_hex(hex->text, stored, got) || got != stored.size()) {
        refuse_manifest("\"volume_name_hex\" must be %zu hex digits",
                        2 * stored.size());
      }
      // Compares the length byte and the name, not the bytes after them. Those are what the hex
      // form adds, and the assignment below keeps them.
      if (!std::equal(header.name.begin(), header.name.begin() + 1 + length,
                      stored.begin())) {
        refuse_manifest("\"volume_name_hex\" does not hold \"volume_name\"");
      }
      header.name = stored;
    }
    const JsonValue* blocks = top(TopKey::blocks);
    if (blocks == nullptr) refuse_manifest("\"blocks\" is missing");
    // The range is tested on the full 64-bit value, before it is narrowed to 16 bits.
    if (blocks->kind != ValueKind::whole ||
        blocks->whole < pascal_fewest_layout_blocks ||
        blocks->whole > pascal_most_layout_blocks) {
      refuse_manifest("\"blocks\" must be a number from %u to %u",
                      unsigned{pascal_fewest_layout_blocks},
                      unsigned{pascal_most_layout_blocks});
    }
    header.block_count = static_cast<std::uint16_t>(blocks->whole);
    if (const JsonValue* access = top(TopKey::last_access)) {
      bool ok = false;
      header.last_access = whole(*access, 0xFFFF, ok);
      if (!ok)
        refuse_manifest("\"last_access\" must be a number from 0 to 65535");
    }
    if (const JsonValue* date = top(TopKey::date_set)) {
      if (!date_word(*date, header.date_set)) {
        refuse_manifest("\"date_set\" %s", date_rule);
      }
    }
    if (const JsonValue* reserved = top(TopKey::reserved)) {
      std::size_t got = 0;
      if (reserved->kind != ValueKind::string ||
          !decode_hex(reserved->text, header.reserved, got) ||
          got != header.reserved.size()) {
        refuse_manifest("\"reserved\" must be %zu hex digits",
                        2 * header.reserved.size());
      }
    }
    manifest.boot = nullptr;
    if (const JsonValue* boot = top(TopKey::boot)) {
      if (boot->kind != ValueKind::null) {
        if (boot->kind != ValueKind::string || !is_plain_name(boot->text) ||
            std::strlen(boot->text.data()) != boot->text.size()) {
          refuse_manifest(
              "\"boot\" must be null or the name of a file in the folder");
        }
        // Points into the loaded manifest text, which must stay in place as long as the manifest
        // is used.
        manifest.boot = boot->text.data();
      }
    }
    manifest.directory_rest = {};
    if (const JsonValue* tail = top(TopKey::directory_rest)) {
      // The more entries, the less room is left. Decoding is bounded by the whole buffer, and this
      // tighter limit is applied afterwards so that the message can give both sizes.
      const std::size_t room = pascal_directory_room(entry_count);
      std::size_t got = 0;
      if (tail->kind != ValueKind::string ||
          !decode_hex(tail->text, rest, got)) {
        refuse_manifest("\"directory_rest\" must be hex digits, two per byte");
      }
      if (got > room) {
        refuse_manifest(
            "\"directory_rest\" holds %zu bytes; the directory has %zu after "
            "its %zu entries",
            got, room, entry_count);
      }
      manifest.directory_rest = std::span(rest).first(got);
    }
    // Only the entries of this read; slots beyond them may still hold older ones.
    manifest.files = std::span(files).first(entry_count);
  }

  // Refusals of the entry being read, named by its name when it has one.
  std::string_view name_ = {};
  // Formats the reason first and hands it on through "%s", so a percent sign in a manifest's text
  // is not taken as a format. Reasons over 511 characters are cut. The attribute counts the hidden
  // `this`, so the format is argument 2.
  [[noreturn]] void refuse_entry(const char* format, ...)
      __attribute__((format(printf, 2, 3))) {
    static std::array<char, 512> reason;
    va_list args;
    va_start(args, format);
    std::vsnprintf(reason.data(), reason.size(), format, args);
    va_end(args);
    refuse_manifest_entry(entry_count, name_, "%s", reason.data());
  }

  void finish_entry() {
    const JsonValue* name = field(FileKey::name);
    // Set before any check, so that each refusal below can show the name. A missing name or one
    // that is no string shows as empty here and is refused in check_name.
    name_ =
        name != nullptr && name->kind == ValueKind::string ? name->text : "";
    // Must come before files[entry_count] is touched: with the array full, that index is one past
    // its end.
    if (entry_count == files.size()) {
      refuse_entry("more files than a directory holds (%zu)",
                   pascal_most_files);
    }
    if (!entry_.unknown.empty()) {
      refuse_entry("unknown key \"%.64s\"", entry_.unknown.data());
    }
    if (!entry_.repeated.empty()) {
      refuse_entry("key \"%.64s\" given twice", entry_.repeated.data());
    }
    PascalManifestFile& out = files[entry_count];
    // Optional keys that were not given must leave cleared fields, not those of an earlier read.
    out = PascalManifestFile{};
    out.shown = name_;
    check_name(out);
    check_kind(out);
    check_file(out);
    check_blocks(out);
    check_rest(out);
    // Raised last, because the checks and their refusals use it as the index of this entry.
    ++entry_count;
    name_ = {};
  }

  void check_name(PascalManifestFile& out) {
    const JsonValue* name = field(FileKey::name);
    if (name == nullptr) refuse_entry("\"name\" is missing");
    if (name->kind != ValueKind::string)
      refuse_entry("\"name\" must be a string");
    PascalNameField& stored = out.entry.name;
    // Byte 0 is left for the length, as in the volume's name. Here the two error codes get
    // messages of their own.
    const int length = decode_name(
        name->text, std::span(stored).subspan(1, pascal_longest_name));
    if (length == name_beyond_latin1) {
      refuse_entry("\"name\" has a character above U+00FF");
    }
    if (length == name_too_long) {
      refuse_entry("\"name\" is longer than %zu characters",
                   pascal_longest_name);
    }
    if (length == 0) refuse_entry("\"name\" is empty");
    stored[0] = static_cast<std::uint8_t>(length);
    const JsonValue* hex = field(FileKey::name_hex);
    if (hex == nullptr) return;
    PascalNameField given{};
    std::size_t got = 0;
    if (hex->kind != ValueKind::string || !decode_hex(hex->text, given, got) ||
        got != given.size()) {
      refuse_entry("\"name_hex\" must be %zu hex digits", 2 * given.size());
    }
    if (!std::equal(stored.begin(), stored.begin() + 1 + length,
                    given.begin())) {
      refuse_entry("\"name_hex\" does not hold \"name\"");
    }
    // Takes the whole field from the hex form, including the bytes past the name's end, which
    // "name" alone leaves at zero.
    stored = given;
  }

  void check_kind(PascalManifestFile& out) {
    const JsonValue* kind = field(FileKey::kind);
    const JsonValue* word = field(FileKey::kind_word);
    if (kind == nullptr && word == nullptr) refuse_entry("\"kind\" is missing");
    // One past the last kind, standing for a "kind" that is no string; unknown_key stands for a
    // string not in the table.
    std::size_t code = kind_names.size();
    if (kind != nullptr) {
      if (kind->kind == ValueKind::string) {
        code = key_index(kind_names, kind->text);
      }
      if (code == unknown_key || code == kind_names.size()) {
        refuse_entry(
            "\"kind\" must be untyped, bad, code, text, info, data, graf, "
            "foto or securedir");
      }
      // With "kind" alone the word is just its number: "data" gives 5.
      out.entry.kind_word = static_cast<std::uint16_t>(code);
    }
    if (word != nullptr) {
      bool ok = false;
      // "kind_word" replaces the word made from "kind", so the upper twelve bits can be given too.
      out.entry.kind_word = whole(*word, 0xFFFF, ok);
      if (!ok) refuse_entry("\"kind_word\" must be a number from 0 to 65535");
      // When both are given the low four bits must agree: "text" is 3, so 0x4003 passes and 0x4005
      // is refused. A "kind_word" alone is not compared with the table.
      if (kind != nullptr && (out.entry.kind_word & 0x0F) != code) {
        refuse_entry("\"kind_word\" %u is not of kind \"%s\"",
                     unsigned{out.entry.kind_word}, kind->text.data());
      }
    }
  }

  void check_file(PascalManifestFile& out) {
    const JsonValue* file = field(FileKey::file);
    if (file == nullptr) refuse_entry("\"file\" is missing");
    // As for "boot", a NUL inside the name is refused because only a C string is passed on.
    if (file->kind != ValueKind::string || !is_plain_name(file->text) ||
        std::strlen(file->text.data()) != file->text.size() ||
        file->text.size() > 255) {
      refuse_entry("\"file\" must be the name of a file in the folder");
    }
    out.file = file->text.data();
  }

  void check_blocks(PascalManifestFile& out) {
    const JsonValue* first = field(FileKey::first_block);
    if (first == nullptr) refuse_entry("\"first_block\" is missing");
    bool ok = false;
    out.entry.first_block = whole(*first, 0xFFFF, ok);
    if (!ok) refuse_entry("\"first_block\" must be a number from 0 to 65535");
    const JsonValue* next = field(FileKey::next_block);
    const JsonValue* last = field(FileKey::last_bytes);
    // One without the other would leave the entry's extent half described.
    if ((next == nullptr) != (last == nullptr)) {
      refuse_entry("give \"next_block\" and \"last_bytes\" together");
    }
    // Tells whoever uses the entry whether next_block and last_bytes came from the manifest;
    // without them both fields stay zero.
    out.layout_given = next != nullptr;
    if (next == nullptr) return;
    out.entry.next_block = whole(*next, 0xFFFF, ok);
    if (!ok) refuse_entry("\"next_block\" must be a number from 0 to 65535");
    out.entry.last_bytes = whole(*last, 0xFFFF, ok);
    if (!ok) refuse_entry("\"last_bytes\" must be a number from 1 to 512");
  }

  void check_rest(PascalManifestFile& out) {
    if (const JsonValue* date = field(FileKey::modified)) {
      // Without the key the word stays 0, the same as for null.
      if (!date_word(*date, out.entry.modified)) {
        refuse_entry("\"modified\" %s", date_rule);
      }
    }
    if (const JsonValue* tail = field(FileKey::tail)) {
      std::size_t got = 0;
      // This entry's own slot, so the span stored in `out` stays good after the entry is finished.
      std::array<std::uint8_t, block_size>& bytes = tails[entry_count];
      if (tail->kind != ValueKind::string ||
          !decode_hex(tail->text, bytes, got)) {
        refuse_entry("\"tail\" must be hex digits, at most %u bytes",
                     block_size - 1u);
      }
      out.tail = std::span(bytes).first(got);
    }
    // Only the type is checked; the text is not kept in the record.
    const JsonValue* damaged = field(FileKey::damaged);
    if (damaged != nullptr && damaged->kind != ValueKind::string) {
      refuse_entry("\"damaged\" must be a string");
    }
  }
};

constinit Handler handler{};

}  // namespace

PascalManifest& read_pascal_manifest() {
  ManifestParser parser;
  // Parsing in place overwrites the loaded text with the decoded strings, and the manifest's names
  // point into it afterwards. The text therefore cannot be parsed a second time as it was.
  rapidjson::InsituStringStream stream(loaded_manifest().data());
  // The handler is static, so its counts and the keys it has seen must be reset before each parse.
  handler = Handler{};
  const rapidjson::ParseResult result =
      parser.reader.Parse<manifest_parse_flags>(stream, handler);
  // The handler's events return true whenever they return, so an error here comes from the JSON
  // syntax or the encoding and has an offset to report.
  if (result.IsError()) {
    refuse_manifest_at(result.Offset(),
                       rapidjson::GetParseError_En(result.Code()));
  }
  handler.finish();
  return manifest;
}

}  // namespace dfy
