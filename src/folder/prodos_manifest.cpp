// Reading a ProDOS volume's manifest: parsed in place by RapidJSON's SAX
// reader (manifest_reader.h), each entry's keys gathered until its object
// closes and then checked in a fixed order, so that a refusal names the
// entry by its path wherever the path stands; then the entries against
// each other (one path once, a directory before what it holds).
#include "folder/prodos_manifest.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "core/file_system_row.h"
#include "folder/manifest.h"
#include "folder/manifest_reader.h"
#include "prodos/directory_walk.h"
#include "prodos/file_times.h"
#include "prodos/file_types.h"
#include "prodos/fork_walk.h"
#include "prodos/names.h"

namespace dfy {
namespace {

// Both tables have a fixed size. start_entry refuses an entry past the first limit and run_value a
// run past the second, so neither table is indexed out of range.
constexpr std::size_t most_entries = 8192;
constexpr std::size_t most_holes = 65536;
// An exclusive bound: run_value takes a run only when its last block is below this. The refusal in
// check_holes spells the limit out as a number, so the two have to change together.
constexpr std::uint32_t most_data_blocks = largest_fork / block_size + 1;
// The longest path of the folder a manifest names.
constexpr std::size_t longest_folder_path = 1000;

// The manifest handed to the caller points into these tables, and its strings into the loaded
// text. A second read overwrites what the first one returned.
constinit std::array<ProdosManifestEntry, most_entries> entries{};
constinit std::array<BlockRun, most_holes> holes{};
constinit ProdosManifest manifest{};

// `absent` has to stay first: clearing the slots with {} gives them the value zero, which is how a
// key that was not given is recognised. `whole` is an integer of 0 or more; `number` is a negative
// or fractional one, whose value is dropped because no key takes it.
enum class Kind : std::uint8_t {
  absent,
  null,
  boolean,
  whole,
  number,
  string,
  array
};

// What one key was given. `whole` counts only for Kind::whole and `text` only for Kind::string.
// The text is a view into the manifest's own buffer, where the in-place parser decodes it and puts
// a zero byte after it.
struct Value {
  Kind kind;
  std::uint64_t whole;
  std::string_view text;
};

// The order must match top_keys, since key_of turns a position in that array into the enumerator.
// `unknown` comes after them and has no slot in Handler::top.
enum class TopKey : std::uint8_t {
  fs,
  volume_name,
  total_blocks,
  created,
  boot,
  files,
  unknown
};
constexpr std::array<std::string_view, 6> top_keys{
    "fs", "volume_name", "total_blocks", "created", "boot", "files"};

// The order must match entry_keys, which serves key_of and also supplies the key names quoted in
// refusals.
enum class EntryKey : std::uint8_t {
  path,
  type,
  aux_type,
  access,
  created,
  modified,
  storage,
  form,
  file,
  resource,
  sparse,
  unknown
};
constexpr std::array<std::string_view, 11> entry_keys{
    "path",    "type", "aux_type", "access",   "created", "modified",
    "storage", "form", "file",     "resource", "sparse"};

// The comparison is exact, so a key in another case, such as "Path", is unknown.
template <typename Key, std::size_t N>
Key key_of(const std::array<std::string_view, N>& keys, std::string_view text) {
  for (std::size_t i = 0; i < N; ++i) {
    if (keys[i] == text) return static_cast<Key>(i);
  }
  return Key::unknown;
}

// Whether `path` names a file inside the folder: names joined by '/',
// none empty, "." or "..".
bool is_folder_path(std::string_view path) {
  if (path.empty() || path.size() > longest_folder_path) return false;
  std::size_t start = 0;
  // The test is <= so that a trailing slash is seen: for "a/" the second round starts at 2, the
  // text's size, and checks an empty name. With < that name would be skipped and the path taken.
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    if (!is_plain_name(path.substr(start, end - start))) return false;
    start = end + 1;
  }
  return true;
}

constexpr char upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

// Letters match in either case, so "BIN/TOOL" and "bin/tool" are one path, both for duplicates and
// when an entry's directory is looked up.
bool same_path(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](char x, char y) { return upper(x) == upper(y); });
}

