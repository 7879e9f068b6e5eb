/*
 * Works out how copying a fortune entry would end, from the separators' line indices alone.
 * where_copy_fortune_stops looks the entry up in a full list of them, while FortuneOutline keeps a
 * count, the first and the last two. see_separator must be told the separators in ascending order,
 * and end() the line total before stop_of is asked. Both ways rest on one rule: an entry found at
 * separator line s has its text from s + 2, since line s + 1 is skipped even when it is a
 * separator.
 */
#include "program/fortune_index.h"

#include <algorithm>

namespace quorlith {

FortuneStop where_copy_fortune_stops(const FortuneLayout& layout, Single entry) {
  const std::vector<std::size_t>& separators = layout.separators;
  FortuneStop stop;
  std::size_t scan_end = 0;  // the index of the line after which the scan stops
  std::uint32_t number = 0;
  const bool whole = whole_count_of(entry, number);
  if (whole && number >= 1 && number <= separators.size()) {
    scan_end = separators[number - 1];
  } else if (whole && number == 0 && layout.lines > 1 &&
             (separators.empty() || separators.front() != 1)) {
    scan_end = 1;
  } else {
    stop.failing_step = Step::scan_for_entry;
    return stop;
  }
  stop.first = scan_end + 2;
  // Equality passes: the skipped line then exists as the last one, and it is the read of the
  // entry's text that fails.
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

namespace {

bool countable(std::uint64_t entry) {
  return entry >= 1 && entry <= LAST_COUNTABLE_ENTRY;
}

}  // namespace

ClosedEntries FortuneOutline::see_separator(std::size_t index) {
  ClosedEntries closed;
  const auto close = [&closed, index](std::uint64_t entry, std::size_t first) {
    if (countable(entry)) {
      closed.entries[closed.count++] = ShownEntry{entry, first, index};
    }
  };
  if (separators_ >= 2 && last_ == before_last_ + 1) {
    // The last but one entry skipped the last separator and has waited for this one.
    close(separators_ - 1, last_ + 1);
  }
  if (separators_ >= 1 && index >= last_ + 2) {
    close(separators_, last_ + 2);
  }
  first_ = separators_ == 0 ? index : first_;
  before_last_ = last_;
  last_ = index;
  ++separators_;
  return closed;
}

std::uint64_t FortuneOutline::entry_showing(std::size_t index) const {
  std::uint64_t entry = 0;
  if (separators_ >= 2 && last_ == before_last_ + 1) {
    entry = separators_ - 1;
  } else if (separators_ >= 1 && index >= last_ + 2) {
    entry = separators_;
  }
  return countable(entry) ? entry : 0;
}

FortuneStop FortuneOutline::stop_of(Single entry) const {
  FortuneStop stop;
  // The line after the skipped one: the first the entry's text would hold.
  std::size_t first = 0;
  std::uint32_t whole_entry = 0;
  const bool whole = whole_count_of(entry, whole_entry);
  if (whole && whole_entry >= 1 && whole_entry <= separators_) {
    const std::uint64_t number = whole_entry;
    if (number + 2 <= separators_) {
      // A later separator but one lies past its skipped line.
      stop.closed = true;
      return stop;
    }
    first = (number == separators_ ? last_ : before_last_) + 2;
  } else if (whole && whole_entry == 0 && lines_ > 1 && (separators_ == 0 || first_ != 1)) {
    first = 3;
  } else {
    stop.failing_step = Step::scan_for_entry;
    stop.and_above = whole && whole_entry > separators_;
    return stop;
  }
  if (first > lines_) {
    stop.failing_step = Step::read_skipped_line;
    return stop;
  }
  // Holds for entry 0 or the last but one; the last entry's `first` lies beyond last_, so it stays
  // open.
  stop.closed = separators_ > 0 && last_ >= first;
  stop.failing_step = stop.closed ? stop.failing_step : Step::read_entry_line;
  return stop;
}

}  // namespace quorlith
