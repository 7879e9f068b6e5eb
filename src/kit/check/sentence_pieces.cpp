#include "kit/check/sentence_pieces.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>

#include "board/text_format.h"
#include "kit/common/report_text.h"
#include "runtime/text_files.h"

namespace quorlith {
namespace {

// Text of a line shown in quotes, at most this long.
constexpr std::size_t MOST_QUOTED = 40;
// Ranges of entry numbers listed one by one; the rest are counted.
constexpr std::size_t MOST_RANGES = 4;

// Entry numbers as ranges of consecutive ones: the first MOST_RANGES ranges, and how many
// ranges and entries there are in all.
struct RangesOfEntries {
  std::vector<EntryRange> first_ranges;
  std::uint64_t total = 0;    // ranges
  std::uint64_t entries = 0;  // entry numbers
  double last = 0;            // the highest entry number so far
};

// Takes the next entry number of an ascending list into `ranges`.
void add_entry(RangesOfEntries& ranges, double entry) {
  ++ranges.entries;
  if (ranges.total != 0 && ranges.last == entry - 1) {
    ranges.last = entry;
    if (ranges.total <= MOST_RANGES) {
      ranges.first_ranges.back().last = entry;
    }
    return;
  }
  ++ranges.total;
  ranges.last = entry;
  if (ranges.total <= MOST_RANGES) {
    ranges.first_ranges.push_back(EntryRange{entry, entry});
  }
}

// The ranges of the ascending lists `groups` merged.
RangesOfEntries ranges_of(const std::vector<const std::vector<float>*>& groups) {
  RangesOfEntries ranges;
  if (groups.size() == 1) {
    // The usual case, and at a count of 2^24 a list of over a million: nothing to merge.
    for (const float entry : *groups.front()) {
      add_entry(ranges, static_cast<double>(entry));
    }
    return ranges;
  }
  std::vector<std::size_t> next(groups.size(), 0);
  for (;;) {
    const std::vector<float>* lowest = nullptr;
    std::size_t from = 0;
    for (std::size_t i = 0; i < groups.size(); ++i) {
      if (next[i] < groups[i]->size() &&
          (lowest == nullptr || (*groups[i])[next[i]] < (*lowest)[next[from]])) {
        lowest = groups[i];
        from = i;
      }
    }
    if (lowest == nullptr) {
      return ranges;
    }
    add_entry(ranges, static_cast<double>((*lowest)[next[from]++]));
  }
}

// Entry numbers as a list of ranges: "entry 3", "entries 39 and 40", "entries 1, 4 to 9".
std::string entry_list(const RangesOfEntries& ranges, bool one_entry) {
  std::vector<std::string> pieces;
  for (const auto& [low, high] : ranges.first_ranges) {
    if (low == high) {
      pieces.push_back(number_text(low));
    } else if (low + 1 == high) {
      pieces.push_back(number_text(low));
      pieces.push_back(number_text(high));
    } else {
      pieces.push_back(number_text(low) + " to " + number_text(high));
    }
  }
  if (ranges.total > MOST_RANGES) {
    pieces.push_back(count_of(ranges.total - MOST_RANGES, "more range", "more ranges"));
  }
  std::string list = one_entry ? "entry " : "entries ";
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    list += (i == 0 ? "" : i + 1 == pieces.size() ? " and " : ", ") + pieces[i];
  }
  return list;
}

std::string share_of_day(std::uint64_t ticks) {
  if (ticks == TICKS_PER_DAY) {
    return "on every tick of the day";
  }
  const double percent = static_cast<double>(ticks) * 100.0 / TICKS_PER_DAY;
  char share[32] = {};
  // Rounding must not make a few ticks look like none, or most of them like all.
  if (percent < 0.05) {
    std::snprintf(share, sizeof share, "less than 0.1%%");
  } else if (percent >= 99.95) {
    std::snprintf(share, sizeof share, "more than 99.9%%");
  } else {
    std::snprintf(share, sizeof share, "%.1f%%", percent);
  }
  return "on " + grouped(ticks) + " of the day's " + grouped(TICKS_PER_DAY) + " ticks (" + share +
         ")";
}

}  // namespace

std::string capitalised(std::string text) {
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') {
    text[0] = static_cast<char>(text[0] - 'a' + 'A');
  }
  return text;
}

std::string number_word(std::size_t n) {
  constexpr std::array<std::string_view, 11> WORDS = {
      "no", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten"};
  return n < WORDS.size() ? std::string(WORDS[n]) : grouped(n);
}

// Bytes in hexadecimal, as a sysop's hex viewer shows them: "EF BB BF".
std::string hex_bytes(std::string_view bytes) {
  constexpr std::string_view DIGITS = "0123456789ABCDEF";
  std::string hex;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    hex += std::string(hex.empty() ? "" : " ") + DIGITS[byte >> 4] + DIGITS[byte & 0x0F];
  }
  return hex;
}

std::string end_of_text_byte() {
  return "0x" + hex_bytes(std::string_view(&END_OF_TEXT, 1));
}

std::string unix_separator_in_quotes() {
  return "\"" + std::string(UNIX_SEPARATOR_LINE) + "\"";
}

std::string separator_in_quotes() {
  return "\"" + std::string(SEPARATOR_LINE) + "\"";
}

std::string count_of(std::uint64_t n, std::string_view one, std::string_view many) {
  return grouped(n) + " " + std::string(n == 1 ? one : many);
}