// The reason a path is no ProDOS path, or null: names of the volume's
// directories joined by '/'.
const char* path_fault(std::string_view path) {
  if (path.empty()) return "\"path\" must not be empty";
  // Static because the caller gets a pointer to it after the return; the next call that finds a
  // bad name overwrites it.
  static std::array<char, 160> reason;
  std::size_t start = 0;
  unsigned depth = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const char* fault = prodos_name_fault(path.substr(start, end - start));
    if (fault != nullptr) {
      // The refusal's text without its line end.
      std::snprintf(reason.data(), reason.size(), "\"path\": %.*s",
                    static_cast<int>(std::strcspn(fault, "\n")), fault);
      return reason.data();
    }
    // Every name counts, the last one included: "A/B/C" reaches a depth of 3.
    if (++depth > deepest_directory) {
      return "\"path\" is deeper than 64 directories";
    }
    start = end + 1;
  }
  return nullptr;
}

// Takes a name from the type table, in the table's exact case, or '$' and two hex digits in either
// case: "$0a" gives 0 * 16 + 10 = 10. Two digits reach at most 255, so the cast loses nothing.
// `code` is left alone when the word is refused.
bool parse_type_word(std::string_view word, std::uint8_t& code) {
  for (const ProdosTypeName& row : prodos_type_names) {
    if (row.name == word) {
      code = row.code;
      return true;
    }
  }
  if (word.size() != 3 || word[0] != '$') return false;
  unsigned value = 0;
  for (const char c : word.substr(1)) {
    const char u = upper(c);
    if (c >= '0' && c <= '9') {
      value = value * 16 + static_cast<unsigned>(c - '0');
    } else if (u >= 'A' && u <= 'F') {
      value = value * 16 + static_cast<unsigned>(u - 'A' + 10);
    } else {
      return false;
    }
  }
  code = static_cast<std::uint8_t>(value);
  return true;
}

// Receives the parser's events and tracks its place by `depth`: 0 outside, 1 in the top object, 2
// in the "files" array, 3 in an entry, 4 in "sparse", 5 in one of its runs. Values wait in `top`
// and `fields`; an entry is checked when its object closes, the top level after the parse. The
// callbacks either return true or end the run, so a parse error reported afterwards is one of JSON
// syntax.
struct Handler : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, Handler> {
  // Points at a local of read_prodos_manifest, so refuse_here can be used only while the parse is
  // running.
  rapidjson::InsituStringStream* stream = nullptr;
  int depth = 0;
  TopKey top_key = TopKey::unknown;
  EntryKey entry_key = EntryKey::unknown;
  std::array<Value, top_keys.size()> top{};
  std::array<Value, entry_keys.size()> fields{};
  std::size_t entry_count = 0;
  // Counts the runs of all entries together; those of the entry being read are the ones from
  // entry_holes up to here.
  std::size_t hole_count = 0;
  std::size_t entry_holes = 0;  // where this entry's runs start
  // Inside "sparse": the numbers of the run being read.
  unsigned run_numbers = 0;
  std::uint64_t run_first = 0;
  // A malformed run is remembered here instead of refused on the spot, because the entry's "path"
  // may come after its "sparse". check_holes turns it into a refusal that names the entry.
  bool runs_bad = false;

  [[noreturn]] void refuse_here(const char* reason) {
    refuse_manifest_at(stream->Tell(), reason);
  }

  // The place for the value now being read, or null where a plain value cannot stand, such as
  // directly in the "files" array. The unknown enumerators are caught first because they would
  // index past the arrays.
  Value* slot() {
    if (depth == 1) {
      if (top_key == TopKey::unknown) return nullptr;
      return &top[static_cast<std::size_t>(top_key)];
    }
    if (depth == 3) {
      if (entry_key == EntryKey::unknown) return nullptr;
      return &fields[static_cast<std::size_t>(entry_key)];
    }
    return nullptr;
  }

  // Every plain value passes through here. Those inside "sparse" go to run_value; that of an
  // unknown entry key is dropped, since check_entry refuses the key itself. A key given twice
  // keeps its later plain value.
  bool put(Kind kind, std::uint64_t whole, std::string_view text) {
    if (depth == 4 || depth == 5) return run_value(kind, whole);
    if (depth == 3 && entry_key == EntryKey::unknown) return true;
    Value* value = slot();
    if (value == nullptr) refuse_here("a value where none belongs");
    *value = Value{kind, whole, text};
    return true;
  }

