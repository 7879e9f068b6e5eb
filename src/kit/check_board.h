// The board's files as the program reads them, for quorlith-check: each through the
// program's own FileTable and TextReader, so the check sees the lines the program sees.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "kit/separator_lines.h"  // is_separator, looks_like_separator
#include "platform/platform.h"
#include "program/fortune_index.h"

namespace quorlith {

inline constexpr std::size_t ALL_LINES = std::numeric_limits<std::size_t>::max();

// A board file as the program reads it.
struct BoardFile {
  std::uint32_t open_error = 0;  // the error of opening it; 0 when it opened
  std::vector<std::string> lines;
  std::uint32_t end_error = 0;  // the error of the read after the last line; 0 if not tried
  std::string bytes;            // as stored, for the bytes that the reader never reaches
};

// Reads up to `most_lines` lines of `name` in the current directory of `fs`, and all its
// bytes. Opens nothing for writing.
BoardFile read_board_file(FileSystem& fs, std::string_view name, std::size_t most_lines);

// The fortune file's lines and where its separator lines stand, as copy_fortune meets them.
struct FortuneFile {
  const BoardFile& file;
  FortuneLayout layout;
};
FortuneFile fortune_file_of(const BoardFile& file);

// Entries 1 to the result can be shown; an entry that can be shown means every one before it
// can, since its separators come later in the file.
std::size_t working_entries(const FortuneFile& fortunes);

}  // namespace quorlith