// A line's bytes in quotes, control bytes as "^" and a letter, long lines cut short.
std::string quoted(std::string_view text) {
  std::string shown = "\"";
  if (text.substr(0, UTF8_BYTE_ORDER_MARK.size()) == UTF8_BYTE_ORDER_MARK) {
    shown += "<byte order mark>";
    text.remove_prefix(UTF8_BYTE_ORDER_MARK.size());
  }
  for (std::size_t i = 0; i < text.size() && i < MOST_QUOTED; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20) {
      shown += '^';
      shown += static_cast<char>(byte + 0x40);
    } else {
      shown += static_cast<char>(byte);
    }
  }
  return shown + (text.size() > MOST_QUOTED ? "...\"" : "\"");
}

std::string number_text(double value) {
  value = value == 0.0 ? 0.0 : value;  // negative zero equals zero and reads as it
  char digits[64] = {};
  if (value == std::floor(value) && std::fabs(value) < 1e15) {
    std::snprintf(digits, sizeof digits, "%.0f", value);
    return digits;
  }
  const auto end = std::to_chars(digits, digits + sizeof digits - 1, static_cast<float>(value));
  return std::string(digits, end.ptr);
}

// The run modes as a phrase with its verb: "every run ends", "run modes 1 and 4 end".
std::string modes_end(RunModes modes) {
  if (modes == EVERY_RUN_MODE) {
    return "every run ends";
  }
  if (modes == GENERATOR_RUN_MODES) {
    return "run modes " + std::to_string(LOWEST_RUN_MODE) + " to " +
           std::to_string(HIGHEST_WRITING_RUN_MODE) + " end";
  }
  std::string phrase;
  for (int mode = LOWEST_RUN_MODE; mode <= HIGHEST_RUN_MODE; ++mode) {
    if ((modes & run_mode_bit(mode)) != 0) {
      phrase += phrase.empty() ? std::to_string(mode) : " and " + std::to_string(mode);
    }
  }
  return "run modes " + phrase + " end";
}

std::string runs_end(const RunEnd& end) {
  return modes_end(end.modes) + " with " + error_phrase(end.error);
}

// Why a line cannot be had: the read-past-end error means that there is none.
std::string unread_line(std::uint32_t error, std::string_view what) {
  if (error == ERROR_READ_PAST_END) {
    return "there is no " + std::string(what);
  }
  if (error == ERROR_LINE_TOO_LONG) {
    return std::string(what) + " is longer than " + grouped(MAX_LINE_LENGTH) + " bytes";
  }
  return std::string(what) + " cannot be read";
}

std::string first_line_unread(const RunEnd& end, std::string_view missing, std::string_view what) {
  return capitalised(end.error == ERROR_READ_PAST_END
                         ? "there is no " + std::string(missing) +
                               " (the file is empty or begins with a " + end_of_text_byte() +
                               " byte)"
                         : unread_line(end.error, what)) +
         ", so " + runs_end(end) + ".";
}

std::string wraps(std::string_view what, std::uint64_t columns) {
  return std::string(what) + " is " + grouped(columns) + " columns wide, so it wraps on an " +
         std::to_string(SCREEN_WIDTH) + "-column screen.";
}

std::string display_files_of(double mode) {
  if (mode == RUN_MODE_ALL) {
    return "all " + number_word(DISPLAY_FILES.size()) + " display files";
  }
  for (const DisplayFile& file : DISPLAY_FILES) {
    if (file.run_mode == mode) {
      return "only \"" + std::string(file.name) + "\"";
    }
  }
  return "nothing";
}

// What the draw of the count does: the entries that fail and how often, or those never drawn.
std::string draw_consequence(const found::Draw& draw) {
  // The groups of one error, each ascending, merged without copying their entries: a count
  // with an entry number for nearly every tick has over a million of them.
  std::map<std::uint32_t, std::vector<const std::vector<float>*>> by_error;
  std::uint64_t failing_ticks = 0;
  for (const FailingEntries& failing : draw.failing) {
    by_error[failing.error].push_back(&failing.entries);
    failing_ticks += failing.ticks;
  }
  std::string consequence;
  for (const auto& [error, groups] : by_error) {
    const RangesOfEntries ranges = ranges_of(groups);
    consequence += (consequence.empty() ? "" : " and ") + entry_list(ranges, ranges.entries == 1) +
                   (ranges.entries == 1 ? " fails with " : " fail with ") + error_phrase(error);
  }
  if (!consequence.empty()) {
    return consequence + ", " + share_of_day(failing_ticks);
  }
  if (!draw.never_drawn.empty()) {
    const EntryRange& never = draw.never_drawn.front();
    return never.first == never.last ? "entry " + number_text(never.last) + " is never drawn"
                                     : "entries " + number_text(never.first) + " to " +
                                           number_text(never.last) + " are never drawn";
  }
  return {};
}

// How to give a file the DOS line ends the program reads.
std::string line_end_remedy(const Finding& finding) {
  return fix_remedy(finding, "gives the file CR LF line ends, keeping the original as " +
                                 finding.file + ".orig") +
         ".";
}

std::string fix_remedy(const Finding& finding, const std::string& does) {
  return finding.fix_refused.empty()
             ? "`quorlith-check --fix` " + does
             : "`quorlith-check --fix` leaves it as it is, since " + finding.fix_refused;
}

}  // namespace quorlith
