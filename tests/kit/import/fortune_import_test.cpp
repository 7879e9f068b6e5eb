#include "kit/import/fortune_import.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "kit/import/import_summary.h"
#include "runtime/text_files.h"

namespace quorlith::testing {
namespace {

using namespace std::string_literals;

std::vector<std::string> imported(const std::string& bytes, const ImportOptions& options = {}) {
  return import_fortunes({{"proverbs", bytes}}, options).lines;
}

// The fortune file of one source "proverbs" holding `entries`, as the import writes it.
std::vector<std::string> fortune_lines(const std::vector<std::vector<std::string>>& entries) {
  std::vector<std::string> lines = {std::to_string(entries.size())};
  for (std::size_t i = 0; i < entries.size(); ++i) {
    lines.push_back("*");
    lines.push_back(std::to_string(i + 1) + " proverbs");
    lines.insert(lines.end(), entries[i].begin(), entries[i].end());
  }
  lines.push_back("*");
  return lines;
}

TEST(ImportFortunes, SplitsAtPercentLinesAndDropsEmptyEntries) {
  const struct {
    const char* what;
    std::string source;
    std::vector<std::vector<std::string>> entries;
  } cases[] = {
      {"closing percent line", "Waste not.\n%\nWant not.\n%\n", {{"Waste not."}, {"Want not."}}},
      {"no closing line end", "Waste not.\n%\nWant not.", {{"Waste not."}, {"Want not."}}},
      {"empty entries and a leading percent", "%\nA\nB\n%\n%\n\n%\nC\n%\n%\n", {{"A", "B"}, {"C"}}},
      {"CR LF line ends", "A\r\n%\r\nB\r\n", {{"A"}, {"B"}}},
      {"percent lines that are not alone", "50% off\n%%\n %\n", {{"50% off", "%%", " %"}}},
      {"empty lines inside an entry stay", "A\n\nB\n%\n", {{"A", "", "B"}}},
      {"nothing at all", "", {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> expected = fortune_lines(c.entries);
    if (c.entries.empty()) {
      expected = {"0"};  // no separator closes an entry that is not there
    }
    EXPECT_EQ(imported(c.source), expected) << c.what;
  }
}

TEST(ImportFortunes, CountsWhatHadNoCp437FormInTheEntriesWritten) {
  const ImportResult result = import_fortunes(
      {{"a", "\xE2\x98\x83\xE2\x98\x83 it\xE2\x80\x99s \xFF\x07\n%\n"},
       {"b", "\xE2\x98\x83 " + std::string(80, 'x') + "\n%\n"}},  // left out: too wide
      {});
  EXPECT_EQ(result.without_cp437, (std::map<std::uint32_t, std::size_t>{{0x2603, 2}, {0x2019, 1}}));
  EXPECT_EQ(result.not_utf8, 1u);
  EXPECT_EQ(result.control_bytes, 1u);
  EXPECT_EQ(import_summary(result, "fortunes.dat", {}),
            (std::vector<std::string>{
                "read 2 entries, wrote 1 to fortunes.dat, left out 1: 1 wider than 79 columns.",
                "3 characters have no CP437 form: U+2019 \xE2\x80\x99 as ' (1), U+2603 "
                "\xE2\x98\x83 as ? (2).",
                "1 byte is not UTF-8 and became \"?\".", "1 control byte was left out."}));
}

TEST(ImportFortunes, LabelsEntriesAcrossSourcesWithTheirFileNames) {
  const ImportResult result = import_fortunes({{"one", "A\n%\nB\n"}, {"two\rx", "C\n"}}, {});
  EXPECT_EQ(result.lines, (std::vector<std::string>{"3", "*", "1 one", "A", "*", "2 one", "B", "*",
                                                    "3 two?x", "C", "*"}));
}

// The import takes its sources in pieces of any size: a line, a CR LF or a UTF-8 character
// split between two pieces is the same as whole.
TEST(FortuneImport, GivesTheSameLinesHoweverTheBytesArrive) {
  const std::string source =
      "%\ncaf\xC3\xA9\r\nline two\n%\n" + std::string(300, 'w') + "\n%\nlast\r\n%\nno end";
  const ImportOptions wide{400, 0};
  const std::vector<std::string> whole = import_fortunes({{"s", source}}, wide).lines;
  for (const std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{7}}) {
    std::vector<std::string> lines;
    struct Collect : FortuneLines {
      explicit Collect(std::vector<std::string>& to) : into(to) {}
      std::uint32_t put(std::string_view line) override {
        into.emplace_back(line);
        return 0;
      }
      std::vector<std::string>& into;
    } out(lines);
    FortuneImport import(wide, out);
    import.start_source("s", false);
    for (std::size_t at = 0; at < source.size(); at += piece) {
      ASSERT_TRUE(import.take(std::string_view(source).substr(at, piece)));
    }
    ASSERT_TRUE(import.end_source());
    ASSERT_TRUE(import.finish());
    lines.insert(lines.begin(), std::to_string(import.result().written));
    EXPECT_EQ(lines, whole) << "pieces of " << piece;
  }
  EXPECT_EQ(whole.size(), 15u);  // the count, 4 entries of 5 lines, the closing separator
}

// A line longer than the program could read, or a NUL byte, means the source is no text (a
// device such as /dev/zero, or a binary file): the import stops there, where it is found,
// rather than reading on for ever.
TEST(FortuneImport, StopsAtASourceThatIsNoText) {
  const struct {
    const char* what;
    std::string source;
    ImportStop stop;
    std::size_t line;
  } cases[] = {
      {"longest line with CR LF", "a\n" + std::string(MAX_LINE_LENGTH, 'x') + "\r\n",
       ImportStop::none, 0},
      {"one byte too long", "a\n%\n" + std::string(MAX_LINE_LENGTH + 1, 'x') + "\n",
       ImportStop::line_too_long, 3},
      {"endless line", "a\n" + std::string(3 * MAX_LINE_LENGTH, 'x'), ImportStop::line_too_long, 2},
      {"NUL byte", "a\nb\0c\n"s, ImportStop::not_text, 2},
  };
  for (const auto& c : cases) {
    struct Count : FortuneLines {
      std::uint32_t put(std::string_view) override { return 0; }
    } out;
    FortuneImport import({80, 0}, out);
    import.start_source("s", false);
    for (std::size_t at = 0; at < c.source.size(); at += 4096) {
      import.take(std::string_view(c.source).substr(at, 4096));
    }
    import.end_source();
    EXPECT_EQ(import.stopped(), c.stop) << c.what;
    if (c.stop != ImportStop::none) {
      EXPECT_EQ(import.stop_line(), c.line) << c.what;
    }
  }
}

// Offensive collections are stored rotated by 13 letters, flagged in their strfile index.
TEST(FortuneImport, DecodesRot13Sources) {
  const ImportResult result =
      import_fortunes({{"plain", "Uryyb.\n"}, {"rotated", "Uryyb, Jbeyq! 42\n%\n"}}, {});
  EXPECT_EQ(result.lines[3], "Uryyb.");
  const ImportResult decoded =
      import_fortunes({{"plain", "Uryyb.\n", false}, {"rot\x1b", "Uryyb, Jbeyq! 42\n", true}}, {});
  EXPECT_EQ(decoded.lines[6], "Hello, World! 42");
  EXPECT_EQ(decoded.decoded, std::vector<std::string>{"rot?"});
  EXPECT_EQ(import_summary(decoded, "fortunes.dat", {})[1], "decoded from rot13: rot?.");
}

}  // namespace
}  // namespace quorlith::testing
