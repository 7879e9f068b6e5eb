// quorlith-check: reads the files of a bulletin board directory as the program reads them and
// tells everything that will make a run fail or show callers something unexpected. It
// writes nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace quorlith {

struct Finding {
  std::string file;      // the board file the finding is about
  std::uint32_t line;    // its line number, counted as the program counts lines; 0 for the file
  std::string sentence;  // one plain sentence, ending in a full stop
  bool fails;            // a run of the run mode that "vpq.txt" selects fails because of it
};

// Checks "vpq.txt", "fortunes.dat", "info.bbs" and the display files of the run mode in the
// current directory of `fs`, with the program's own file layer, number conversion and draw.
// Files only open for writing are probed without changing them. The findings come file by
// file, each file's in line order; none means the directory is healthy.
std::vector<Finding> check_directory(FileSystem& fs);

// The finding as the tool prints it: "fortunes.dat:12: Sentence." or "vpq.txt: Sentence.".
std::string finding_text(const Finding& finding);

// The tool's exit status: 1 when a finding fails, otherwise 0.
int check_status(const std::vector<Finding>& findings);

}  // namespace quorlith
