// check of a ProDOS volume: every block gets its owners (blocks 0-1 the
// boot, the directories' blocks, the bit map, then each file's index and
// data blocks in directory order), and every inconsistency found is
// reported, as check reports a DOS disk's: the volume's lines first, file
// by file, then the block lines block by block, then the count. Nothing is
// written.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "core/fatal.h"
#include "core/run_context.h"
#include "image/disk_image.h"
#include "image/size_report.h"
#include "prodos/directory_walk.h"
#include "prodos/fork_walk.h"
#include "prodos/prodos_operations.h"
#include "prodos/volume.h"

namespace dfy {
namespace {

constexpr std::size_t most_blocks = 65536;

// Owners: the boot blocks, the bit map, and each directory and file by
// its path, numbered from 1 in the order they first claim a block.
enum : std::uint32_t {
  no_owner = 0,
  boot_owner = 1,
  bit_map_owner = 2,
  first_path_owner = 3,
};

// The paths of the directories and files, one after another. A volume of
// 65,535 blocks holds at most 13 entries in each; owners past a full pool
// are named "a file".
constexpr std::size_t most_owners = most_blocks * entries_per_block + 4;
constexpr std::size_t path_pool_size = std::size_t{16} << 20;
struct PathPlace {
  std::uint32_t offset;  // `unnamed` past a full pool
  std::uint16_t length;
};
constexpr std::uint32_t unnamed = 0xFFFFFFFF;
std::array<PathPlace, most_owners> owner_paths;
std::array<char, path_pool_size> path_pool;
constinit std::size_t pool_used = 0;
constinit std::uint32_t owner_count = 0;

// Each block's first owner, and the later claims, block by block in claim
// order: a list through `extra_next` from `extra_head`. Claims past the
// pool's end are counted only.
constexpr std::size_t most_extra_claims = most_blocks;
struct ExtraClaim {
  std::uint32_t owner;
  std::uint32_t next;  // index + 1 of the next claim of the block; 0: none
};
std::array<std::uint32_t, most_blocks> first_owner;
std::array<std::uint32_t, most_blocks> extra_head;
std::array<std::uint32_t, most_blocks> extra_tail;
std::array<ExtraClaim, most_extra_claims> extra_claims;
constinit std::size_t extra_count = 0;
constinit std::uint64_t extra_uncounted = 0;
std::array<bool, most_blocks> unreadable;

constinit std::uint64_t finding_count = 0;
// The findings that only the bit map or a file count is wrong about,
// which check --fix mends, and the file counts among them.
constinit std::uint64_t map_finding_count = 0;
constinit std::uint64_t count_finding_count = 0;
// The file being examined.
constinit std::uint32_t current_owner = 0;
constinit bool fork_damaged = false;
// A file's index entries that leave the volume or name a block it already
// has get a line each up to this many, then one line that counts the rest:
// a hostile tree would otherwise give 32,768 lines.
constexpr std::uint32_t max_fork_fault_lines = 16;
constinit std::uint32_t fork_faults = 0;

std::uint32_t add_owner(std::string_view path) {
  const std::uint32_t owner = first_path_owner + owner_count;
  if (owner_count < owner_paths.size()) {
    if (pool_used + path.size() <= path_pool.size()) {
      std::memcpy(path_pool.data() + pool_used, path.data(), path.size());
      owner_paths[owner_count] = {static_cast<std::uint32_t>(pool_used),
                                  static_cast<std::uint16_t>(path.size())};
      pool_used += path.size();
    } else {
      owner_paths[owner_count] = {unnamed, 0};
    }
    ++owner_count;
  }
  return owner;
}

void print_path(std::string_view path) {
  if (path.empty()) {
    std::printf("the volume directory");
    return;
  }
  std::printf("\"%.*s\"", static_cast<int>(path.size()), path.data());
}

void print_owner(std::uint32_t owner) {
  if (owner == boot_owner) {
    std::printf("the boot blocks");
  } else if (owner == bit_map_owner) {
    std::printf("the bit map");
  } else {
    const std::uint32_t index = owner - first_path_owner;
    if (index >= owner_count) return;
    const PathPlace place = owner_paths[index];
    if (place.offset == unnamed) {
      std::printf("a file");
      return;
    }
    print_path(std::string_view(path_pool.data() + place.offset, place.length));
  }
}

void claim(std::uint32_t block, std::uint32_t owner) {
  if (block >= most_blocks) return;
  if (first_owner[block] == no_owner) {
    first_owner[block] = owner;
    return;
  }
  if (extra_count == extra_claims.size()) {
    ++extra_uncounted;
    return;
  }
  extra_claims[extra_count] = {owner, 0};
  const auto index = static_cast<std::uint32_t>(extra_count + 1);
  if (extra_head[block] == 0) {
    extra_head[block] = index;
  } else {
    extra_claims[extra_tail[block] - 1].next = index;
  }
  extra_tail[block] = index;
  ++extra_count;
}

// Starts a finding's line with its path (or "the volume directory").
void begin_finding(std::string_view path) {
  ++finding_count;
  print_path(path);
  std::printf(": ");
}

// The first walk: the directories' blocks, their faults and file counts.
// The directory whose block came last, and its owner: a directory's blocks
// come one after another until a subdirectory's come between them.
constinit std::uint32_t directory_owner = no_owner;
constinit std::array<char, (deepest_directory + 1) * (longest_name + 1)>
    directory_path{};
constinit std::size_t directory_path_length = 0;

void claim_directory_block(std::uint32_t block, std::string_view directory) {
  std::uint32_t& owner = directory_owner;
  std::array<char, directory_path.size()>& last = directory_path;
  std::size_t& last_length = directory_path_length;
  const bool started = owner != no_owner;
  if (!started || directory.size() != last_length ||
      std::memcmp(directory.data(), last.data(), last_length) != 0) {
    owner = add_owner(directory);
    last_length = std::min(directory.size(), last.size());
    std::memcpy(last.data(), directory.data(), last_length);
  }
  claim(block, owner);
}

void report_directory_fault(std::string_view directory, DirectoryFault fault,
                            std::uint32_t block) {
  if (fault == DirectoryFault::unreadable) {
    // The entry that names the block owns it, read or not.
    claim_directory_block(block, directory);
    unreadable[block] = true;
    return;
  }
  begin_finding(directory);
  switch (fault) {
    case DirectoryFault::outside:
      std::printf("directory link to block %lu is outside the volume\n",
                  static_cast<unsigned long>(block));
      break;
    case DirectoryFault::loop:
      std::printf("directory chain comes back to block %lu\n",
                  static_cast<unsigned long>(block));
      break;
    case DirectoryFault::not_a_directory:
      std::printf("block %lu holds no directory header\n",
                  static_cast<unsigned long>(block));
      break;
    case DirectoryFault::too_deep:
      std::printf("directories nested more than %u deep\n", deepest_directory);
      break;
    case DirectoryFault::unreadable:
      break;
  }
}

void count_directory(std::string_view directory, const DirectoryHeader& header,
                     unsigned live) {
  if (header.file_count == live) return;
  begin_finding(directory);
  ++map_finding_count;
  ++count_finding_count;
  std::printf("file count says %u, the directory holds %u\n",
              unsigned{header.file_count}, live);
}

void skip_entry(const WalkedEntry&) {}
void ignore_fault(std::string_view, DirectoryFault, std::uint32_t) {}

// The second walk: each file's blocks.
std::string_view current_path{};

void claim_index(std::uint32_t block) {
  claim(block, current_owner);
}

void claim_data(std::uint32_t block, std::uint32_t) {
  claim(block, current_owner);
}

// A file's pointer finding waiting to be told: the same one again (an
// index block full of one bad pointer) makes it one line with a count.
struct PendingFault {
  ForkFault fault;
  std::uint32_t block;
  std::uint32_t times;  // 0: none waiting
};
constinit PendingFault pending_fault{};

void tell_pending_fault() {
  if (pending_fault.times == 0) return;
  begin_finding(current_path);
  finding_count += pending_fault.times - 1;
  if (pending_fault.fault == ForkFault::outside) {
    std::printf("block %lu is outside the volume",
                static_cast<unsigned long>(pending_fault.block));
  } else {
    std::printf("index comes back to block %lu",
                static_cast<unsigned long>(pending_fault.block));
  }
  if (pending_fault.times > 1) {
    std::printf(" (%lu times)",
                static_cast<unsigned long>(pending_fault.times));
  }
  std::printf("\n");
  pending_fault.times = 0;
}

void report_fork_fault(ForkFault fault, std::uint32_t block) {
  fork_damaged = true;
  if (fault == ForkFault::unreadable) {
    unreadable[block] = true;
    return;
  }
  if (pending_fault.times != 0 && pending_fault.fault == fault &&
      pending_fault.block == block) {
    ++pending_fault.times;
    return;
  }
  tell_pending_fault();
  if (fork_faults++ >= max_fork_fault_lines) return;
  pending_fault = {fault, block, 1};
}

constexpr ForkWalk claiming_walk{claim_index, claim_data, report_fork_fault};

// A fork's blocks; returns how many it has, and tells an EOF past what its
// storage kind holds.
std::uint32_t examine_fork(const Fork& fork, const char* which) {
  const std::uint32_t capacity = fork_capacity(fork.storage);
  if (capacity == 0) {
    begin_finding(current_path);
    std::printf("%sstorage type %u is no file's\n", which,
                static_cast<unsigned>(fork.storage));
    fork_damaged = true;
    return 0;
  }
  const std::uint32_t counted = walk_fork(fork, claiming_walk);
  if (fork.eof > capacity) {
    begin_finding(current_path);
    std::printf("%sEOF %lu needs more than its storage holds\n", which,
                static_cast<unsigned long>(fork.eof));
  }
  return counted;
}

void compare_blocks_used(std::uint32_t stated, std::uint32_t counted) {
  if (fork_damaged || stated == counted) return;
  begin_finding(current_path);
  std::printf("blocks used says %lu, the file has %lu\n",
              static_cast<unsigned long>(stated),
              static_cast<unsigned long>(counted));
}

void examine_file(const ProdosEntry& entry);

void examine_entry(const WalkedEntry& walked) {
  const ProdosEntry& entry = walked.entry;
  if (entry.storage == Storage::subdirectory) return;
  current_path = walked.path;
  current_owner = add_owner(walked.path);
  fork_damaged = false;
  fork_faults = 0;
  pending_fault.times = 0;
  examine_file(entry);
  tell_pending_fault();
  if (fork_faults > max_fork_fault_lines) {
    begin_finding(current_path);
    std::printf(
        "%lu more index entries outside the volume or already "
        "visited\n",
        static_cast<unsigned long>(fork_faults - max_fork_fault_lines));
  }
}

void examine_file(const ProdosEntry& entry) {
  switch (entry.storage) {
    case Storage::seedling:
    case Storage::sapling:
    case Storage::tree: {
      const Fork fork{entry.storage, entry.key_block, entry.blocks_used,
                      entry.eof};
      compare_blocks_used(entry.blocks_used, examine_fork(fork, ""));
      return;
    }
    case Storage::extended: {
      if (!inside_volume(entry.key_block)) {
        begin_finding(current_path);
        std::printf("block %u is outside the volume\n",
                    unsigned{entry.key_block});
        return;
      }
      claim(entry.key_block, current_owner);
      BlockBuffer key{};
      if (!read_volume_block(entry.key_block, key)) {
        unreadable[entry.key_block] = true;
        return;
      }
      const ExtendedForks forks = read_extended_forks(key);
      std::uint32_t counted = 1;
      counted += examine_fork(forks.data, "data fork: ");
      counted += examine_fork(forks.resource, "resource fork: ");
      compare_blocks_used(entry.blocks_used, counted);
      return;
    }
    case Storage::pascal_area: {
      // The area is its blocks in a row from the key block.
      for (std::uint32_t i = 0; i < entry.blocks_used; ++i) {
        const std::uint32_t block = std::uint32_t{entry.key_block} + i;
        if (!inside_volume(block)) {
          begin_finding(current_path);
          std::printf("block %lu is outside the volume\n",
                      static_cast<unsigned long>(block));
          return;
        }
        claim(block, current_owner);
      }
      return;
    }
    default:
      begin_finding(current_path);
      std::printf("storage type %u is no file's\n",
                  unsigned{entry.storage_code});
      return;
  }
}

// A run of blocks with one finding waiting to be told: consecutive blocks
// with the same finding (and owner) are one line, "blocks 276-279: ...",
// counted block by block.
enum class BlockFinding : std::uint8_t {
  none,
  unreadable,
  marked_free,
  unused
};
struct PendingRun {
  BlockFinding finding;
  std::uint32_t owner;
  std::uint32_t first;
  std::uint32_t last;
};
constinit PendingRun pending_run{};

void tell_pending_run() {
  if (pending_run.finding == BlockFinding::none) return;
  if (pending_run.first == pending_run.last) {
    std::printf("block %lu: ", static_cast<unsigned long>(pending_run.first));
  } else {
    std::printf(
        "blocks %lu-%lu: ", static_cast<unsigned long>(pending_run.first),
        static_cast<unsigned long>(pending_run.last));
  }
  switch (pending_run.finding) {
    case BlockFinding::unreadable:
      std::printf("cannot be read\n");
      break;
    case BlockFinding::marked_free:
      std::printf("in use by ");
      print_owner(pending_run.owner);
      std::printf(" but marked free\n");
      break;
    case BlockFinding::unused:
      std::printf("marked in use but not used\n");
      break;
    case BlockFinding::none:
      break;
  }
  pending_run.finding = BlockFinding::none;
}

void note_block_finding(BlockFinding finding, std::uint32_t owner,
                        std::uint32_t block) {
  ++finding_count;
  if (finding != BlockFinding::unreadable) ++map_finding_count;
  if (pending_run.finding == finding && pending_run.owner == owner &&
      pending_run.last + 1 == block) {
    pending_run.last = block;
    return;
  }
  tell_pending_run();
  pending_run = {finding, owner, block, block};
}

void examine_block(std::uint32_t block) {
  // The blocks past a cut image's end are told by its first line alone.
  if (!image_block_held(block)) return;
  const std::uint32_t first = first_owner[block];
  if (first != no_owner &&
      (unreadable[block] || !image_block_readable(block))) {
    note_block_finding(BlockFinding::unreadable, no_owner, block);
  }
  for (std::uint32_t at = extra_head[block]; at != 0;
       at = extra_claims[at - 1].next) {
    tell_pending_run();
    ++finding_count;
    std::printf("block %lu: used by ", static_cast<unsigned long>(block));
    print_owner(first);
    std::printf(" and by ");
    print_owner(extra_claims[at - 1].owner);
    std::printf("\n");
  }
  const bool marked_free = block_marked_free(block);
  if (first != no_owner && marked_free) {
    note_block_finding(BlockFinding::marked_free, first, block);
  }
  if (first == no_owner && !marked_free) {
    note_block_finding(BlockFinding::unused, no_owner, block);
  }
}

void start_check() {
  finding_count = 0;
  map_finding_count = 0;
  count_finding_count = 0;
  owner_count = 0;
  pool_used = 0;
  extra_count = 0;
  extra_uncounted = 0;
  first_owner.fill(no_owner);
  extra_head.fill(0);
  extra_tail.fill(0);
  unreadable.fill(false);
  directory_owner = no_owner;
  directory_path_length = 0;
}

}  // namespace

CheckCounts prodos_check() {
  start_check();
  // A volume that runs past its image's end is told first, in blocks.
  if (volume_past_image()) {
    ++finding_count;
    std::printf("image: %lu blocks, the volume has %lu\n",
                static_cast<unsigned long>(image_blocks_held()),
                static_cast<unsigned long>(prodos_volume.header.total_blocks));
  } else if (report_image_size()) {
    ++finding_count;
  }
  claim(0, boot_owner);
  claim(1, boot_owner);
  walk_volume(DirectoryWalk{claim_directory_block, skip_entry, count_directory,
                            report_directory_fault});
  for (std::uint32_t i = 0; i < bit_map_blocks(); ++i) {
    const std::uint32_t block = prodos_volume.header.bit_map_block + i;
    if (!inside_volume(block)) {
      begin_finding("");
      std::printf("bit map block %lu is outside the volume\n",
                  static_cast<unsigned long>(block));
      break;
    }
    claim(block, bit_map_owner);
    BlockBuffer map{};
    if (!read_volume_block(block, map)) unreadable[block] = true;
  }
  walk_volume(DirectoryWalk{nullptr, examine_entry, nullptr, ignore_fault});
  pending_run.finding = BlockFinding::none;
  for (std::uint32_t block = 0; block < prodos_volume.total_blocks; ++block)
    examine_block(block);
  tell_pending_run();
  if (extra_uncounted != 0) {
    ++finding_count;
    std::printf("%llu more claims of blocks already owned\n",
                static_cast<unsigned long long>(extra_uncounted));
  }
  return {finding_count, map_finding_count, count_finding_count};
}

}  // namespace dfy
