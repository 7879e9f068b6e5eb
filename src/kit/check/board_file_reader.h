// The board's files as the program reads them, for quorlith-check: each through the
// program's own FileTable and TextReader, so the check sees the lines the program sees.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "kit/common/separator_lines.h"  // is_separator, looks_like_separator
#include "platform/platform.h"
#include "program/fortune_index.h"

namespace quorlith {

inline constexpr std::size_t ALL_LINES = std::numeric_limits<std::size_t>::max();

// Bytes after an end-of-text byte that the check counts; past them it says "or more".
inline constexpr std::uint64_t MOST_BYTES_AFTER_END = 1 << 20;

// A board file as the program reads it, read once and from start to end.
struct BoardFile {
  std::uint32_t open_error = 0;    // the error of opening it; 0 when it opened
  std::vector<std::string> lines;  // the first lines read, as many as were to be kept
  std::size_t line_count = 0;      // the lines read
  std::uint32_t end_error = 0;     // the error of the read after the last line; 0 if not tried
  // Where the reading ended at a 0x1A byte (end of text): its line, counted as the program
  // counts lines (0 for none), the bytes stored after it (up to MOST_BYTES_AFTER_END, and
  // `more_after` when there are more), and whether any of them is more than a closing 0x1A,
  // line end or blank, as DOS editors leave them.
  std::size_t end_of_text_line = 0;
  std::uint64_t bytes_after_end = 0;
  bool more_after_end = false;
  bool text_after_end = false;
};

// Shown each line read, with its index from 0; returns false to stop reading there.
using LineVisitor = std::function<bool(std::size_t index, const std::string& line)>;

// Reads up to `most_lines` lines of `name` in the current directory of `fs`, keeping the
// first `kept_lines` of them and showing each to `visit`. Opens nothing for writing. Only
// what the visitor keeps stays in memory, so a file of any size is read in bounded space,
// and the program's own line limit ends an endless line.
BoardFile read_board_file(FileSystem& fs, std::string_view name, std::size_t most_lines,
                          std::size_t kept_lines = ALL_LINES, const LineVisitor& visit = {});

// The fortune file's count line and the outline of its separator lines, as copy_fortune
// meets them.
struct FortuneFile {
  const BoardFile& file;
  FortuneOutline layout;
};

// Entries 1 to the result can be shown; an entry that can be shown means every one before it
// can, since its separators come later in the file.
std::size_t working_entries(const FortuneFile& fortunes);

}  // namespace quorlith
