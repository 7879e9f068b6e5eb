// The manual's table of locations is written by hand; it must say of every place what the
// kit's step prose says, so that the page and --explain never disagree.
#include "kit/check/step_prose.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "program/locations.h"

namespace quorlith {
namespace {

std::string manual_page() {
  std::ifstream in(std::string(QUORLITH_SOURCE_DIR) + "/docs/man/quorlith.1", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The text from `.SH NAME` up to the next section heading.
std::string section(const std::string& page, const std::string& name) {
  const auto start = page.find("\n.SH " + name + "\n");
  if (start == std::string::npos) {
    return {};
  }
  const auto body = start + name.size() + 6;
  const auto end = page.find("\n.SH ", body);
  return page.substr(body, end == std::string::npos ? std::string::npos : end + 1 - body);
}

// The manual's heading of a stage: a generator's names the display file it writes.
std::string stage_heading(std::uint32_t stage) {
  const DisplayFile* display = display_of(static_cast<Stage>(stage));
  return display != nullptr ? "Writing " + std::string(display->name) : "Reading the run mode";
}

// "7, 51 and 53".
std::string listed(const ErrorSet& errors) {
  const std::vector<std::uint32_t> numbers = errors.numbers();
  std::string text;
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    text += (i == 0 ? "" : i + 1 == numbers.size() ? " and " : ", ") + std::to_string(numbers[i]);
  }
  return text;
}

// "Usually A (53); B (75)." from a step's usual causes.
std::string usual_words(const StepInfo& step) {
  std::string text;
  for (const Cause& cause : prose_of(step).usual) {
    if (cause.error != 0) {
      text += (text.empty() ? "Usually " : "; ") + std::string(cause.words) + " (" +
              std::to_string(cause.error) + ")";
    }
  }
  return text.empty() ? "No run ends here.\n" : text + ".\nErrors: " + listed(step.errors) + ".\n";
}

// The table as the manual must hold it, one entry a place, under a heading per stage.
std::string rendered_table() {
  std::string text;
  std::uint32_t stage = 0;
  for (const Place& place : all_places()) {
    const Location where{place.number};
    if (where.stage() != stage) {
      stage = where.stage();
      text += ".SS \"" + stage_heading(stage) + " (" + std::to_string(stage) + "xx)\"\n";
    }
    text += ".TP\n.B " + std::to_string(place.number) + "\n.IR " + std::string(place.file) +
            " :\n" + std::string(prose_of(*place.step).what) + ".\n" + usual_words(*place.step);
  }
  return text;
}

// A report quoted from last year's build must still be looked up in this year's manual, so
// the manual's table is the code's table, entry for entry.
TEST(StepProse, TheManualPageListsEveryPlaceAsTheCodeDoes) {
  const std::string page = manual_page();
  const std::string table = section(page, "LOCATIONS");
  ASSERT_FALSE(table.empty()) << "quorlith(1) has no LOCATIONS section";
  const std::string expected = rendered_table();
  const auto start = table.find(".SS ");
  ASSERT_NE(start, std::string::npos);
  EXPECT_EQ(table.substr(start), expected) << "the LOCATIONS table should read:\n" << expected;
  const std::string file_system =
      "the failures of the file system (" + listed(FILE_SYSTEM_ERRORS) + ")";
  EXPECT_NE(table.substr(0, start).find(file_system), std::string::npos)
      << "the LOCATIONS lead should name " << file_system;

  // Every location the page quotes elsewhere, in an example, is a place of the program.
  const std::string lead = "pgm-ctr: ";
  std::size_t quoted = 0;
  for (auto at = page.find(lead); at != std::string::npos; at = page.find(lead, at + 1)) {
    const std::string number = page.substr(at + lead.size(), 3);
    if (number.find_first_not_of("0123456789") != std::string::npos) {
      continue;  // the report's form, "pgm-ctr: location"
    }
    EXPECT_NE(find_place(static_cast<std::uint32_t>(std::stoul(number))), nullptr) << number;
    ++quoted;
  }
  EXPECT_GT(quoted, 0u);
}

}  // namespace
}  // namespace quorlith
