#include "kit/check/check_schedule.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <span>

#include "board/board.h"
#include "kit/check/check_draw.h"
#include "kit/common/report_text.h"
#include "platform/ticks_of_day.h"

namespace quorlith {
namespace {

constexpr std::uint32_t SECONDS_PER_DAY = DAY_SECONDS;
constexpr std::uint32_t NANOSECONDS_PER_SECOND = 1000000000;

// `below` is exclusive: with 24, "23" gives 23 and "24" gives nothing. The size is tested before
// the characters are indexed, and a sign or a space is refused like a letter.
std::optional<std::uint32_t> two_digits(std::string_view text, std::uint32_t below) {
  if (text.size() != 2 || text[0] < '0' || text[0] > '9' || text[1] < '0' || text[1] > '9') {
    return std::nullopt;
  }
  const auto value = static_cast<std::uint32_t>((text[0] - '0') * 10 + (text[1] - '0'));
  return value < below ? std::optional<std::uint32_t>(value) : std::nullopt;
}

// For 86,399 the parts are 86399 / 3600 = 23, 1439 % 60 = 59 and 86399 % 60 = 59, so the text is
// "23:59:59".
std::string clock_text(std::uint32_t second_of_day) {
  char text[16] = {};
  std::snprintf(text, sizeof text, "%02u:%02u:%02u", second_of_day / 3600, second_of_day / 60 % 60,
                second_of_day % 60);
  return text;
}

// The tick of the last instant before second `end` of the day (1 to 86,400). Tick boundaries
// fall on multiples of 1/298295 second, so none lies within the last nanosecond before a
// whole second: the program's clock gives this tick all through the second's end.
std::uint32_t last_tick_before(std::uint32_t end) {
  // An `end` of 0 would wrap to the largest unsigned value here, so callers pass at least 1.
  return ticks_of_day(end - 1, NANOSECONDS_PER_SECOND - 1);
}

// A whole number of any size in the single range, with its thousands grouped: the digits
// are exact, since a whole single converts to a double and prints without rounding.
std::string grouped_whole(float value) {
  // The largest single has 39 digits before the point, so 64 characters hold any finite value.
  std::array<char, 64> digits{};
  const auto printed = std::to_chars(digits.data(), digits.data() + digits.size(),
                                     static_cast<double>(value), std::chars_format::fixed, 0);
  const std::string_view plain(digits.data(),
                               static_cast<std::size_t>(printed.ptr - digits.data()));
  std::string text;
  for (std::size_t i = 0; i < plain.size(); ++i) {
    // A comma goes in wherever the digits still to come are a multiple of three: "1234567" gets
    // one before index 1 (six left) and one before index 4 (three left), giving "1,234,567". Index
    // 0 is left out so that "425" does not become ",425".
    if (i != 0 && (plain.size() - i) % 3 == 0) {
      text += ',';
    }
    text += plain[i];
  }
  return text;
}

// How many different entry numbers the ticks of `ranges` draw. The whole day's are counted as
// the check counts them; a shorter window's are marked off by index, or sorted for a count
// beyond the quick draw's reach.
std::uint64_t different_draws(float count, const std::vector<TickRange>& ranges,
                              std::uint64_t ticks) {
  std::uint64_t different = 0;
  if (ticks == TICKS_PER_DAY) {
    visit_draws_of_day(count,
                       [&different](std::span<const DayDraw> draws) { different += draws.size(); });
    return different;
  }
  if (const std::optional<QuickCount> quick = quick_count(count)) {
    std::vector<bool> drawn(quick->span, false);
    for (const TickRange& range : ranges) {
      for (std::uint32_t tick = range.first; tick <= range.last; ++tick) {
        const std::uint32_t index = quick_index(*quick, day_first_random_value(tick));
        if (!drawn[index]) {
          drawn[index] = true;
          ++different;
        }
      }
    }
    return different;
  }
  std::vector<float> entries;
  entries.reserve(static_cast<std::size_t>(ticks));  // at most the ticks of a day
  for (const TickRange& range : ranges) {
    for (std::uint32_t tick = range.first; tick <= range.last; ++tick) {
      entries.push_back(draw_at_tick(count, tick));
    }
  }
  std::sort(entries.begin(), entries.end());
  return static_cast<std::uint64_t>(std::unique(entries.begin(), entries.end()) - entries.begin());
}

}  // namespace

std::optional<std::uint32_t> parse_time_of_day(std::string_view text) {
  // Only these two lengths go on, which keeps text[2], text[5] and the substr calls below within
  // the text.
  if (text.size() != 5 && text.size() != 8) {
    return std::nullopt;
  }
  const auto hours = two_digits(text.substr(0, 2), 24);
  const auto minutes = text[2] == ':' ? two_digits(text.substr(3, 2), 60) : std::nullopt;
  // The short form keeps this zero, so "04:00" and "04:00:00" both give 14,400.
  std::optional<std::uint32_t> seconds = 0;
  if (text.size() == 8) {
    seconds = text[5] == ':' ? two_digits(text.substr(6, 2), 60) : std::nullopt;
  }
  if (!hours || !minutes || !seconds) {
    return std::nullopt;
  }
  return *hours * 3600 + *minutes * 60 + *seconds;
}

std::optional<std::uint32_t> parse_jitter(std::string_view text) {
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != text.npos) {
    return std::nullopt;
  }
  std::uint32_t value = 0;
  for (const char digit : text) {
    value = value * 10 + static_cast<std::uint32_t>(digit - '0');
  }
  return value <= MOST_JITTER_SECONDS ? std::optional<std::uint32_t>(value) : std::nullopt;
}

