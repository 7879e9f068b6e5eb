/*
 * Turns the counters of an import into sentences for the console. The line of totals is always
 * there; each other line is added only when its counter or list is not empty, so an import that
 * met nothing unusual gives a single line. The helpers build one part each and keep no state
 * between calls. The options must be those the import ran with, since the limits quoted in the
 * reasons are taken from them.
 */
#include "kit/import/import_summary.h"

#include <cstdint>
#include <cstdio>

#include "kit/common/cp437.h"
#include "kit/common/cp437_cleaning.h"
#include "kit/common/report_text.h"

namespace quorlith {
namespace {

// Characters without a CP437 form named one by one; the rest are counted.
constexpr std::size_t MOST_NAMED = 12;

// Gives ": " and the reasons joined by commas, or "" when every counter is 0, so the caller can
// put it straight after the number left out. Two entries too wide at width 79 and one too long at
// 21 lines give ": 2 wider than 79 columns, 1 longer than 21 lines".
std::string left_out_reasons(const ImportResult& result, const ImportOptions& options) {
  std::vector<std::string> reasons;
  if (result.holding_separator > 0) {
    reasons.push_back(grouped(result.holding_separator) + " with a line read as \"*\"");
  }
  if (result.too_wide > 0) {
    reasons.push_back(grouped(result.too_wide) + " wider than " + grouped(options.width) +
                      " columns");
  }
  if (result.too_long > 0) {
    reasons.push_back(grouped(result.too_long) + " longer than " + grouped(options.most_lines) +
                      (options.most_lines == 1 ? " line" : " lines"));
  }
  std::string text;
  for (const std::string& reason : reasons) {
    text += (text.empty() ? ": " : ", ") + reason;
  }
  return text;
}

// False for the characters that a terminal acts on or shows as nothing: the C1 controls,
// which some terminals obey, and the invisible format characters (zero-width spaces and
// joiners, direction marks and overrides, line and paragraph separators, tags). The summary
// names those by number alone.
bool prints_as_itself(std::uint32_t code_point) {
  const auto within = [code_point](std::uint32_t low, std::uint32_t high) {
    return code_point >= low && code_point <= high;
  };
  // The surrogates 0xD800 to 0xDFFF are listed as well: they are no characters and have no valid
  // UTF-8 form to print.
  return !(within(0x80, 0x9F) || code_point == 0xAD || within(0x200B, 0x200F) ||
           within(0x2028, 0x202E) || within(0x2060, 0x206F) || within(0xFFF9, 0xFFFB) ||
           within(0xE0000, 0xE007F) || within(0xD800, 0xDFFF));
}

std::string code_point_text(std::uint32_t code_point) {
  // At least four hex digits, and more when needed: 0x2603 gives "U+2603", 0x1F600 gives
  // "U+1F600". Even eight digits with "U+" and the NUL take 11 of the 16 bytes.
  char text[16] = {};
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(code_point));
  return text;
}

std::string without_cp437_line(const ImportResult& result) {
  std::size_t total = 0;
  std::string named;
  std::size_t listed = 0;
  // The map is ordered by code point, so the ones named are the lowest, not the most frequent.
  for (const auto& [code_point, times] : result.without_cp437) {
    total += times;
    // `listed` goes up past the limit too, so after the loop it is the number of distinct code
    // points: with 15, twelve are named and " and 3 more" follows. `total` counts occurrences
    // instead.
    if (listed++ < MOST_NAMED) {
      named += (named.empty() ? "" : ", ") + code_point_text(code_point);
      if (prints_as_itself(code_point)) {
        named += " " + utf8_of(code_point);
      }
      named += " as " + cp437_form(code_point) + " (" + grouped(times) + ")";
    }
  }
  if (listed > MOST_NAMED) {
    named += " and " + grouped(listed - MOST_NAMED) + " more";
  }
  return grouped(total) + (total == 1 ? " character has" : " characters have") +
         " no CP437 form: " + named + ".";
}

}  // namespace

std::string shown_name(std::string_view name) {
  std::string shown;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto byte = static_cast<unsigned char>(name[i]);
    // UTF-8 writes a C1 control as 0xC2 and a byte from 0x80 to 0x9F. The pair becomes one "?" and
    // its second byte is skipped; 0xC2 0xA9, a printable character, passes unchanged.
    if (byte == 0xC2 && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) >= 0x80 &&
        static_cast<unsigned char>(name[i + 1]) <= 0x9F) {
      shown.push_back('?');
      ++i;
    } else {
      shown.push_back(byte < 0x20 || byte == 0x7F ? '?' : name[i]);
    }
  }
  return shown;
}

std::vector<std::string> import_summary(const ImportResult& result, std::string_view target,
                                        const ImportOptions& options) {
  // The subtraction is unsigned and relies on `read` counting every written entry too, as the
  // import does.
  const std::size_t left_out = result.read - result.written;
  std::vector<std::string> summary;
  summary.push_back("read " + grouped(result.read) + (result.read == 1 ? " entry" : " entries") +
                    ", wrote " +
                    (result.written == 0 ? std::string("none")
                                         : grouped(result.written) + " to " + shown_name(target)) +
                    ", left out " + (left_out == 0 ? "none" : grouped(left_out)) +
                    left_out_reasons(result, options) + ".");
  if (!result.decoded.empty()) {
    std::string names;
    // Label names have already lost their C0 controls and DEL; shown_name also replaces the C1
    // controls, which a label keeps.
    for (const std::string& name : result.decoded) {
      names += (names.empty() ? "" : ", ") + shown_name(name);
    }
    summary.push_back("decoded from rot13: " + names + ".");
  }
  if (!result.without_cp437.empty()) {
    summary.push_back(without_cp437_line(result));
  }
  if (result.not_utf8 > 0) {
    summary.push_back(grouped(result.not_utf8) +
                      (result.not_utf8 == 1 ? " byte is" : " bytes are") +
                      " not UTF-8 and became \"?\".");
  }
  if (result.control_bytes > 0) {
    summary.push_back(grouped(result.control_bytes) +
                      (result.control_bytes == 1 ? " control byte was" : " control bytes were") +
                      " left out.");
  }
  return summary;
}

}  // namespace quorlith
