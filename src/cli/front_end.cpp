// The entry point's work: starting state, argument checks in their fixed
// order (command word and count, type argument, image, VTOC), dispatch,
// and the final close of the image.
#include "cli/front_end.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "cli/usage.h"
#include "commands/commands.h"
#include "core/fatal.h"
#include "core/run_context.h"
#include "dos33/sector_io.h"
#include "dos33/vtoc.h"
#include "image/disk_image.h"

namespace dfy {
namespace {

enum class CommandWord { dir, out, in, del, lock, unlock, ren, check };

struct CommandRow {
  std::string_view word;
  CommandWord command;
  void (*routine)();
  bool for_update;  // the commands that write the image
};

// Compared in this order, exactly and case-sensitively.
constexpr std::array<CommandRow, 8> command_table{{
    {"dir", CommandWord::dir, cmd_dir, false},
    {"out", CommandWord::out, cmd_out, false},
    {"in", CommandWord::in, cmd_in, true},
    {"del", CommandWord::del, cmd_del, true},
    {"lock", CommandWord::lock, cmd_lock, true},
    {"unlock", CommandWord::unlock, cmd_unlock, true},
    {"ren", CommandWord::ren, cmd_ren, true},
    {"check", CommandWord::check, cmd_check, false},
}};

constexpr std::uint16_t default_base_address = 0x2000;

// A 2IMG or WOZ image that holds no usable disk fails the VTOC check.
bool image_format_refused = false;

const CommandRow* find_command(std::string_view word) {
  for (const CommandRow& row : command_table) {
    if (row.word == word) return &row;
  }
  return nullptr;
}

// "-r" counts only as the first argument after "out" or "in".
std::uint16_t raw_flag(int argc, char** argv) {
  return argc > 2 && std::strcmp(argv[2], "-r") == 0 ? 1 : 0;
}

}  // namespace

void parse_type_argument(const char* text) {
  const auto first = static_cast<unsigned char>(text[0]);
  const TypeLetter* found = nullptr;
  for (const TypeLetter& row : type_letters) {
    if ((first | 0x20) == (static_cast<unsigned char>(row.letter) | 0x20)) {
      found = &row;
    }
  }
  if (found == nullptr) {
    fatal_exit(ExitStatus::bad_type_letter,
               "<type>: one of t,i,a,b,s,r,x,y without -\n");
  }
  run_context.file_type = static_cast<std::uint16_t>(found->type);

  if (text[1] == '\0') return;
  if (text[1] != '.') {
    fatal_exit(ExitStatus::bad_type_modifier,
               "The only modifier for <type> is .<hex_addr>\n");
  }
  if (found->type != FileType::binary) {
    fatal_exit(ExitStatus::address_not_binary,
               "Base address applicable to type B only.\n");
  }
  // Read as "%x" reads: white space, sign and 0x prefix accepted, the rest
  // ignored; no digits leaves the default. Only the low 16 bits are kept.
  unsigned int value = 0;
  if (std::sscanf(text + 2, "%x", &value) == 1) {
    run_context.base_address = static_cast<std::uint16_t>(value & 0xFFFF);
  }
}

void open_image(const char* name, bool for_update) {
  run_context.image = std::fopen(name, for_update ? "rb+" : "rb");
  if (run_context.image != nullptr && for_update) {
    // An update stream with a block-sized buffer reads the whole block
    // around every sector it seeks to, then seeks back to write. With a
    // buffer of one sector, every sector seek is block aligned: a sector
    // costs one seek and one read or write.
    static std::array<char, sector_size> update_buffer;
    std::setvbuf(run_context.image, update_buffer.data(), _IOFBF,
                 update_buffer.size());
  }
  if (run_context.image == nullptr || seek_sector(0, 0) != 0) {
    report_file_error(name);
    fatal_exit(ExitStatus::image_open_failed, "");
  }
  image_format_refused = open_image_format(run_context.image, name,
                                           for_update) == ImageOpening::refused;
}

void prepare_apple_name(const char* text, AppleName& name) {
  std::size_t i = 0;
  for (; i < apple_name_length && text[i] != '\0'; ++i) {
    name[i] =
        static_cast<std::uint8_t>(static_cast<unsigned char>(text[i]) & 0x7F);
  }
  for (; i < apple_name_length; ++i)
    name[i] = ' ';
}

void prepare_target_name(const char* text) {
  prepare_apple_name(text, run_context.target_name);
}

void validate_vtoc() {
  const SectorSpan bytes = sector_bytes(run_context.vtoc);
  read_sector(vtoc_track, vtoc_sector, bytes);
  bool valid = !image_format_refused;
  for (const SignatureByte& sig : vtoc_signature) {
    if (bytes[sig.offset] != sig.value) valid = false;
  }
  if (!valid) {
    fatal_exit(ExitStatus::not_dos33_image,
               "Not an Apple DOS 3.3 .dsk image.\n");
  }
}

int run_command_line(int argc, char** argv) {
  run_context.base_address = default_base_address;
  run_context.first_call = 0;
  run_context.raw = 0;
  run_context.host_name = "";
  const char* image_name = "";
  const char* apple_name = "";

  // The two words every command-line program answers; they open nothing.
  const std::string_view first_word = argc >= 2 ? argv[1] : "";
  if (first_word == "--help" || first_word == "-h") {
    std::fputs(usage_text, stdout);
    return static_cast<int>(ExitStatus::success);
  }
  if (first_word == "--version") {
    std::fputs("dfy " DFY_VERSION "\n", stdout);
    return static_cast<int>(ExitStatus::success);
  }

  const CommandRow* row = find_command(argc >= 2 ? argv[1] : "");
  if (row == nullptr) fatal_exit(ExitStatus::no_command, usage_text);
  void (*routine)() = row->routine;

  switch (row->command) {
    case CommandWord::dir:
      // "-j" counts only as the first of two arguments after "dir".
      if (argc == 4 && std::strcmp(argv[2], "-j") == 0) {
        routine = cmd_dir_json;
        image_name = argv[3];
        break;
      }
      if (argc != 3) fatal_exit(ExitStatus::dir_usage, usage_text);
      image_name = argv[2];
      run_context.output = stdout;
      break;
    case CommandWord::out: {
      run_context.raw = raw_flag(argc, argv);
      const int n = 4 + run_context.raw;
      if (argc != n && argc != n + 1) {
        fatal_exit(ExitStatus::out_usage, usage_text);
      }
      image_name = argv[n - 2];
      apple_name = argv[n - 1];
      if (argc == n + 1) {
        run_context.host_name = argv[n];
      } else {
        run_context.output = stdout;
      }
      break;
    }
    case CommandWord::in: {
      run_context.raw = raw_flag(argc, argv);
      const int n = 5 + run_context.raw;
      if (argc != n && argc != n + 1) {
        fatal_exit(ExitStatus::in_usage, usage_text);
      }
      image_name = argv[n - 2];
      apple_name = argv[n - 1];
      if (argc == n + 1) {
        run_context.host_name = argv[n];
      } else {
        run_context.input = stdin;
      }
      parse_type_argument(argv[n - 3]);
      break;
    }
    case CommandWord::del:
      if (argc != 4) fatal_exit(ExitStatus::del_usage, usage_text);
      image_name = argv[2];
      apple_name = argv[3];
      break;
    case CommandWord::lock:
    case CommandWord::unlock:
      if (argc != 4) {
        fatal_exit(ExitStatus::command_usage, row->command == CommandWord::lock
                                                  ? lock_usage
                                                  : unlock_usage);
      }
      image_name = argv[2];
      apple_name = argv[3];
      break;
    case CommandWord::ren:
      if (argc != 5) fatal_exit(ExitStatus::command_usage, ren_usage);
      image_name = argv[2];
      apple_name = argv[3];
      prepare_apple_name(argv[4], run_context.new_name);
      break;
    case CommandWord::check:
      if (argc != 3) fatal_exit(ExitStatus::command_usage, check_usage_text);
      image_name = argv[2];
      break;
  }

  run_context.image_name = image_name;
  open_image(image_name, row->for_update);
  prepare_target_name(apple_name);
  validate_vtoc();
  routine();

  // A write to the image that never reached it must not pass for success.
  if (!close_stream(run_context.image) && row->for_update) {
    report_file_error(image_name);
    fatal_exit(ExitStatus::image_write_failed, "");
  }
  return static_cast<int>(ExitStatus::success);
}

}  // namespace dfy
