#include "kit/import/entry_filter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/import/fortune_import.h"
#include "kit/import/import_summary.h"

namespace quorlith::testing {
namespace {

// An entry left out for more than one reason counts under the first: a separator line, then
// the width, then the length.
TEST(EntryFilter, TellsTheFirstReasonThatHolds) {
  const std::string star = "*";
  const std::string wide(5, 'w');
  const struct {
    const char* what;
    std::vector<std::string> lines;
    EntryFate fate;
  } cases[] = {
      {"no lines", {}, EntryFate::no_text},
      {"only empty lines", {"", ""}, EntryFate::no_text},
      {"fits", {"one", "two"}, EntryFate::written},
      {"a separator in a wide, long entry", {wide, star, "x", "y"}, EntryFate::holding_separator},
      {"a look-alike", {"* "}, EntryFate::holding_separator},
      {"wide and long", {"x", "y", wide}, EntryFate::too_wide},
      {"just as wide as allowed", {"wwww"}, EntryFate::written},
      {"long", {"x", "y", "z"}, EntryFate::too_long},
  };
  for (const auto& c : cases) {
    EntryFilter filter({4, 2});
    for (const std::string& line : c.lines) {
      CleanedLine cleaned{line, {}, 0, 0};
      filter.take(cleaned);
    }
    EXPECT_EQ(filter.fate(), c.fate) << c.what;
    filter.clear();
    EXPECT_EQ(filter.fate(), EntryFate::no_text) << c.what;
    EXPECT_TRUE(filter.lines().empty()) << c.what;
  }
}

// A line "*" alone is the program's separator: written as it stands it would end the entry
// early and turn the rest into an entry of its own. Any stand-in ("* ", " *") either shows
// differently or is what quorlith-check reports as a separator look-alike, so the entry is
// left out and the summary says how many were.
TEST(ImportFortunes, LeavesOutEntriesWithALineStarAlone) {
  const ImportResult result = import_fortunes(
      {{"poems",
        "First stanza\n*\nSecond stanza\n%\nKept\n%\nAlso gone\n* \t\n%\n *\n%\n  *\n%\n"}},
      {});
  EXPECT_EQ(result.lines,
            (std::vector<std::string>{"2", "*", "1 poems", "Kept", "*", "2 poems", "  *", "*"}));
  EXPECT_EQ(result.read, 5u);
  EXPECT_EQ(result.holding_separator, 3u);
  EXPECT_EQ(import_summary(result, "fortunes.dat", {})[0],
            "read 5 entries, wrote 2 to fortunes.dat, left out 3: 3 with a line read as \"*\".");
}

TEST(ImportFortunes, LeavesOutEntriesTooWideOrTooLong) {
  const std::string source = std::string(79, 'a') + "\n%\n" + std::string(80, 'b') +
                             "\n%\nx\n\tindented to 80" + std::string(58, 'c') +
                             "\n%\none\ntwo\nthree\n%\n";
  const ImportResult by_default = import_fortunes({{"s", source}}, {});
  EXPECT_EQ(by_default.written, 2u);
  EXPECT_EQ(by_default.too_wide, 2u);
  EXPECT_EQ(by_default.lines[3], std::string(79, 'a'));

  const ImportResult limited = import_fortunes({{"s", source}}, {80, 2});
  EXPECT_EQ(limited.written, 3u);
  EXPECT_EQ(limited.too_long, 1u);
  EXPECT_EQ(import_summary(limited, "out.dat", {80, 2})[0],
            "read 4 entries, wrote 3 to out.dat, left out 1: 1 longer than 2 lines.");
}

// By default an entry must fit a 24-line screen beside the header, two frames and the clear.
TEST(FortuneImport, LeavesOutEntriesTallerThanAScreenByDefault) {
  std::string source;
  for (const int lines : {21, 22}) {
    for (int i = 0; i < lines; ++i) {
      source += "line\n";
    }
    source += "%\n";
  }
  const ImportResult by_default = import_fortunes({{"s", source}}, {});
  EXPECT_EQ(by_default.written, 1u);
  EXPECT_EQ(by_default.too_long, 1u);
  EXPECT_EQ(import_fortunes({{"s", source}}, {80, 0}).written, 2u);
}

}  // namespace
}  // namespace quorlith::testing
