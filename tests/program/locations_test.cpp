#include "program/locations.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>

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

// The table as the manual must hold it, one entry a place, under a heading per stage.
std::string rendered_table() {
  std::string text;
  std::uint32_t stage = 0;
  for (const Place& place : all_places()) {
    if (place.number / 100 != stage) {
      stage = place.number / 100;
      text += ".SS \"" + stage_heading(stage) + " (" + std::to_string(stage) + "xx)\"\n";
    }
    text += ".TP\n.B " + std::to_string(place.number) + "\n.IR " + std::string(place.file) +
            " :\n" + std::string(place.step->what) + ".\nUsually " +
            std::string(place.step->usual_cause) + ".\n";
  }
  return text;
}

TEST(Locations, AreFixedNumbersAboveZeroThatNoTwoPlacesShare) {
  std::set<std::uint32_t> seen;
  for (const Place& place : all_places()) {
    EXPECT_GT(place.number, 100u);
    EXPECT_TRUE(seen.insert(place.number).second) << place.number << " is used twice";
    // The lookup finds each place with its own file and step, not a neighbour's.
    const Place* found = find_place(place.number);
    ASSERT_NE(found, nullptr) << place.number;
    EXPECT_EQ(found->number, place.number);
    EXPECT_EQ(found->file, place.file) << place.number;
    EXPECT_EQ(found->step, place.step) << place.number;
    EXPECT_EQ(place.number % 100, static_cast<std::uint32_t>(place.step->step));
    EXPECT_FALSE(place.file.empty()) << place.number;
  }
  // The driver's four places, and every generator's own steps.
  EXPECT_EQ(seen.size(), 4u + 19 * 4 + 4 + 1 + 2);
  EXPECT_EQ(find_place(99), nullptr);
  EXPECT_EQ(find_place(209), nullptr);  // only the banner reads a template
  EXPECT_EQ(find_place(0), nullptr);
}

TEST(Locations, NameTheDisplayFileOfTheirStage) {
  EXPECT_EQ(find_place(at(Stage::ansi, Step::open_display).number)->file, "cookie.ans");
  EXPECT_EQ(find_place(at(Stage::plain, Step::write_entry_line).number)->file, "cookie.asc");
  EXPECT_EQ(find_place(at(Stage::banner, Step::read_template_line).number)->file, "info.bbs");
  EXPECT_EQ(find_place(at(Stage::pipe, Step::scan_for_entry).number)->file, "fortunes.dat");
  EXPECT_EQ(find_place(at(Stage::configuration, Step::read_run_mode).number)->file, "vpq.txt");
  EXPECT_EQ(at(Stage::pipe, Step::write_closing_code).number, 521u);
}

// A report quoted from last year's build must still be looked up in this year's manual, so
// the manual's table is the code's table, entry for entry.
TEST(Locations, TheManualPageListsEveryPlaceAsTheCodeDoes) {
  const std::string page = manual_page();
  const std::string table = section(page, "LOCATIONS");
  ASSERT_FALSE(table.empty()) << "quorlith(1) has no LOCATIONS section";
  const std::string expected = rendered_table();
  const auto start = table.find(".SS ");
  ASSERT_NE(start, std::string::npos);
  EXPECT_EQ(table.substr(start), expected) << "the LOCATIONS table should read:\n" << expected;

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
