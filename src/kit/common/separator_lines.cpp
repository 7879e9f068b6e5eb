/*
 * Compares a line with the separator, either exactly or after trimming stray blanks.
 */
#include "kit/common/separator_lines.h"

#include "board/board.h"
#include "runtime/text_files.h"

namespace quorlith {

bool is_separator(std::string_view line) {
  return lines_equal(line, SEPARATOR_LINE);
}

bool looks_like_separator(std::string_view line) {
  if (is_separator(line)) {
    return false;
  }
  const auto last = line.find_last_not_of(" \t");
  line = line.substr(0, last == std::string_view::npos ? 0 : last + 1);
  // Drops one leading blank only, so a line with two before the asterisk still fails.
  if (!line.empty() && (line[0] == ' ' || line[0] == '\t')) {
    line.remove_prefix(1);
  }
  return is_separator(line);
}

}  // namespace quorlith
