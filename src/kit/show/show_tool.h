// quorlith-show [--no-clear] [--width N] [FILE...]: prints display files on the sysop's UTF-8
// terminal as a caller's CP437 ANSI terminal shows them; by default the display files of the
// current directory that exist, in the order a run in run mode 1 writes them. Exit status 0
// when every file was shown, 1 when one could not be read or none was found, 2 for a usage
// error.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

namespace quorlith {

// Runs the tool with the command-line arguments `args` (without the program's name) on
// `platform` and returns its exit status.
int show_tool(KitPlatform& platform, const std::vector<std::string>& args);

}  // namespace quorlith
