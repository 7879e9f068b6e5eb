#include "program/fortune_index.h"

#include <algorithm>
#include <cmath>

namespace quorlith {

FortuneStop where_copy_fortune_stops(const FortuneLayout& layout, float entry) {
  const std::vector<std::size_t>& separators = layout.separators;
  FortuneStop stop;
  std::size_t scan_end = 0;  // the index of the line after which the scan stops
  if (entry >= 1.0F && entry <= LAST_COUNTABLE_ENTRY && entry == std::floor(entry) &&
      static_cast<double>(entry) <= static_cast<double>(separators.size())) {
    scan_end = separators[static_cast<std::size_t>(entry) - 1];
  } else if (entry == 0.0F && layout.lines > 1 && (separators.empty() || separators.front() != 1)) {
    scan_end = 1;
  } else {
    stop.failing_step = Step::scan_for_entry;
    return stop;
  }
  stop.first = scan_end + 2;
  if (stop.first > layout.lines) {
    stop.failing_step = Step::read_skipped_line;
    stop.first = 0;
    return stop;
  }
  const auto closing = std::lower_bound(separators.begin(), separators.end(), stop.first);
  if (closing == separators.end()) {
    stop.failing_step = Step::read_entry_line;
    stop.end = layout.lines;
    return stop;
  }
  stop.closed = true;
  stop.end = *closing;
  return stop;
}

}  // namespace quorlith
