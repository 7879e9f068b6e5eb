// Where copy_fortune stops: the lines that a draw of an entry number shows, worked out from
// the positions of the separator lines alone, without reading the fortune file again. The
// sysop's check uses it to know what every entry number the draw can give will do.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "board/single.h"
#include "program/locations.h"

namespace quorlith {

// The separator count of the scan is a single: from 2^24 on, adding 1 no longer changes it.
inline constexpr std::uint32_t LAST_COUNTABLE_ENTRY = LAST_EXACT_WHOLE_SINGLE;

// The fortune file as copy_fortune meets it: the number of lines the reader gives before it
// raises (the count line is line index 0), and the indices of the separator lines after the
// count line, ascending.
struct FortuneLayout {
  std::size_t lines = 0;
  std::vector<std::size_t> separators;
};

// Where copy_fortune stops for one entry number.
struct FortuneStop {
  // True when copy_fortune reads the separator that closes the entry and returns.
  bool closed = false;
  // When not closed: the step whose read finds no line left (the reader then raises the
  // error that ended its lines: 62, or 15 after a line too long).
  Step failing_step = Step::scan_for_entry;
  // True when every higher entry number stops as this one does: a whole entry number beyond
  // the separators, which the scan finds none of, nor of any above it.
  bool and_above = false;
  // The entry's text lines are the line indices [first, end): when closed, `end` is the
  // closing separator; when only the copy fails, the lines up to the end were handed over.
  std::size_t first = 0;
  std::size_t end = 0;
};

// Where copy_fortune stops for `entry` in `layout`. The scan compares the separator count
// with the entry number after every line it reads: entry k >= 1 stops at the k-th separator
// (none beyond 2^24); entry 0 stops after line 2 when that is no separator; a negative or
// broken entry number, and 0 after a separator, never stop and read to the end.
FortuneStop where_copy_fortune_stops(const FortuneLayout& layout, Single entry);

// An entry that copy_fortune shows whole: its text lines are the line indices [first, end),
// and `end` is the separator that closes it.
struct ShownEntry {
  std::uint64_t entry = 0;
  std::size_t first = 0;
  std::size_t end = 0;
};

// The entries that one separator line closes: none, one or two (an entry whose skipped line
// is a separator is closed by the separator after next).
struct ClosedEntries {
  std::array<ShownEntry, 2> entries{};
  std::size_t count = 0;
};

// The fortune file's separator lines seen one by one, in constant space. Every separator
// after the last but one lies past the skipped line of an earlier entry, so every entry but
// the last two is closed: what any entry number does follows from the number of separators,
// the first of them and the last two. Each entry up to LAST_COUNTABLE_ENTRY is told, with its
// lines, as the separator that closes it is seen.
class FortuneOutline {
 public:
  // Line `index` (after the count line, above every separator seen so far) is a separator.
  ClosedEntries see_separator(std::size_t index);
  // The file gave `lines` lines in all before its reader raised.
  void end(std::size_t lines) { lines_ = lines; }

  std::size_t lines() const { return lines_; }
  std::uint64_t separators() const { return separators_; }
  std::size_t last_separator() const { return last_; }
  // The entry whose text would show line `index`, a line after the last separator seen: the
  // lowest such entry, or 0 when none would. It is shown only if another separator follows.
  std::uint64_t entry_showing(std::size_t index) const;

  // Whether copy_fortune closes `entry`, as where_copy_fortune_stops says for the full
  // layout; when not, the step that finds no line (first and end are not kept).
  FortuneStop stop_of(Single entry) const;

 private:
  std::size_t lines_ = 0;
  std::uint64_t separators_ = 0;
  std::size_t first_ = 0;
  std::size_t before_last_ = 0;
  std::size_t last_ = 0;
};

}  // namespace quorlith
