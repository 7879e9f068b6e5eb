// quorlith-check [DIR]: reads a bulletin board directory (the current one by default) as the
// program would and prints one finding a line. Exit status 0 when every draw of the selected
// run mode works, 1 when something will fail, 2 for a usage error.
// quorlith-check --explain REPORT: explains a report of the program (check_explain.h); exit
// status 0, or 2 for a report that names no place or error of the program.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

namespace quorlith {

// Runs the tool with the command-line arguments `args` (without the program's name) on
// `platform` and returns its exit status.
int check_tool(KitPlatform& platform, const std::vector<std::string>& args);

// The same for the command line as main is given it (`argv[0]` the program's name), so that
// running out of memory while the arguments are copied ends as any other shortage does.
int check_tool(KitPlatform& platform, int argc, const char* const* argv);

}  // namespace quorlith