  // A number of "sparse": runs of two whole numbers each.
  bool run_value(Kind kind, std::uint64_t whole) {
    if (depth != 5 || kind != Kind::whole || run_numbers >= 2) {
      runs_bad = true;
      return true;
    }
    // The first number of a pair is held until the second arrives: for [3, 7], run_first becomes 3
    // and the run is stored when 7 is read. A third number fails the test above and spoils the
    // list.
    if (run_numbers++ == 0) {
      run_first = whole;
      return true;
    }
    if (hole_count == holes.size()) {
      refuse_manifest("more than %zu runs of holes", holes.size());
    }
    // Equal ends are a run of one block, so [5, 5] is taken. The bound also ensures that both
    // numbers fit the 32-bit casts below.
    const bool fits = run_first <= whole && whole < most_data_blocks;
    if (!fits) {
      runs_bad = true;
      return true;
    }
    holes[hole_count++] = BlockRun{static_cast<std::uint32_t>(run_first),
                                   static_cast<std::uint32_t>(whole)};
    return true;
  }

  bool Null() { return put(Kind::null, 0, {}); }
  bool Bool(bool) { return put(Kind::boolean, 0, {}); }
  bool Int(int v) {
    return v >= 0 ? put(Kind::whole, static_cast<std::uint64_t>(v), {})
                  : put(Kind::number, 0, {});
  }
  bool Uint(unsigned v) { return put(Kind::whole, v, {}); }
  bool Int64(std::int64_t v) {
    return v >= 0 ? put(Kind::whole, static_cast<std::uint64_t>(v), {})
                  : put(Kind::number, 0, {});
  }
  bool Uint64(std::uint64_t v) { return put(Kind::whole, v, {}); }
  // A number written with a fraction comes here even when its value is whole, so "total_blocks":
  // 280.0 is refused.
  bool Double(double) { return put(Kind::number, 0, {}); }
  bool String(const char* text, rapidjson::SizeType length, bool) {
    return put(Kind::string, 0, std::string_view(text, length));
  }

  // An unknown key at the top is refused at once, as there is no entry to name. In an entry the
  // first unknown one is kept until check_entry has the path. Refusals quote at most 40 bytes of
  // the key.
  bool Key(const char* text, rapidjson::SizeType length, bool) {
    const std::string_view key(text, length);
    if (depth == 1) {
      top_key = key_of<TopKey>(top_keys, key);
      if (top_key == TopKey::unknown) {
        std::array<char, 96> reason{};
        std::snprintf(reason.data(), reason.size(), "unknown key \"%.*s\"",
                      static_cast<int>(std::min<std::size_t>(length, 40)),
                      text);
        // Passed through "%s" because the reason holds text from the manifest, where a '%' must
        // not be read as a format.
        refuse_manifest("%s", reason.data());
      }
      return true;
    }
    entry_key = key_of<EntryKey>(entry_keys, key);
    // Named at the entry's end, once its path is known.
    if (entry_key == EntryKey::unknown && unknown_key.empty()) {
      unknown_key = key;
    }
    return true;
  }
  std::string_view unknown_key;

  // Objects belong in two places, the top level and the elements of "files". An object as the
  // value of any key is refused here, even when that key is unknown.
  bool StartObject() {
    if (depth == 0 || depth == 2) {
      if (depth == 2) start_entry();
      ++depth;
      return true;
    }
    refuse_here("an object where none belongs");
  }

  // Clears what the entry before left behind. The capacity is tested here, before any field is
  // read, so check_entry can write to entries[entry_count] without a test of its own.
  void start_entry() {
    if (entry_count == entries.size()) {
      refuse_manifest("more than %zu entries", entries.size());
    }
    fields = {};
    unknown_key = {};
    entry_holes = hole_count;
    runs_bad = false;
  }

  bool EndObject(rapidjson::SizeType) {
    --depth;
    // Depth 2 after the step down means an entry has just closed; the top object closing leaves 0
    // and is checked by check_top instead.
    if (depth == 2) check_entry();
    return true;
  }

  // Arrays belong to "files", to "sparse" and to the runs inside it. For the first two only the
  // kind is noted in the slot, which lets the later checks tell an array from a plain value.
  bool StartArray() {
    if (depth == 1 && top_key == TopKey::files) {
      top[static_cast<std::size_t>(TopKey::files)].kind = Kind::array;
      depth = 2;
      return true;
    }
    if (depth == 3 && entry_key == EntryKey::sparse) {
      fields[static_cast<std::size_t>(EntryKey::sparse)].kind = Kind::array;
      depth = 4;
      return true;
    }
    if (depth == 4) {
      run_numbers = 0;
      depth = 5;
      return true;
    }
    refuse_here("an array where none belongs");
  }

