// Which entries of a collection the import writes: an entry must show on a caller's screen
// as it was meant, so one that holds a separator line, or is wider or longer than the sysop
// allows, is left out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "kit/common/cp437_cleaning.h"
#include "kit/common/report_text.h"

namespace quorlith {

// Entries of more lines than fit a 24-line screen beside the header, the two frames and the
// clear are left out unless the sysop asks for more.
inline constexpr std::size_t SCREEN_ENTRY_LINES = FORTUNE_ROWS;

struct ImportOptions {
  std::size_t width = SCREEN_COLUMNS;           // entries with a wider line are left out
  std::size_t most_lines = SCREEN_ENTRY_LINES;  // entries with more lines are left out; 0: any
};

// What becomes of an entry: written, or left out for the first of these reasons that holds.
enum class EntryFate {
  no_text,            // only empty lines: no entry at all, as for the Unix tools
  holding_separator,  // a line "*" alone, or one the check takes for it
  too_wide,
  too_long,
  written,
};

// One entry, its cleaned lines taken as they come.
class EntryFilter {
 public:
  explicit EntryFilter(const ImportOptions& options) : options_(options) {}

  // Takes `line`, whose text is left holding the room of an earlier entry's line, so that
  // the next line is cleaned into it: an entry's lines keep their room from one to the next.
  void take(CleanedLine& line);
  EntryFate fate() const;
  // The entry's lines, and what the cleaning met in them; whole only for an entry written,
  // since no more lines are kept once it is known to be too long.
  std::span<const std::string> lines() const { return {lines_.data(), kept_}; }
  const std::map<std::uint32_t, std::size_t>& without_cp437() const { return without_cp437_; }
  std::size_t not_utf8() const { return not_utf8_; }
  std::size_t control_bytes() const { return control_bytes_; }
  // Makes ready for the next entry.
  void clear();

 private:
  bool too_long() const;

  ImportOptions options_;
  std::vector<std::string> lines_;  // the first kept_ are the entry's, the rest spare room
  std::size_t kept_ = 0;
  std::size_t line_count_ = 0;
  bool has_separator_ = false;
  bool too_wide_ = false;
  bool has_text_ = false;
  std::map<std::uint32_t, std::size_t> without_cp437_;
  std::size_t not_utf8_ = 0;
  std::size_t control_bytes_ = 0;
};

}  // namespace quorlith
