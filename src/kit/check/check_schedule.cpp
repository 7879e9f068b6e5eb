#include "kit/check/check_schedule.h"

#include <cmath>
#include <cstdio>
#include <unordered_set>

#include "board/board.h"
#include "kit/check/check_draw.h"
#include "kit/common/report_text.h"
#include "platform/ticks_of_day.h"

namespace quorlith {
namespace {

constexpr std::uint32_t SECONDS_PER_DAY = DAY_SECONDS;

std::optional<std::uint32_t> two_digits(std::string_view text, std::uint32_t below) {
  if (text.size() != 2 || text[0] < '0' || text[0] > '9' || text[1] < '0' || text[1] > '9') {
    return std::nullopt;
  }
  const auto value = static_cast<std::uint32_t>((text[0] - '0') * 10 + (text[1] - '0'));
  return value < below ? std::optional<std::uint32_t>(value) : std::nullopt;
}

std::string clock_text(std::uint32_t second_of_day) {
  char text[16] = {};
  std::snprintf(text, sizeof text, "%02u:%02u:%02u", second_of_day / 3600, second_of_day / 60 % 60,
                second_of_day % 60);
  return text;
}

}  // namespace

std::optional<std::uint32_t> parse_time_of_day(std::string_view text) {
  if (text.size() != 5 && text.size() != 8) {
    return std::nullopt;
  }
  const auto hours = two_digits(text.substr(0, 2), 24);
  const auto minutes = text[2] == ':' ? two_digits(text.substr(3, 2), 60) : std::nullopt;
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
  return value <= SECONDS_PER_DAY ? std::optional<std::uint32_t>(value) : std::nullopt;
}

ScheduleDraws schedule_draws(float count, const Schedule& schedule) {
  const std::uint32_t first = ticks_of_day(schedule.second_of_day, 0);
  const std::uint64_t end_second =
      std::uint64_t{schedule.second_of_day} + schedule.jitter_seconds + 1;
  // The window's end as a tick count from `first`, over midnight if it must.
  const std::uint64_t whole_days = end_second / SECONDS_PER_DAY;
  const std::uint64_t end_tick =
      whole_days * TICKS_PER_DAY +
      ticks_of_day(static_cast<std::uint32_t>(end_second % SECONDS_PER_DAY), 0);
  const std::uint64_t ticks = std::min<std::uint64_t>(end_tick - first, TICKS_PER_DAY);
  std::unordered_set<float> entries;
  for (std::uint64_t i = 0; i < ticks; ++i) {
    entries.insert(draw_at_tick(count, static_cast<std::uint32_t>((first + i) % TICKS_PER_DAY)));
  }
  return ScheduleDraws{first, ticks, entries.size()};
}

std::string schedule_sentence(const Schedule& schedule, const ScheduleDraws& draws, float count) {
  const std::string delay = schedule.jitter_seconds == 0
                                ? "with no delay"
                                : "with a delay of up to " + grouped(schedule.jitter_seconds) +
                                      (schedule.jitter_seconds == 1 ? " second" : " seconds");
  return "A run at " + clock_text(schedule.second_of_day) + " " + delay + " lands on " +
         grouped(draws.ticks) + (draws.ticks == 1 ? " tick" : " ticks") + " and can draw at most " +
         grouped(draws.entries) + " different " + (draws.entries == 1 ? "entry" : "entries") +
         (count >= 1.0F && count == std::floor(count)
              ? ", of the " + grouped(static_cast<std::uint64_t>(count)) + " the count gives."
              : ".");
}

}  // namespace quorlith