  bool EndArray(rapidjson::SizeType) {
    // Catches a run of fewer than two numbers, such as [4] or []; run_value has already marked one
    // with more.
    if (depth == 5 && run_numbers != 2) runs_bad = true;
    // The files' array ends at the top object again.
    depth = depth == 2 ? 1 : depth - 1;
    return true;
  }

  const Value& field(EntryKey key) const {
    return fields[static_cast<std::size_t>(key)];
  }

  [[noreturn]] void refuse_entry(std::string_view path, const char* reason) {
    refuse_manifest_entry(entry_count, path, "%s", reason);
  }

  // Leaves `stamp` at 0 when the date is null or not given; anything else must parse, or the entry
  // is refused.
  bool optional_date(EntryKey key, std::string_view path,
                     std::uint32_t& stamp) {
    const Value& value = field(key);
    stamp = 0;
    if (value.kind == Kind::absent || value.kind == Kind::null) return true;
    if (value.kind != Kind::string || !parse_manifest_date(value.text, stamp)) {
      static std::array<char, 128> reason;
      std::snprintf(reason.data(), reason.size(),
                    "\"%s\" must be null or a date from 1940 to 2039 as "
                    "YYYY-MM-DDTHH:MM",
                    entry_keys[static_cast<std::size_t>(key)].data());
      refuse_entry(path, reason.data());
    }
    return true;
  }

  // Fills the next record from the gathered fields. The path is settled first, since later
  // refusals quote it, and the type and storage before the checks that depend on them. entry_count
  // goes up only at the end, so until then it is the index refuse_entry reports.
  void check_entry() {
    ProdosManifestEntry& out = entries[entry_count];
    const Value& path = field(EntryKey::path);
    if (path.kind == Kind::absent) refuse_entry({}, "\"path\" is missing");
    if (path.kind != Kind::string) {
      refuse_entry({}, "\"path\" must be a string");
    }
    if (std::strlen(path.text.data()) != path.text.size()) {
      refuse_entry({}, "\"path\" must not hold a zero byte");
    }
    const std::string_view shown = path.text;
    const char* fault = path_fault(shown);
    if (fault != nullptr) refuse_entry(shown, fault);
    out.path = shown;
    if (!unknown_key.empty()) {
      static std::array<char, 96> reason;
      std::snprintf(
          reason.data(), reason.size(), "unknown key \"%.*s\"",
          static_cast<int>(std::min<std::size_t>(unknown_key.size(), 40)),
          unknown_key.data());
      refuse_entry(shown, reason.data());
    }

    const Value& type = field(EntryKey::type);
    if (type.kind == Kind::absent) refuse_entry(shown, "\"type\" is missing");
    if (type.kind != Kind::string ||
        !parse_type_word(type.text, out.file_type)) {
      refuse_entry(shown,
                   "\"type\" must be a ProDOS type word (TXT, BIN, ...) or "
                   "$XX");
    }
    const Value& storage = field(EntryKey::storage);
    if (storage.kind == Kind::absent) {
      refuse_entry(shown, "\"storage\" is missing");
    }
    constexpr std::array<Storage, 5> kinds{Storage::seedling, Storage::sapling,
                                           Storage::tree, Storage::extended,
                                           Storage::subdirectory};
    bool known = false;
    for (const Storage kind : kinds) {
      if (storage.kind == Kind::string && storage.text == storage_name(kind)) {
        out.storage = kind;
        known = true;
      }
    }
    if (!known) {
      refuse_entry(shown,
                   "\"storage\" must be \"seedling\", \"sapling\", \"tree\", "
                   "\"extended\" or \"directory\"");
    }
    out.directory = out.storage == Storage::subdirectory;
    if (out.directory && out.file_type != prodos_directory_type) {
      refuse_entry(shown, "a directory's \"type\" is \"DIR\"");
    }
    const Value& aux = field(EntryKey::aux_type);
    out.aux_type = 0;
    // A directory may leave "aux_type" out and gets 0; when it gives one, the value is held to the
    // same range as a file's.
    if (aux.kind != Kind::absent || !out.directory) {
      if (aux.kind == Kind::absent) {
        refuse_entry(shown, "\"aux_type\" is missing");
      }
      if (aux.kind != Kind::whole || aux.whole > 0xFFFF) {
        refuse_entry(shown, "\"aux_type\" must be a number from 0 to 65535");
      }
      out.aux_type = static_cast<std::uint16_t>(aux.whole);
    }
    const Value& access = field(EntryKey::access);
    if (access.kind == Kind::absent) {
      refuse_entry(shown, "\"access\" is missing");
    }
    if (access.kind != Kind::whole || access.whole > 0xFF) {
      refuse_entry(shown, "\"access\" must be a number from 0 to 255");
    }
    out.access = static_cast<std::uint8_t>(access.whole);
    optional_date(EntryKey::created, shown, out.created);
    optional_date(EntryKey::modified, shown, out.modified);

    // Set before the directory branch returns: the records are static, and one left from an
    // earlier read could otherwise still carry a file or holes.
    out.file = nullptr;
    out.resource = nullptr;
    out.form = FileForm::raw;
    out.holes = {};
    if (out.directory) {
      for (const EntryKey key : {EntryKey::form, EntryKey::file,
                                 EntryKey::resource, EntryKey::sparse}) {
        if (field(key).kind != Kind::absent) {
          static std::array<char, 64> reason;
          std::snprintf(reason.data(), reason.size(),
                        "a directory has no \"%s\"",
                        entry_keys[static_cast<std::size_t>(key)].data());
          refuse_entry(shown, reason.data());
        }
      }
      ++entry_count;
      return;
    }
    // check_form reads the type and storage set above, so it cannot move ahead of them.
    check_form(out, shown);
    out.file = folder_path(EntryKey::file, shown);
    if (out.storage == Storage::extended) {
      if (field(EntryKey::resource).kind == Kind::absent) {
        refuse_entry(shown, "an extended file's \"resource\" is missing");
      }
      out.resource = folder_path(EntryKey::resource, shown);
    } else if (field(EntryKey::resource).kind != Kind::absent) {
      refuse_entry(shown, "only an extended file has a \"resource\"");
    }
    check_holes(out, shown);
    ++entry_count;
  }

