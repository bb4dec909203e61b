// A run over several images: one command row run on each image in turn, in
// one process, going on past an image that fails.
#pragma once

#include "cli/command_table.h"

namespace dfy {

// Runs the row, one that takes several images, on each of the `count`
// (two or more) image names in order, with the options `given`. An image
// that fails ends only its own run; a failed write of standard output ends
// the run at once with status 28. Returns success when every image was
// read (and, for check, none has findings); otherwise the first failed
// image's status, else 37 for check. A name that is empty or
// begins with '-' is taken for a mistyped option and ends the run with the
// row's usage before any image is read.
ExitStatus run_over_images(const CommandRow& row, OptionSet given, int count,
                           char** names);

}  // namespace dfy
