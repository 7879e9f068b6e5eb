// quorlith-show [--no-clear] [--width N] [FILE...]: prints display files on the sysop's UTF-8
// terminal as a caller's CP437 ANSI terminal shows them; by default the display files of the
// current directory that exist, in the order a run in run mode 1 writes them, and standard
// input for a FILE "-". Each file is opened as a run opens a board file (open_input): a
// device or a FIFO, named or among the display names, is refused by what it is without being
// opened, and another account's link is not followed. Each file is read and shown a block at
// a time, up to SHOW_LIMIT bytes.
// Exit status 0 when every file was shown, 1 when one could not be read, was cut at the limit
// or none was found, 2 for a usage error or when memory ran out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/platform.h"

namespace quorlith {

// The most bytes of one file that are shown: far more than any screen a board shows, and
// the end of a standard input that never ends.
inline constexpr std::uint64_t SHOW_LIMIT = std::uint64_t{16} * 1024 * 1024;

// Runs the tool with the command-line arguments `args` (without the program's name) on
// `platform`, with standard output readied by `output` while screens are shown, and returns
// its exit status.
int show_tool(KitPlatform& platform, OutputConsole& output, const std::vector<std::string>& args);

// The same on the host's standard output (host_output_console).
int show_tool(KitPlatform& platform, const std::vector<std::string>& args);

// The same for the command line as main is given it (`argv[0]` the program's name), so that
// running out of memory while the arguments are copied ends as any other shortage does.
int show_tool(KitPlatform& platform, OutputConsole& output, int argc, const char* const* argv);

}  // namespace quorlith