  // "raw" suits every file. "text" and "listing" also depend on the type, and neither is open to
  // an extended file, which has two forks to hold.
  void check_form(ProdosManifestEntry& out, std::string_view shown) {
    const Value& form = field(EntryKey::form);
    if (form.kind == Kind::absent) refuse_entry(shown, "\"form\" is missing");
    const bool program = out.file_type == prodos_applesoft_type ||
                         out.file_type == prodos_integer_type;
    if (form.kind == Kind::string && form.text == "raw") {
      out.form = FileForm::raw;
    } else if (form.kind == Kind::string && form.text == "text" &&
               out.file_type == prodos_text_type &&
               out.storage != Storage::extended) {
      out.form = FileForm::text;
    } else if (form.kind == Kind::string && form.text == "listing" && program &&
               out.storage != Storage::extended) {
      out.form = FileForm::listing;
    } else {
      refuse_entry(shown,
                   "\"form\" must be \"raw\", \"text\" for a TXT file or "
                   "\"listing\" for a BAS or INT file (an extended file's "
                   "is raw)");
    }
  }

  // Returns the path as a C string inside the manifest's buffer. That works because the parser
  // ends the string with a zero byte and the strlen test rules out an earlier one, which would cut
  // the name short.
  const char* folder_path(EntryKey key, std::string_view shown) {
    const Value& value = field(key);
    const char* name = entry_keys[static_cast<std::size_t>(key)].data();
    static std::array<char, 96> reason;
    if (value.kind == Kind::absent) {
      std::snprintf(reason.data(), reason.size(), "\"%s\" is missing", name);
      refuse_entry(shown, reason.data());
    }
    if (value.kind != Kind::string || !is_folder_path(value.text) ||
        std::strlen(value.text.data()) != value.text.size()) {
      std::snprintf(reason.data(), reason.size(),
                    "\"%s\" must be the path of a file in the folder", name);
      refuse_entry(shown, reason.data());
    }
    return value.text.data();
  }

