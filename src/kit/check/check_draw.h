// The draw over a whole day, for quorlith-check: which entry numbers the program's draw gives
// for a count at the day's TICKS_PER_DAY ticks, how many ticks draw each, and which of them
// end a run. Pure: nothing here reads a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "kit/check/check_findings.h"
#include "program/locations.h"

namespace quorlith {

// One entry number that the draw gives over the day.
struct DayDraw {
  float entry;
  std::uint64_t ticks;  // the ticks of the day that draw it
};

// Every entry number that the program's draw_entry_number gives for `count` at some tick of
// the day, lowest first. The counts of ticks add up to TICKS_PER_DAY.
std::vector<DayDraw> draws_of_day(float count);

// The same draws shown a block at a time, lowest first, so that a count with an entry number
// for nearly every tick needs no list of them, nor a call for each.
using DrawVisitor = std::function<void(std::span<const DayDraw>)>;
void visit_draws_of_day(float count, const DrawVisitor& visit);

// What the generator does with a drawn entry number: shows it (error 0), or ends the run with
// `error` in `step`.
struct DrawFate {
  std::uint32_t error = 0;
  Step step = Step::scan_for_entry;
  bool and_above = false;  // every higher entry number meets the same fate
};
using FateOfEntry = std::function<DrawFate(float entry)>;

// The drawn entry numbers whose fate is an error, grouped by error and step (in ascending
// order of both), each group's entries ascending, with the ticks that draw them.
std::vector<FailingEntries> failing_draws(const std::vector<DayDraw>& draws,
                                          const FateOfEntry& fate);

// failing_draws for draws shown one at a time, lowest first.
// The most different entry numbers the day draws for `count`: its entries, or the day's ticks.
std::size_t most_draws_of_day(float count);

class FailingDrawTally {
 public:
  // `most_draws` bounds the draws to be seen, so that the first group to fail has its room
  // once: grown by doubling, a million entries are copied and their pages touched twice over.
  // The draws are seen lowest first.
  explicit FailingDrawTally(FateOfEntry fate, std::size_t most_draws = 0)
      : fate_(std::move(fate)), most_draws_(most_draws) {}
  void see(std::span<const DayDraw> draws);
  std::vector<FailingEntries> take();

 private:
  FateOfEntry fate_;
  std::map<std::pair<std::uint32_t, Step>, FailingEntries> groups_;
  // The group of the last failing draw: the draws come in order, and a count whose entries
  // nearly all fail sends a million of them in a row to one group.
  FailingEntries* last_group_ = nullptr;
  std::size_t most_draws_;
  // A fate that holds for every higher entry: at a count of 2^24 nearly all of its million
  // entry numbers lie beyond the file's separators, and the fate is asked once for them.
  std::optional<DrawFate> settled_;
};

// The first value of next_random after seeding from `tick`, times 2^31: the state it leaves,
// shifted right once. Equal to the program's clock_seconds, seed_random and next_random at
// every tick of the day.
std::uint32_t day_first_random_value(std::uint32_t tick);

// The entry number that the program's draw gives for `count` at `tick`.
float draw_at_tick(float count, std::uint32_t tick);

// The draw in integers, for a count of at most 2^24 in size: |count| = significand x 2^-shift,
// and a random value v draws the index floor(v x |count| / 2^31), rounded up for a negative
// count, whose entry number quick_entry gives. Equal to draw_at_tick at every tick.
struct QuickCount {
  bool negative;
  std::uint64_t significand;  // at most 2^24
  std::uint32_t shift;        // at least 30
  std::size_t span;           // every index lies below it: at most 2^24 + 1
};
// Nothing for a count beyond 2^24 in size or not a number.
std::optional<QuickCount> quick_count(float count);
std::uint32_t quick_index(const QuickCount& quick, std::uint32_t value);
float quick_entry(const QuickCount& quick, std::uint32_t index);

}  // namespace quorlith
