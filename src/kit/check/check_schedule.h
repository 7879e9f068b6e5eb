// What a timed event can draw: the draw is seeded from the time of day alone, so an event
// that starts at the same time every day lands on the same few ticks and can show only the
// entries those ticks draw. Pure: nothing here reads a file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "board/clock.h"

namespace quorlith {

// A daily start time with a random delay of up to `jitter_seconds` after it.
struct Schedule {
  std::uint32_t second_of_day;   // 0 to 86,399
  std::uint32_t jitter_seconds;  // 0 to 86,400
};

// "HH:MM" or "HH:MM:SS" as the second of the day, or nothing when the text is no such time.
std::optional<std::uint32_t> parse_time_of_day(std::string_view text);

// The longest random delay an event may give: a day.
inline constexpr std::uint32_t MOST_JITTER_SECONDS = DAY_SECONDS;

// A whole number of seconds from 0 to MOST_JITTER_SECONDS, or nothing.
std::optional<std::uint32_t> parse_jitter(std::string_view text);

// Ticks `first` to `last` of the day, both included.
struct TickRange {
  std::uint32_t first;
  std::uint32_t last;
  friend bool operator==(const TickRange&, const TickRange&) = default;
};

// The ticks that the program's clock gives at some instant of the window a run can start in:
// [start, start + 1 + delay) seconds, since a timed event begins its run within the second it
// fires in. Ascending; two ranges when the window passes midnight, one for the whole day.
std::vector<TickRange> schedule_ticks(const Schedule& schedule);

struct ScheduleDraws {
  std::uint32_t first_tick;  // the tick the window starts at
  std::uint64_t ticks;       // the ticks in the window
  std::uint64_t entries;     // the different entry numbers they draw
};

// The ticks of schedule_ticks and how many different entry numbers the program's draw gives
// for `count` at them.
ScheduleDraws schedule_draws(float count, const Schedule& schedule);

// The line quorlith-check prints for a schedule: "A run at 04:00:00 with no delay lands on
// 19 ticks and can draw at most 19 different entries, of the 425 the count gives."
std::string schedule_sentence(const Schedule& schedule, const ScheduleDraws& draws, float count);

}  // namespace quorlith