  // Without "sparse" the entry keeps the empty span check_entry gave it. An empty list passes and
  // means no holes; null is refused, as it is no array.
  void check_holes(ProdosManifestEntry& out, std::string_view shown) {
    const Value& sparse = field(EntryKey::sparse);
    if (sparse.kind == Kind::absent) return;
    if (out.storage != Storage::sapling && out.storage != Storage::tree) {
      refuse_entry(shown, "only a sapling or a tree has \"sparse\" holes");
    }
    const std::span<const BlockRun> runs(holes.data() + entry_holes,
                                         hole_count - entry_holes);
    bool ordered = sparse.kind == Kind::array && !runs_bad;
    for (std::size_t i = 0; ordered && i < runs.size(); ++i) {
      // Block 0 cannot be a hole, and runs must leave a gap: after [1, 3] a run may start at 5 but
      // not at 4, which belongs in the first run as [1, 4]. Each run's own ends were compared in
      // run_value.
      ordered = runs[i].first >= 1 &&
                (i == 0 || runs[i].first > runs[i - 1].last + 1);
    }
    if (!ordered) {
      refuse_entry(shown,
                   "\"sparse\" must list runs [first, last] of data blocks "
                   "after the first, in order, apart, below 32768");
    }
    out.holes = runs;
  }
};

// Kept outside read_prodos_manifest so that check_top and top_folder_path can read the top-level
// slots once the parse is over.
constinit Handler handler{};

const char* top_folder_path(TopKey key) {
  const Value& value = handler.top[static_cast<std::size_t>(key)];
  if (value.kind == Kind::null) return nullptr;
  if (value.kind != Kind::string || !is_folder_path(value.text) ||
      std::strlen(value.text.data()) != value.text.size()) {
    refuse_manifest(
        "\"boot\" must be null or the path of a file in the "
        "folder");
  }
  return value.text.data();
}

// Runs after the parse, so the top-level keys may stand in any order, before or after "files".
void check_top() {
  const auto value = [](TopKey key) -> const Value& {
    return handler.top[static_cast<std::size_t>(key)];
  };
  const Value& name = value(TopKey::volume_name);
  if (name.kind == Kind::absent) refuse_manifest("\"volume_name\" is missing");
  // An empty fault stands for a value that is no string: it is not null, so the name is refused,
  // but the message then leaves out the colon and the reason.
  const char* fault =
      name.kind == Kind::string ? prodos_name_fault(name.text) : "";
  if (fault != nullptr) {
    refuse_manifest("\"volume_name\" must be a ProDOS name%s%.*s",
                    fault[0] == '\0' ? "" : ": ",
                    static_cast<int>(std::strcspn(fault, "\n")), fault);
  }
  manifest.volume_name = name.text;
  const Value& blocks = value(TopKey::total_blocks);
  if (blocks.kind == Kind::absent) {
    refuse_manifest("\"total_blocks\" is missing");
  }
  if (blocks.kind != Kind::whole || blocks.whole < 280 ||
      blocks.whole > 65535) {
    refuse_manifest("\"total_blocks\" must be a number from 280 to 65535");
  }
  manifest.total_blocks = static_cast<std::uint32_t>(blocks.whole);
  const Value& created = value(TopKey::created);
  manifest.created = 0;
  if (created.kind != Kind::absent && created.kind != Kind::null &&
      (created.kind != Kind::string ||
       !parse_manifest_date(created.text, manifest.created))) {
    refuse_manifest(
        "\"created\" must be null or a date from 1940 to 2039 as "
        "YYYY-MM-DDTHH:MM");
  }
  // A "boot" left out and one given as null both end as a null pointer.
  manifest.boot = value(TopKey::boot).kind == Kind::absent
                      ? nullptr
                      : top_folder_path(TopKey::boot);
  if (value(TopKey::files).kind != Kind::array) {
    refuse_manifest(value(TopKey::files).kind == Kind::absent
                        ? "\"files\" is missing"
                        : "\"files\" must be an array");
  }
}

