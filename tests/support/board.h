// A bulletin board in memory: the files of a run, its console and a pinned clock, with the
// program's runtime over them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "runtime/runtime.h"
#include "support/memory_file_system.h"

namespace quorlith::testing {

struct Board {
  explicit Board(std::uint32_t tick = 0) : clock(tick) {}

  // Runs `step` as the program's entry would: a RunTimeError ends it and every file still
  // open is closed. Returns the error number, or 0 when the step ended normally.
  std::uint32_t run(const std::function<void(Runtime&)>& step);

  MemoryFileSystem fs;
  StringConsole console;
  FixedClock clock;
  FileTable files{fs};
  Runtime runtime{files, console, clock};
};

// The number of the RunTimeError that `operation` raises, or 0 when it raises none.
std::uint32_t error_of(const std::function<void()>& operation);

// A fortune file: the count line, then each entry as a separator, its skipped line and its
// text lines, then the closing separator; CR LF line ends.
std::string fortune_file(const std::string& count,
                         const std::vector<std::vector<std::string>>& entries);

// Lines joined with CR LF after each.
std::string dos_lines(const std::vector<std::string>& lines);

// The board most generator tests start from: "vpq.txt" with run mode 1, the header line
// "Header" and the frame line "-=-"; "fortunes.dat" with two entries, of which tick 0 draws
// the first, {"Line one", "Line two"}; "info.bbs" with the template part {"Welcome", ""};
// and every display file holding OLD_DISPLAY from an earlier run.
inline const std::string OLD_DISPLAY = "old screen\r\n";
void set_up_standard_board(Board& board);

// One failing step of a generator and what its display file holds afterwards.
struct FailureCase {
  const char* what;
  std::function<void(Board&)> arrange;  // changes the standard board
  std::uint32_t error;
  std::string display;
};

// Runs `generator` on the standard board changed by each case, and checks the error it
// ends with and the bytes of `display_file`.
void expect_failures(void (*generator)(Runtime&), const std::string& display_file,
                     const std::vector<FailureCase>& cases);

}  // namespace quorlith::testing
