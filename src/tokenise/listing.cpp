// The dialect-independent half of tokenising a listing: host lines, the
// line store and the layout of the file body.
//
// The store keeps each line's tokens in a pool, as a 2-byte length and the
// bytes, and finds them through a table indexed by line number, so lines
// arrive in any order and a replaced line only leaves its old bytes
// behind. When the pool has no room for a new line, the live lines are
// packed to its start again. The program size is kept as lines come and
// go, so a program too long is refused at the line that makes it so.
#include "tokenise/listing.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/fatal.h"

namespace dfy {
namespace {

constexpr std::uint8_t line_feed = 0x0A;
constexpr std::uint8_t carriage_return = 0x0D;
constexpr std::size_t length_prefix = 2;
constexpr std::size_t line_numbers = 65536;
// Every live line costs at least its length prefix in the pool and at
// least as much in the program, so live lines never take more than the
// largest program, and a new line never more than the largest program
// plus its prefix.
constexpr std::size_t pool_capacity = 2 * (max_program_size + length_prefix);

// A host line, line end not included.
constinit std::array<std::uint8_t, max_host_line> host_line{};
constinit std::array<std::uint8_t, max_program_size> tokens{};
constinit std::array<std::uint8_t, pool_capacity> pool{};
constinit std::array<std::uint8_t, pool_capacity> packed{};
// Pool offset + 1 of each line number's entry; 0 for no line.
constinit std::array<std::uint32_t, line_numbers> line_index{};
constinit std::array<std::uint8_t, length_prefix + max_program_size> body{};

struct StoreState {
  std::size_t pool_used;
  // Bytes the program takes with the lines stored now, end bytes included.
  std::size_t program_size;
  // The host line being read, counted from 1, for refusals.
  std::uint64_t line_number;
  // Bytes of the source read so far, line ends included.
  std::size_t source_bytes;
};
constinit StoreState store{};

struct HostLine {
  std::size_t length;  // characters held in host_line
  bool too_long;       // more characters than host_line holds
  bool blank;          // every character is one of the dialect's blanks
};

// Reads the next host line into host_line. Returns false at the end of
// the source when no character of a line is left, and at a read error.
// A CR is held back until the next byte shows whether it starts a CR LF.
bool read_host_line(const ListingDialect& dialect, std::FILE* source,
                    HostLine& line) {
  line = HostLine{0, false, true};
  bool any = false;
  bool pending_cr = false;
  const auto add = [&](std::uint8_t c) {
    any = true;
    if (!dialect.is_blank(c)) line.blank = false;
    if (line.length < host_line.size()) {
      host_line[line.length++] = c;
    } else {
      line.too_long = true;
    }
  };
  // A line too long to hold is refused as it is: the rest of it, which
  // may never end (/dev/zero), is not read.
  while (!line.too_long) {
    const int c = getc_unlocked(source);
    if (c == EOF) {
      if (std::ferror(source) != 0) return false;
      if (pending_cr) add(carriage_return);
      break;
    }
    ++store.source_bytes;
    if (c == line_feed) return true;
    if (pending_cr) {
      add(carriage_return);
      pending_cr = false;
    }
    if (c == carriage_return) {
      pending_cr = true;
      any = true;
    } else {
      add(static_cast<std::uint8_t>(c));
    }
  }
  return any;
}

std::span<const std::uint8_t> stored_tokens(std::uint32_t entry) {
  const std::size_t at = entry - 1;
  const std::size_t length = pool[at] | (std::size_t{pool[at + 1]} << 8);
  return std::span<const std::uint8_t>(pool).subspan(at + length_prefix,
                                                     length);
}

// Packs the live lines to the start of the pool, in order of number.
void pack_pool() {
  std::size_t used = 0;
  for (std::uint32_t& entry : line_index) {
    if (entry == 0) continue;
    const std::size_t at = entry - 1;
    const std::size_t size = length_prefix + stored_tokens(entry).size();
    std::memcpy(&packed[used], &pool[at], size);
    entry = static_cast<std::uint32_t>(used + 1);
    used += size;
  }
  std::memcpy(pool.data(), packed.data(), used);
  store.pool_used = used;
}

constexpr const char* program_too_long = "program longer than 65535 bytes";

// Returns the reason when the line would make the program too long.
const char* store_line(const ListingDialect& dialect, std::uint16_t number,
                       std::span<const std::uint8_t> text) {
  std::uint32_t& entry = line_index[number];
  std::size_t size = store.program_size;
  if (entry != 0) size -= dialect.line_overhead + stored_tokens(entry).size();
  if (!text.empty()) size += dialect.line_overhead + text.size();
  if (size > max_program_size) return program_too_long;
  // Links past $FFFF would wrap around to the bottom of memory.
  if (dialect.load_address + size > address_space) {
    return "program does not fit below $10000";
  }
  store.program_size = size;
  entry = 0;
  if (text.empty()) return nullptr;
  if (store.pool_used + length_prefix + text.size() > pool.size()) {
    pack_pool();
  }
  const std::size_t at = store.pool_used;
  pool[at] = static_cast<std::uint8_t>(text.size() & 0xFF);
  pool[at + 1] = static_cast<std::uint8_t>(text.size() >> 8);
  std::memcpy(&pool[at + length_prefix], text.data(), text.size());
  store.pool_used = at + length_prefix + text.size();
  entry = static_cast<std::uint32_t>(at + 1);
  return nullptr;
}

}  // namespace

const char* store_listing(const ListingDialect& dialect, std::FILE* source) {
  line_index.fill(0);
  store = StoreState{0, dialect.end_size, 0, 0};
  HostLine line{};
  while (read_host_line(dialect, source, line)) {
    ++store.line_number;
    if (line.too_long) return "line longer than 65535 characters";
    // Lines that replace or delete others never grow the program, nor do
    // blank ones, so a source that never ends (`yes '10 PRINT'`) is
    // stopped by its length.
    if (store.source_bytes > max_listing_size) {
      return "listing longer than 4194304 bytes";
    }
    if (line.blank) continue;
    const std::span<const std::uint8_t> text(host_line.data(), line.length);
    std::uint16_t number = 0;
    std::size_t text_start = 0;
    if (const char* reason = dialect.parse_number(text, number, text_start)) {
      return reason;
    }
    TokenOutput out{tokens, 0, false};
    if (const char* reason = dialect.tokenise(text, text_start, out)) {
      return reason;
    }
    if (out.overflow) return program_too_long;
    if (const char* reason = store_line(
            dialect, number,
            std::span<const std::uint8_t>(tokens.data(), out.length))) {
      return reason;
    }
  }
  return nullptr;
}

std::uint64_t listing_line_number() {
  return store.line_number;
}

void read_listing(const ListingDialect& dialect, std::FILE* source,
                  const char* source_name) {
  if (const char* reason = store_listing(dialect, source)) {
    std::fprintf(stderr, "%s:%llu: %s\n", source_name,
                 static_cast<unsigned long long>(store.line_number), reason);
    fatal_exit(ExitStatus::listing_refused, "");
  }
}

std::span<const std::uint8_t> lay_out_listing(const ListingDialect& dialect) {
  body[0] = static_cast<std::uint8_t>(store.program_size & 0xFF);
  body[1] = static_cast<std::uint8_t>(store.program_size >> 8);
  std::size_t at = length_prefix;
  auto address = dialect.load_address;
  for (std::size_t number = 0; number < line_index.size(); ++number) {
    const std::uint32_t entry = line_index[number];
    if (entry == 0) continue;
    const std::span<const std::uint8_t> text = stored_tokens(entry);
    const std::size_t size = dialect.line_overhead + text.size();
    dialect.lay_out_line(address, static_cast<std::uint16_t>(number), text,
                         std::span<std::uint8_t>(body).subspan(at, size));
    at += size;
    address = static_cast<std::uint16_t>(address + size);
  }
  if (dialect.end_size != 0) {
    dialect.lay_out_end(
        std::span<std::uint8_t>(body).subspan(at, dialect.end_size));
    at += dialect.end_size;
  }
  return std::span<const std::uint8_t>(body).first(at);
}

}  // namespace dfy
