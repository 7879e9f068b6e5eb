// quorlith-import [-o FILE] [--force] [--width N] [--lines N] [FILE...]: converts Unix fortune
// files (standard input when no FILE is given) into a fortune file for the program, by
// default "fortunes.dat". Exit status 0 when the file is written, 1 when nothing is written,
// 2 for a usage error.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

namespace quorlith {

// Runs the tool with the command-line arguments `args` (without the program's name) on
// `platform` and returns its exit status.
int import_tool(KitPlatform& platform, const std::vector<std::string>& args);

// The same for the command line as main is given it (`argv[0]` the program's name), so that
// running out of memory while the arguments are copied ends as any other shortage does.
int import_tool(KitPlatform& platform, int argc, const char* const* argv);

}  // namespace quorlith