std::vector<TickRange> schedule_ticks(const Schedule& schedule) {
  // The end is exclusive, and the added 1 is the second the event fires in: 14,400 with no delay
  // ends at 14,401. The sum is made in 64 bits so that it cannot wrap.
  const std::uint64_t end_second =
      std::uint64_t{schedule.second_of_day} + schedule.jitter_seconds + 1;
  const std::uint32_t first = ticks_of_day(schedule.second_of_day, 0);
  if (end_second <= SECONDS_PER_DAY) {
    return {TickRange{first, last_tick_before(static_cast<std::uint32_t>(end_second))}};
  }
  // The window runs to midnight and on from 0: the second day's seconds end at most a day on.
  const auto tomorrow = static_cast<std::uint32_t>(end_second - SECONDS_PER_DAY);
  // A start at 86,390 with a delay of 20 ends at 86,411, which leaves 11 seconds of the next day.
  // `tomorrow` is at least 1 here, as last_tick_before needs.
  const std::uint32_t last_tomorrow = last_tick_before(tomorrow);
  // When the next day's part reaches the tick just before the start, or passes it, the two parts
  // cover the whole day. Returning them as one range keeps shared ticks from being counted twice.
  if (last_tomorrow + 1 >= first) {
    return {TickRange{0, TICKS_PER_DAY - 1}};
  }
  return {TickRange{0, last_tomorrow}, TickRange{first, TICKS_PER_DAY - 1}};
}

ScheduleDraws schedule_draws(float count, const Schedule& schedule) {
  const std::vector<TickRange> ranges = schedule_ticks(schedule);
  std::uint64_t ticks = 0;
  for (const TickRange& range : ranges) {
    ticks += std::uint64_t{range.last} - range.first + 1;
  }
  const std::uint32_t first = ticks_of_day(schedule.second_of_day, 0);
  return ScheduleDraws{first, ticks, different_draws(count, ranges, ticks)};
}

std::string schedule_sentence(const Schedule& schedule, const ScheduleDraws& draws, float count) {
  const std::string delay = schedule.jitter_seconds == 0
                                ? "with no delay"
                                : "with a delay of up to " + grouped(schedule.jitter_seconds) +
                                      (schedule.jitter_seconds == 1 ? " second" : " seconds");
  // The closing clause appears only for a whole count of 1 or more; for a count such as 2.5 or -3
  // the sentence stops after the entries.
  return "A run at " + clock_text(schedule.second_of_day) + " " + delay + " lands on " +
         grouped(draws.ticks) + (draws.ticks == 1 ? " tick" : " ticks") + " and can draw at most " +
         grouped(draws.entries) + " different " + (draws.entries == 1 ? "entry" : "entries") +
         (count >= 1.0F && count == std::floor(count)
              ? ", of the " + grouped_whole(count) + " the count gives."
              : ".");
}

}  // namespace quorlith
