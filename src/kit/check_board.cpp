/*
 * Reads a board file line by line through the program's reader, keeping the error that stops it,
 * then whole as raw bytes; the lines yield the separator positions, and those the number of
 * leading entries that can be shown.
 */
#include "kit/check_board.h"

#include "board/board.h"
#include "kit/whole_file.h"
#include "runtime/run_time_error.h"
#include "runtime/text_files.h"

namespace quorlith {

BoardFile read_board_file(FileSystem& fs, std::string_view name, std::size_t most_lines) {
  BoardFile file;
  FileTable files(fs);
  TextReader* reader = nullptr;
  try {
    reader = &files.open_input(1, name, UNREPORTED);
  } catch (const RunTimeError& error) {
    file.open_error = error.number;
    return file;
  }
  // A RunTimeError ends the loop and lands in end_error, with the lines before it kept; reaching
  // most_lines first leaves it 0.
  try {
    while (file.lines.size() < most_lines) {
      file.lines.push_back(reader->read_line(UNREPORTED));
    }
  } catch (const RunTimeError& error) {
    file.end_error = error.number;
  }
  files.close_all_files();
  read_whole_file(fs, std::string(name), file.bytes);
  return file;
}

// The result refers to `file`, which must outlive it. Index 0, the count line, is never taken for
// a separator.
FortuneFile fortune_file_of(const BoardFile& file) {
  FortuneFile fortunes{file, FortuneLayout{file.lines.size(), {}}};
  for (std::size_t i = 1; i < file.lines.size(); ++i) {
    if (is_separator(file.lines[i])) {
      fortunes.layout.separators.push_back(i);
    }
  }
  return fortunes;
}

std::size_t working_entries(const FortuneFile& fortunes) {
  std::size_t entries = 0;
  // Past 2^24 an entry number is no longer a single of its own, and no scan reaches it.
  const auto countable = static_cast<std::size_t>(LAST_COUNTABLE_ENTRY);
  while (entries < fortunes.layout.separators.size() && entries < countable &&
         where_copy_fortune_stops(fortunes.layout, static_cast<float>(entries + 1)).closed) {
    ++entries;
  }
  return entries;
}

}  // namespace quorlith
