#include "kit/import/entry_filter.h"

#include "board/board.h"
#include "kit/common/screen_cells.h"
#include "kit/common/separator_lines.h"

namespace quorlith {

void EntryFilter::take(CleanedLine& line) {
  ++line_count_;
  has_text_ = has_text_ || !line.text.empty();
  // The check reports a line "*" with a stray blank as a slip, and the program ends an entry
  // at a line "*": either way such an entry is left out.
  has_separator_ = has_separator_ || is_separator(line.text) || looks_like_separator(line.text);
  // A cleaned line holds no tab or backspace, so only the board's pause prompt makes it take
  // more columns than bytes: a shorter line without one needs no count.
  too_wide_ = too_wide_ || ((line.text.size() > options_.width ||
                             line.text.find(PIPE_CLOSING_CODE) != std::string::npos) &&
                            cell_width(line.text) > options_.width);
  // An entry longer than the limit is left out, so its further lines need not be kept.
  if (too_long()) {
    return;
  }
  for (const auto& [code_point, times] : line.without_cp437) {
    without_cp437_[code_point] += times;
  }
  not_utf8_ += line.not_utf8;
  control_bytes_ += line.control_bytes;
  if (kept_ == lines_.size()) {
    lines_.emplace_back();
  }
  lines_[kept_++].swap(line.text);
}

bool EntryFilter::too_long() const {
  return options_.most_lines != 0 && line_count_ > options_.most_lines;
}

EntryFate EntryFilter::fate() const {
  if (!has_text_) {
    return EntryFate::no_text;
  }
  if (has_separator_) {
    return EntryFate::holding_separator;
  }
  if (too_wide_) {
    return EntryFate::too_wide;
  }
  return too_long() ? EntryFate::too_long : EntryFate::written;
}

void EntryFilter::clear() {
  kept_ = 0;
  without_cp437_.clear();
  line_count_ = 0;
  has_separator_ = too_wide_ = has_text_ = false;
  not_utf8_ = control_bytes_ = 0;
}

}  // namespace quorlith
