// The table of commands.
#include "cli/command_table.h"

#include "cli/usage.h"
#include "commands/commands.h"

namespace dfy {
namespace {

using enum Argument;
constexpr ImageAccess read_only = ImageAccess::read_only;
constexpr ImageAccess update = ImageAccess::update;

// Command words are compared exactly and case-sensitively.
constexpr std::array rows{
    CommandRow{.word = "dir",
               .options = {"-j"},
               .options_need_fit = true,
               .arguments = {image},
               .required = 1,
               .argument_count = 1,
               .images = Images::as_lines,
               .standard_output = false,
               .usage = usage_text,
               .help_line = dir_json_usage,
               .usage_status = ExitStatus::dir_usage,
               .access = read_only,
               .routine = cmd_dir_json},
    CommandRow{.word = "dir",
               .options = {},
               .options_need_fit = false,
               .arguments = {image},
               .required = 1,
               .argument_count = 1,
               .images = Images::several,
               .standard_output = true,
               .usage = usage_text,
               .help_line = nullptr,
               .usage_status = ExitStatus::dir_usage,
               .access = read_only,
               .routine = cmd_dir},
    CommandRow{.word = "out",
               .options = {"-r"},
               .options_need_fit = false,
               .arguments = {image, apple_name, destination},
               .required = 2,
               .argument_count = 3,
               .images = Images::one,
               .standard_output = false,
               .usage = usage_text,
               .help_line = nullptr,
               .usage_status = ExitStatus::out_usage,
               .access = read_only,
               .routine = cmd_out},
    CommandRow{.word = "out",
               .options = {},
               .options_need_fit = false,
               .arguments = {image, apple_name, destination},
               .required = 2,
               .argument_count = 3,
               .images = Images::one,
               .standard_output = false,
               .usage = usage_text,
               .help_line = nullptr,
               .usage_status = ExitStatus::out_usage,
               .access = read_only,
               .routine = cmd_out},
    CommandRow{.word = "in",
               .options = {"-r"},
               .options_need_fit = false,
               .arguments = {type, image, apple_name, source},
               .required = 3,
               .argument_count = 4,
               .images = Images::one,
               .standard_output = false,
               .usage = usage_text,
               .help_line = nullptr,
               .usage_status = ExitStatus::in_usage,
               .access = update,
               .routine = cmd_in},
    CommandRow{.word = "in",
               .options = {},
               .options_need_fit = false,
               .arguments = {type, image, apple_name, source},
               .required = 3,
               .argument_count = 4,
               .images = Images::one,
               .standard_output = false,
               .usage = usage_text,
               .help_line = nullptr,
               .usage_status = ExitStatus::in_usage,
               .access = update,
               .routine = cmd_in},
    CommandRow{.word = "del",
               .options = {},
               .options_need_fit = false,
               .arguments = {image, apple_name},
               .required = 2,
               .argument_count = 2,
               .images = Images::one,
               .standard_output = false,
               .usage = usage_text,
               .help_line = nullptr,
               .usage_status = ExitStatus::del_usage,
               .access = update,
               .routine = cmd_del},
    CommandRow{.word = "lock",
               .options = {},
               .options_need_fit = false,
               .arguments = {image, apple_name},
               .required = 2,
               .argument_count = 2,
               .images = Images::one,
               .standard_output = false,
               .usage = lock_usage,
               .help_line = lock_usage,
               .usage_status = ExitStatus::command_usage,
               .access = update,
               .routine = cmd_lock},
    CommandRow{.word = "unlock",
               .options = {},
               .options_need_fit = false,
               .arguments = {image, apple_name},
               .required = 2,
               .argument_count = 2,
               .images = Images::one,
               .standard_output = false,
               .usage = unlock_usage,
               .help_line = unlock_usage,
               .usage_status = ExitStatus::command_usage,
               .access = update,
               .routine = cmd_unlock},
    CommandRow{.word = "ren",
               .options = {},
               .options_need_fit = false,
               .arguments = {image, apple_name, new_name},
               .required = 3,
               .argument_count = 3,
               .images = Images::one,
               .standard_output = false,
               .usage = ren_usage,
               .help_line = ren_usage,
               .usage_status = ExitStatus::command_usage,
               .access = update,
               .routine = cmd_ren},
    CommandRow{.word = "check",
               .options = {},
               .options_need_fit = false,
               .arguments = {image},
               .required = 1,
               .argument_count = 1,
               .images = Images::checked,
               .standard_output = false,
               .usage = check_usage_text,
               .help_line = check_usage_text,
               .usage_status = ExitStatus::command_usage,
               .access = read_only,
               .routine = cmd_check},
};

// A row that takes several images has the image as its only argument.
constexpr bool several_images_alone() {
  for (const CommandRow& row : rows) {
    if (row.images == Images::one) continue;
    if (row.argument_count != 1 || row.required != 1 ||
        row.arguments[0] != image) {
      return false;
    }
  }
  return true;
}
static_assert(several_images_alone());

}  // namespace

std::span<const CommandRow> command_rows() {
  return rows;
}

bool row_has_option(const CommandRow& row, std::string_view word) {
  for (std::string_view option : row.options) {
    if (!option.empty() && option == word) return true;
  }
  return false;
}

}  // namespace dfy
