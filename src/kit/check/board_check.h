// quorlith-check: reads the files of a bulletin board directory as the program reads them and
// tells everything that will make a run fail or show callers something unexpected. It
// writes nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kit/check/check_findings.h"
#include "platform/platform.h"

namespace quorlith {

// Checks "vpq.txt", "fortunes.dat", "info.bbs" and the display files of the run mode in the
// current directory of `fs`, with the program's own file layer, number conversion and draw.
// Files only open for writing are probed without changing them. The findings come file by
// file, each file's in line order; none means the directory is healthy.
std::vector<Finding> check_directory(FileSystem& fs);

// check_directory's findings with the run modes that a run of the board may be in: the one
// run mode line 1 gives, or every run mode that writes a display file while it is unknown.
// With `user`, what each file's owner and permission bits let that account do is judged as
// well, so that a check by root tells what the board's own account will be refused; the
// caller makes `fs` pass that account's links (FileSystem::follow_links_as).
struct BoardCheck {
  std::vector<Finding> findings;
  RunModes modes = GENERATOR_RUN_MODES;
};
BoardCheck check_board(FileSystem& fs, const Account* user = nullptr);

// The line for a board with no findings: "board DIR: no findings for run mode 3", or "for
// run modes 1 to 5" while the run mode is unknown.
std::string no_findings_line(const std::string& directory, RunModes modes);

// How a run of the configured run mode ends, as the findings foresee it: with the error
// `error` at the place `place`, with the configuration message, or normally (all zero).
struct ForeseenEnd {
  std::uint32_t error = 0;
  std::uint32_t place = 0;
  bool configuration_message = false;
  friend bool operator==(const ForeseenEnd&, const ForeseenEnd&) = default;
};

// The end of a run at `tick`: the failing finding that the run meets first.
ForeseenEnd foreseen_end(const std::vector<Finding>& findings, std::uint32_t tick);

// How many of the day's ticks start a run that fails.
std::uint64_t foreseen_failing_ticks(const std::vector<Finding>& findings);

}  // namespace quorlith
