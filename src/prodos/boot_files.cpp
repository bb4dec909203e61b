// The boot files of a master volume: found in the volume directory by
// name, gathered whole into a buffer of their own, and stored anew.
#include "prodos/boot_files.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "prodos/block_write.h"
#include "prodos/create_file.h"
#include "prodos/fork_walk.h"
#include "prodos/names.h"
#include "prodos/volume.h"

namespace dfy {
namespace {

constexpr std::string_view loader_name = "PRODOS";
constexpr std::string_view system_suffix = ".SYSTEM";

std::array<std::uint8_t, most_boot_file_bytes> held;

std::string_view name_of(const ProdosEntry& entry) {
  return std::string_view(entry.name.text.data(), entry.name.length);
}

bool plain_file(const ProdosEntry& entry) {
  return entry.storage == Storage::seedling ||
         entry.storage == Storage::sapling || entry.storage == Storage::tree;
}

bool ends_in_system(const EntryName& name) {
  if (name.length <= system_suffix.size()) return false;
  const std::size_t start = name.length - system_suffix.size();
  for (std::size_t i = 0; i < system_suffix.size(); ++i) {
    char c = name.text[start + i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != system_suffix[i]) return false;
  }
  return true;
}

// Gathers the file's data into `held` at `at`.
std::span<const std::uint8_t> gather(const ProdosEntry& entry, std::size_t at) {
  const Fork fork{entry.storage, entry.key_block, entry.blocks_used, entry.eof};
  const std::span<const std::uint8_t> data = gather_fork(fork, name_of(entry));
  end_fork_gather();
  std::copy(data.begin(), data.end(), held.begin() + static_cast<long>(at));
  return std::span<const std::uint8_t>(held).subspan(at, data.size());
}

void put_file(const BootFile& file) {
  if (!file.present) return;
  const ProdosEntry& entry = file.entry;
  ProdosFileFacts facts{};
  facts.file_type = entry.file_type;
  facts.aux_type = entry.aux_type;
  facts.access = entry.access;
  facts.created = entry.created;
  facts.modified = entry.modified;
  create_prodos_file(find_prodos_path(name_of(entry)), file.data, facts);
}

}  // namespace

BootFault read_boot_files(BootFiles& out) {
  out = BootFiles{};
  for (std::uint32_t b = 0; b < out.loader.size(); ++b)
    read_needed_block(b, out.loader[b]);
  const bool zeros = std::all_of(
      out.loader.begin(), out.loader.end(), [](const BlockBuffer& block) {
        return std::all_of(block.begin(), block.end(),
                           [](std::uint8_t byte) { return byte == 0; });
      });
  if (zeros) return BootFault::no_loader;
  DirectoryCursor cursor{};
  start_directory(cursor, volume_directory());
  ProdosEntryPlace place{};
  ProdosEntry entry{};
  while (next_live_entry(cursor, place, entry)) {
    if (!plain_file(entry)) continue;
    if (!out.prodos.present && same_prodos_name(entry.name, loader_name)) {
      out.prodos = {true, entry, {}};
    } else if (!out.system.present && ends_in_system(entry.name)) {
      out.system = {true, entry, {}};
    }
  }
  if (!out.prodos.present) return BootFault::no_prodos;
  const std::uint64_t total = std::uint64_t{out.prodos.entry.eof} +
                              (out.system.present ? out.system.entry.eof : 0);
  if (total > held.size()) return BootFault::too_large;
  out.prodos.data = gather(out.prodos.entry, 0);
  if (out.system.present) {
    out.system.data = gather(out.system.entry, out.prodos.data.size());
  }
  return BootFault::none;
}

void put_boot_files(const BootFiles& files) {
  for (std::uint32_t b = 0; b < files.loader.size(); ++b)
    write_volume_block(b, files.loader[b]);
  put_file(files.prodos);
  put_file(files.system);
}

}  // namespace dfy