// One path once; a directory listed before every entry inside it; at most
// 51 entries in the volume directory.
void check_entries(std::span<const ProdosManifestEntry> list) {
  std::size_t in_volume = 0;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::string_view path = list[i].path;
    const std::size_t slash = path.rfind('/');
    // Compares each entry with all those before it, at most 8192 * 8191 / 2, about 33.5 million
    // pairs. same_path looks at the lengths first, which settles many of them cheaply.
    for (std::size_t j = 0; j < i; ++j) {
      if (same_path(list[j].path, path)) {
        refuse_manifest_entry(i, path, "the path of file %zu as well", j + 1);
      }
    }
    if (slash == std::string_view::npos) {
      // Only paths without a slash count here: the 51st passes and the 52nd is refused.
      if (++in_volume > 51) {
        refuse_manifest_entry(i, path,
                              "the volume directory holds at most 51 "
                              "entries");
      }
      continue;
    }
    const std::string_view parent = path.substr(0, slash);
    bool listed = false;
    // Searches backwards from the entry just before, where its directory is likely to be near.
    // Testing the direct parent is enough: for "A/B/C", "A/B" must already be listed, and that
    // entry was accepted only because "A" came before it.
    for (std::size_t j = i; j-- > 0 && !listed;) {
      listed = list[j].directory && same_path(list[j].path, parent);
    }
    if (!listed) {
      refuse_manifest_entry(i, path,
                            "its directory is not listed before it as a "
                            "directory");
    }
  }
}

}  // namespace

// Returns false, with `out` untouched, for a stamp that applesingle_time does not know as a time.
bool format_manifest_date(std::uint32_t stamp, DateText& out) {
  if (applesingle_time(stamp) == unknown_time) return false;
  const ProdosDate date = decode_date(stamp);
  std::snprintf(out.data(), out.size(), "%04u-%02u-%02uT%02u:%02u",
                full_year(date.year), unsigned{date.month}, unsigned{date.day},
                unsigned{date.hour}, unsigned{date.minute});
  return true;
}

// Takes exactly the 16 characters of the shape, with no seconds or time zone. `stamp` may already
// be written when the result is false, so a caller must not use it then.
bool parse_manifest_date(std::string_view text, std::uint32_t& stamp) {
  constexpr std::string_view shape = "dddd-dd-ddTdd:dd";
  if (text.size() != shape.size()) return false;
  for (std::size_t i = 0; i < shape.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (shape[i] == 'd' ? !digit : text[i] != shape[i]) return false;
  }
  // Reads digits without checking them, which is sound only after the loop above. In
  // "1985-07-04T09:30", number(5, 2) gives 7 and number(11, 2) gives 9.
  const auto number = [&](std::size_t at, std::size_t length) {
    unsigned value = 0;
    for (std::size_t i = at; i < at + length; ++i)
      value = value * 10 + static_cast<unsigned>(text[i] - '0');
    return value;
  };
  const unsigned year = number(0, 4);
  if (year < 1940 || year > 2039) return false;
  stamp = encode_date(year, number(5, 2), number(8, 2), number(11, 2),
                      number(14, 2));
  // A date no calendar has does not come back as itself.
  DateText back{};
  // The order matters: `back` holds text to compare only once format_manifest_date has succeeded.
  // A stamp of 0 is refused because it stands for no date.
  return stamp != 0 && format_manifest_date(stamp, back) &&
         std::string_view(back.data()) == text;
}

const char* prodos_form_extension(FileForm form, std::uint8_t file_type) {
  switch (form) {
    case FileForm::text:
      return ".txt";
    case FileForm::listing:
      return file_type == prodos_integer_type ? ".int" : ".bas";
    case FileForm::binary:
    case FileForm::raw:
      break;
  }
  // Reached for the binary and raw forms alike; here the file's type, not its form, picks the
  // extension.
  return file_type == prodos_binary_type ? ".bin" : ".raw";
}

// The views in the result reach into the loaded text as well as the static tables, so that text
// must stay in place and unchanged while the manifest is in use.
const ProdosManifest& read_prodos_manifest() {
  const std::span<char> text = loaded_manifest();
  ManifestParser parser;
  rapidjson::InsituStringStream stream(text.data());
  // Starts from empty slots and zero counts, so nothing of an earlier read is left; the stream has
  // to be set after this, as the assignment clears it.
  handler = Handler{};
  handler.stream = &stream;
  const rapidjson::ParseResult result =
      parser.reader.Parse<manifest_parse_flags>(stream, handler);
  if (result.IsError()) {
    refuse_manifest_at(result.Offset(),
                       rapidjson::GetParseError_En(result.Code()));
  }
  // The entries are compared with each other only after the top level has passed, so a fault in
  // "volume_name" or "total_blocks" is reported before a duplicate path.
  check_top();
  manifest.entries =
      std::span<const ProdosManifestEntry>(entries.data(), handler.entry_count);
  check_entries(manifest.entries);
  return manifest;
}

}  // namespace dfy
