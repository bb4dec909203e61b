// Laying out and writing a file's forks. A fork's blocks are numbered in
// the order a writer from the first byte to the last needs them: data
// block 0; past 512 bytes the first index block, then data blocks 1-255;
// past 128 KiB the master index, the second index block, data block 256,
// and a further index block before each 256 data blocks more. As nothing
// is freed meanwhile, "the lowest free block at each moment" is the k-th
// lowest free block for the k-th block needed.
//
// The writes come in this order, so that a run stopped at any write
// leaves every other file as it was and no block owned twice or owned
// and marked free:
// 1. the bit map marks every block taken in use (blocks marked in use
//    that nothing owns yet are harmless);
// 2. the data, index and master blocks, which nothing names yet;
// 3. the entry (directory_write: whole before it is live), then the file
//    count. Replacing a file then frees the old file's blocks last.
#include "prodos/create_file.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/fatal.h"
#include "prodos/block_map_write.h"
#include "prodos/block_write.h"
#include "prodos/file_blocks.h"
#include "prodos/fork_walk.h"
#include "prodos/volume.h"

namespace dfy {
namespace {

constexpr std::size_t most_blocks = 65536;
constexpr std::uint32_t most_data_blocks = largest_fork / block_size + 1;

// The blocks taken for the new file, lowest first, and the next to give.
std::array<std::uint16_t, most_blocks> taken;
constinit std::uint32_t taken_count = 0;
constinit std::uint32_t next_taken = 0;

// The fork being laid out: each data block's number (0 for a hole), each
// index block's, the master index's.
std::array<std::uint16_t, most_data_blocks> data_blocks;
std::array<std::uint16_t, master_index_entries> index_blocks;
constinit std::uint16_t master_block = 0;

struct LaidOutFork {
  Storage storage;
  std::uint16_t key_block;
  std::uint32_t blocks;  // data and index blocks
  std::uint32_t eof;
};

// The kind the EOF needs, or the larger one asked for.
Storage storage_for(std::uint32_t eof, Storage least) {
  Storage needed = Storage::tree;
  if (eof <= seedling_capacity) {
    needed = Storage::seedling;
  } else if (eof <= sapling_capacity) {
    needed = Storage::sapling;
  }
  if (least == Storage::sapling || least == Storage::tree) {
    return static_cast<Storage>(
        std::max(static_cast<unsigned>(needed), static_cast<unsigned>(least)));
  }
  return needed;
}

std::uint32_t data_count_for(std::uint32_t eof) {
  return eof == 0 ? 1 : (eof + block_size - 1) / block_size;
}

// A data block after the first that may be a hole (any, for a sparse
// file; those listed, when holes are listed) is one when it holds only
// zeros: a listed block that holds data keeps it.
bool is_hole(std::span<const std::uint8_t> data, std::uint32_t i,
             const ProdosFileFacts& facts) {
  if (i == 0) return false;
  bool may_be = facts.sparse;
  if (!facts.holes.empty()) {
    const auto run = std::lower_bound(
        facts.holes.begin(), facts.holes.end(), i,
        [](const BlockRun& r, std::uint32_t place) { return r.last < place; });
    may_be = run != facts.holes.end() && run->first <= i;
  }
  if (!may_be) return false;
  const std::size_t from = std::size_t{i} * block_size;
  const std::size_t to = std::min(data.size(), from + block_size);
  return std::all_of(data.begin() + static_cast<std::ptrdiff_t>(from),
                     data.begin() + static_cast<std::ptrdiff_t>(to),
                     [](std::uint8_t b) { return b == 0; });
}

// Goes through the fork's blocks in the order they are needed. Counting
// only, it returns how many there are; assigning, it gives each the next
// taken block and fills data_blocks, index_blocks and master_block.
std::uint32_t lay_out_fork(std::span<const std::uint8_t> data,
                           const ProdosFileFacts& facts, bool assign,
                           LaidOutFork* fork) {
  const auto eof = static_cast<std::uint32_t>(data.size());
  const Storage storage = storage_for(eof, facts.least_storage);
  const std::uint32_t count = data_count_for(eof);
  std::uint32_t blocks = 0;
  auto next = [&]() -> std::uint16_t {
    ++blocks;
    return assign ? taken[next_taken++] : std::uint16_t{1};
  };
  if (assign) {
    std::fill_n(data_blocks.begin(), count, std::uint16_t{0});
    index_blocks.fill(0);
    master_block = 0;
  }
  std::array<bool, master_index_entries> indexed{};
  bool master_taken = storage != Storage::tree;
  const std::uint16_t first = next();
  if (assign) data_blocks[0] = first;
  // A sapling's and a tree's first index block holds data block 0.
  bool first_index_taken = storage == Storage::seedling;
  for (std::uint32_t i = 1; i < count; ++i) {
    if (is_hole(data, i, facts)) continue;
    if (!first_index_taken) {
      const std::uint16_t b = next();
      if (assign) index_blocks[0] = b;
      first_index_taken = indexed[0] = true;
    }
    const std::uint32_t index = i / index_entries;
    if (index != 0) {
      if (!master_taken) {
        const std::uint16_t b = next();
        if (assign) master_block = b;
        master_taken = true;
      }
      if (!indexed[index]) {
        const std::uint16_t b = next();
        if (assign) index_blocks[index] = b;
        indexed[index] = true;
      }
    }
    const std::uint16_t b = next();
    if (assign) data_blocks[i] = b;
  }
  // A sparse file whose later blocks are all holes still has the index
  // blocks its storage kind starts from.
  if (!first_index_taken) {
    const std::uint16_t b = next();
    if (assign) index_blocks[0] = b;
  }
  if (!master_taken) {
    const std::uint16_t b = next();
    if (assign) master_block = b;
  }
  if (fork != nullptr) {
    fork->storage = storage;
    fork->blocks = blocks;
    fork->eof = eof;
    fork->key_block = storage == Storage::seedling  ? data_blocks[0]
                      : storage == Storage::sapling ? index_blocks[0]
                                                    : master_block;
  }
  return blocks;
}

void put_index(BlockSpan block, std::size_t i, std::uint16_t number) {
  block[i] = static_cast<std::uint8_t>(number & 0xFF);
  block[i + index_entries] = static_cast<std::uint8_t>(number >> 8);
}

// Writes the fork laid out last: its data blocks (the last one's bytes
// past the EOF zero), then its index blocks, then its master index.
void write_fork(std::span<const std::uint8_t> data, const LaidOutFork& fork) {
  const std::uint32_t count = data_count_for(fork.eof);
  for (std::uint32_t i = 0; i < count; ++i) {
    if (data_blocks[i] == 0) continue;
    BlockBuffer block{};
    const std::size_t from = std::size_t{i} * block_size;
    if (from < data.size()) {
      std::memcpy(block.data(), data.data() + from,
                  std::min<std::size_t>(block_size, data.size() - from));
    }
    write_volume_block(data_blocks[i], block);
  }
  if (fork.storage == Storage::seedling) return;
  for (std::uint32_t index = 0; index < master_index_entries; ++index) {
    if (index_blocks[index] == 0) continue;
    BlockBuffer block{};
    for (std::uint32_t e = 0; e < index_entries; ++e) {
      const std::uint32_t i = index * index_entries + e;
      if (i < count) put_index(block, e, data_blocks[i]);
    }
    write_volume_block(index_blocks[index], block);
  }
  if (fork.storage != Storage::tree) return;
  BlockBuffer master{};
  for (std::uint32_t index = 0; index < master_index_entries; ++index)
    put_index(master, index, index_blocks[index]);
  write_volume_block(master_block, master);
}

void refuse_too_long(std::size_t size) {
  if (size > largest_fork) {
    fatal_exit(ExitStatus::binary_too_large,
               "File too large: a ProDOS file holds at most 16,777,215 "
               "bytes.\n");
  }
}

// Finds and marks in use `count` blocks, lowest first (status 3 when the
// volume has fewer free).
void take_blocks(std::uint32_t count) {
  find_free_blocks(count, taken);
  taken_count = count;
  next_taken = 0;
  mark_blocks(std::span<const std::uint16_t>(taken.data(), taken_count), true);
}

EntryFields file_entry(const ProdosPath& where, const ProdosName& name,
                       const ProdosFileFacts& facts) {
  EntryFields fields{};
  fields.name = name;
  fields.file_type = facts.file_type;
  fields.created = facts.created;
  fields.access = facts.access;
  fields.aux_type = facts.aux_type;
  fields.modified = facts.modified;
  fields.header_block = where.directory.key_block;
  return fields;
}

// The block a growing directory takes comes first, then the file's.
std::uint16_t take_directory_block(const EntrySlot& slot) {
  return slot.grows ? taken[next_taken++] : std::uint16_t{0};
}

void put_fork_entry(BlockSpan key, std::size_t at, const LaidOutFork& fork) {
  key[at] = static_cast<std::uint8_t>(fork.storage);
  put_u16le(key, at + 1, fork.key_block);
  put_u16le(key, at + 3, static_cast<std::uint16_t>(fork.blocks));
  key[at + 5] = static_cast<std::uint8_t>(fork.eof & 0xFF);
  key[at + 6] = static_cast<std::uint8_t>((fork.eof >> 8) & 0xFF);
  key[at + 7] = static_cast<std::uint8_t>((fork.eof >> 16) & 0xFF);
}

}  // namespace

void create_prodos_file(const ProdosPath& where,
                        std::span<const std::uint8_t> data,
                        const ProdosFileFacts& facts) {
  const ProdosName name = checked_prodos_name(where.name);
  refuse_existing(where);
  refuse_too_long(data.size());
  const EntrySlot slot = find_entry_slot(where.directory);
  const std::uint32_t blocks =
      lay_out_fork(data, facts, false, nullptr) + (slot.grows ? 1 : 0);
  take_blocks(blocks);
  const std::uint16_t directory_block = take_directory_block(slot);
  LaidOutFork fork{};
  lay_out_fork(data, facts, true, &fork);
  write_fork(data, fork);
  EntryFields fields = file_entry(where, name, facts);
  fields.storage = fork.storage;
  fields.key_block = fork.key_block;
  fields.blocks_used = static_cast<std::uint16_t>(fork.blocks);
  fields.eof = fork.eof;
  add_entry(where.directory, slot, directory_block, encode_entry(fields));
}

void create_prodos_extended_file(const ProdosPath& where,
                                 std::span<const std::uint8_t> data,
                                 std::span<const std::uint8_t> resource,
                                 const ProdosFileFacts& facts) {
  const ProdosName name = checked_prodos_name(where.name);
  refuse_existing(where);
  refuse_too_long(data.size());
  refuse_too_long(resource.size());
  const EntrySlot slot = find_entry_slot(where.directory);
  const std::uint32_t blocks = 1 + lay_out_fork(data, facts, false, nullptr) +
                               lay_out_fork(resource, facts, false, nullptr) +
                               (slot.grows ? 1 : 0);
  take_blocks(blocks);
  const std::uint16_t directory_block = take_directory_block(slot);
  const std::uint16_t key_block = taken[next_taken++];
  BlockBuffer key{};
  LaidOutFork fork{};
  lay_out_fork(data, facts, true, &fork);
  write_fork(data, fork);
  put_fork_entry(key, data_fork_offset, fork);
  std::uint32_t used = 1 + fork.blocks;
  lay_out_fork(resource, facts, true, &fork);
  write_fork(resource, fork);
  put_fork_entry(key, resource_fork_offset, fork);
  used += fork.blocks;
  write_volume_block(key_block, key);
  EntryFields fields = file_entry(where, name, facts);
  fields.storage = Storage::extended;
  fields.key_block = key_block;
  fields.blocks_used = static_cast<std::uint16_t>(used);
  fields.eof = block_size;
  add_entry(where.directory, slot, directory_block, encode_entry(fields));
}

void replace_prodos_file(const ProdosPath& where,
                         std::span<const std::uint8_t> data,
                         const ProdosFileFacts& facts) {
  if (!where.exists) fatal_exit(ExitStatus::del_not_found, "File not found.\n");
  const ProdosEntry& old = where.entry;
  const bool is_file =
      old.storage == Storage::seedling || old.storage == Storage::sapling ||
      old.storage == Storage::tree || old.storage == Storage::extended;
  // A directory or a Pascal area of the name is no file to replace.
  if (!is_file) fatal_exit(ExitStatus::in_file_exists, "File exists.\n");
  refuse_locked(old);
  refuse_too_long(data.size());
  take_blocks(lay_out_fork(data, facts, false, nullptr));
  LaidOutFork fork{};
  lay_out_fork(data, facts, true, &fork);
  write_fork(data, fork);
  // The old file's blocks, gathered before its entry names the new file.
  // A damaged old file's are left in use: its list may hold blocks
  // another file owns.
  const OwnedBlocks old_blocks = file_blocks(old);
  BlockBuffer block{};
  read_needed_block(where.place.block, block);
  const std::size_t at = place_offset(where.place);
  block[at] = static_cast<std::uint8_t>(
      (static_cast<unsigned>(fork.storage) << 4) | (block[at] & 0x0F));
  block[at + file_type_field] = facts.file_type;
  put_u16le(block, at + key_block_field, fork.key_block);
  put_u16le(block, at + blocks_used_field,
            static_cast<std::uint16_t>(fork.blocks));
  block[at + eof_field] = static_cast<std::uint8_t>(fork.eof & 0xFF);
  block[at + eof_field + 1] = static_cast<std::uint8_t>((fork.eof >> 8) & 0xFF);
  block[at + eof_field + 2] =
      static_cast<std::uint8_t>((fork.eof >> 16) & 0xFF);
  put_u32le(block, at + created_field, facts.created);
  block[at + access_field] = facts.access;
  put_u16le(block, at + aux_type_field, facts.aux_type);
  put_u32le(block, at + modified_field, facts.modified);
  write_volume_block(where.place.block, block);
  if (!old_blocks.damaged) mark_blocks(old_blocks.all, false);
}

}  // namespace dfy
