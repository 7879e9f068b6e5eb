/*
 * Checks the import of fortune collections from source text to the finished file. The first tests
 * hand named source texts to import_fortunes and compare the lines it returns, its counters and
 * the report that import_summary makes from them. The later tests give ready lines to
 * write_fortune_file, together with an in-memory file system and a directory object tied to it
 * that records renames and removals. Where a test runs a table of cases, the label in each row
 * tells which one failed. Each test builds its own result or file system, so their order does not
 * matter.
 */
#include "kit/fortune_import.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/board.h"
#include "support/memory_file_system.h"

namespace quorlith::testing {
namespace {

// Imports one source under the fixed name "proverbs", the same name that fortune_lines puts in its
// labels; change one and the other must follow. The counters of the result are dropped here, so
// tests that need them call import_fortunes directly.
std::vector<std::string> imported(const std::string& bytes, const ImportOptions& options = {}) {
  return import_fortunes({{"proverbs", bytes}}, options).lines;
}

// The fortune file of one source "proverbs" holding `entries`, as the import writes it.
std::vector<std::string> fortune_lines(const std::vector<std::vector<std::string>>& entries) {
  // The count comes first, then a separator and a label numbered from 1 before each entry: {{"A"},
  // {"B"}} gives "2", "*", "1 proverbs", "A", "*", "2 proverbs", "B", "*".
  std::vector<std::string> lines = {std::to_string(entries.size())};
  for (std::size_t i = 0; i < entries.size(); ++i) {
    lines.push_back("*");
    lines.push_back(std::to_string(i + 1) + " proverbs");
    lines.insert(lines.end(), entries[i].begin(), entries[i].end());
  }
  // Closes the last entry. With no entries this would leave "0", "*", so the caller has to expect
  // a lone "0" in that case itself.
  lines.push_back("*");
  return lines;
}

// An entry is dropped when it has no lines or just empty ones. In the row with the leading
// percent, the text before the first "%", the gaps between neighbouring ones and the lone empty
// line yield nothing, which leaves A with B, and C. The end of the source closes an entry as a "%"
// line does.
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

// Tabs fill up to the next multiple of 8, counting columns from 0: b lands in column 8, and the
// two tabs after it lead to 16 and then 24, where c stands. In an underline overstrike the
// underscore gives way to the other character whichever of the two came first, and a blank wins
// over it too.
TEST(ImportFortunes, CleansLinesForACp437Screen) {
  const struct {
    const char* what;
    std::string source_line;
    // The expected text is in CP437 bytes, so the two UTF-8 bytes of an accented letter shrink to
    // one. Malformed input does not always cost one "?" per byte: the cut-off sequence E2 82 gives
    // a single one, the overlong C0 AF gives two.
    std::string line;
  } cases[] = {
      {"tabs to 8-column stops", "a\tb\t\tc", "a       b               c"},
      {"underline overstrike", "_\bw_\bo_\br_\bd", "word"},
      {"underlined blank", "_\bn_\bo_\b _\bw_\ba_\by", "no way"},
      {"overstrike after the character", "w\b_o\b_", "wo"},
      {"bold overstrike", "b\bbo\bol\bld\bd", "bold"},
      {"backspace at the start", "\bx", "x"},
      {"trailing blanks and tabs", "end  \t ", "end"},
      {"CP437 letters", "caf\xC3\xA9 \xC3\x85ngstr\xC3\xB6m", "caf\x82 \x8Fngstr\x94m"},
      {"CP437 box and Greek", "\xE2\x94\x80\xCE\xB1\xC2\xA0", "\xC4\xE0\xFF"},
      {"typographic quotes and dashes", "\xE2\x80\x9Cno\xE2\x80\x9D \xE2\x80\x94 it\xE2\x80\x99s",
       "\"no\" - it's"},
      {"ellipsis", "wait\xE2\x80\xA6", "wait..."},
      {"characters CP437 lacks", "snow \xE2\x98\x83 and \xF0\x9F\x98\x80", "snow ? and ?"},
      {"bytes that are not UTF-8", "bad \xFF \xC3 end \xE2\x82", "bad ? ? end ?"},
      {"overlong form", "\xC0\xAF", "??"},
      {"byte order mark", "\xEF\xBB\xBFStart", "Start"},
      {"other control bytes", "bell\x07 and\x1B[1m escape\x1A", "bell and[1m escape"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(imported(c.source_line + "\n"), fortune_lines({{c.line}})) << c.what;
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
  // The 3 characters are the sum of the map's counts, 2 and 1, listed by ascending code point as
  // the map orders them. A character that got a readable replacement, such as the quote, counts as
  // well as one that became "?".
  EXPECT_EQ(import_summary(result, "fortunes.dat", {}),
            (std::vector<std::string>{
                "read 2 entries, wrote 1 to fortunes.dat, left out 1: 1 wider than 79 columns.",
                "3 characters have no CP437 form: U+2019 \xE2\x80\x99 as ' (1), U+2603 "
                "\xE2\x98\x83 as ? (2).",
                "1 byte is not UTF-8 and became \"?\".", "1 control byte was left out."}));
}

// A line "*" alone is the program's separator: written as it stands it would end the entry
// early and turn the rest into an entry of its own. Any stand-in ("* ", " *") either shows
// differently or is what quorlith-check reports as a separator look-alike, so the entry is
// left out and the summary says how many were.
TEST(ImportFortunes, LeavesOutEntriesWithALineStarAlone) {
  // Trailing blanks are cut before the line is compared with the separator: "* \t" becomes "*" and
  // its entry is left out, while "  *" keeps its leading spaces and is written. The numbers in the
  // labels count written entries, so they run 1, 2 without a gap.
  const ImportResult result = import_fortunes(
      {{"poems", "First stanza\n*\nSecond stanza\n%\nKept\n%\nAlso gone\n* \t\n%\n  *\n%\n"}}, {});
  EXPECT_EQ(result.lines,
            (std::vector<std::string>{"2", "*", "1 poems", "Kept", "*", "2 poems", "  *", "*"}));
  EXPECT_EQ(result.read, 4u);
  EXPECT_EQ(result.holding_separator, 2u);
  EXPECT_EQ(import_summary(result, "fortunes.dat", {})[0],
            "read 4 entries, wrote 2 to fortunes.dat, left out 2: 2 with a line \"*\" alone.");
}

TEST(ImportFortunes, LeavesOutEntriesTooWideOrTooLong) {
  // The width is measured after tabs are expanded. The tabbed line is 8 columns of indent, 14 of
  // text and 58 of c, which makes 80, although it holds just 73 characters.
  const std::string source = std::string(79, 'a') + "\n%\n" + std::string(80, 'b') +
                             "\n%\nx\n\tindented to 80" + std::string(58, 'c') +
                             "\n%\none\ntwo\nthree\n%\n";
  const ImportResult by_default = import_fortunes({{"s", source}}, {});
  EXPECT_EQ(by_default.written, 2u);
  EXPECT_EQ(by_default.too_wide, 2u);
  // Index 3 is the first line of text, after the count, the separator and the label.
  EXPECT_EQ(by_default.lines[3], std::string(79, 'a'));

  // The options are the greatest width and the greatest number of lines, and both limits are
  // inclusive: the 80-column entries now pass, one of them with exactly 2 lines, and the entry of
  // 3 lines is the one left out.
  const ImportResult limited = import_fortunes({{"s", source}}, {80, 2});
  EXPECT_EQ(limited.written, 3u);
  EXPECT_EQ(limited.too_long, 1u);
  EXPECT_EQ(import_summary(limited, "out.dat", {80, 2})[0],
            "read 4 entries, wrote 3 to out.dat, left out 1: 1 longer than 2 lines.");
}

TEST(ImportFortunes, LabelsEntriesAcrossSourcesWithTheirFileNames) {
  // The end of a source closes its last entry, so C does not run on from B. Numbering continues
  // across sources, and the carriage return in the second name becomes "?" so that the label stays
  // one line.
  const ImportResult result = import_fortunes({{"one", "A\n%\nB\n"}, {"two\rx", "C\n"}}, {});
  EXPECT_EQ(result.lines, (std::vector<std::string>{"3", "*", "1 one", "A", "*", "2 one", "B", "*",
                                                    "3 two?x", "C", "*"}));
}

// The temporary file has to be in the target's directory because a rename cannot move a file from
// one file system to another.
TEST(TemporaryName, StandsInTheTargetsDirectory) {
  EXPECT_EQ(temporary_name("fortunes.dat", 42), ".fortunes.dat.42.tmp");
  EXPECT_EQ(temporary_name("/srv/bbs/fortunes.dat", 7), "/srv/bbs/.fortunes.dat.7.tmp");
}

// The whole file, count line included, since write_fortune_file writes the lines as they are
// given.
const std::vector<std::string> LINES = {"1", "*", "1 s", "Text", "*"};

TEST(WriteFortuneFile, WritesDosLinesUnderTheTemporaryNameThenRenames) {
  MemoryFileSystem fs;
  MemoryDirectoryCalls directory(fs);
  EXPECT_EQ(write_fortune_file(fs, directory, LINES, "fortunes.dat", ".tmp", false), "");
  EXPECT_EQ(fs.contents("fortunes.dat"), dos_lines(LINES));
  EXPECT_EQ(directory.renamed, (std::vector<std::string>{".tmp -> fortunes.dat"}));
  // After the rename the temporary name is gone, so a removal here would mean cleanup ran on the
  // successful path.
  EXPECT_TRUE(directory.removed.empty());
  EXPECT_EQ(fs.open_handles(), 0u);
}

// A collection of megabytes must not cost two system calls a line: the lines reach the file
// system in blocks, never more than a block at a time.
TEST(WriteFortuneFile, GathersTheLinesIntoBlocks) {
  MemoryFileSystem fs;
  MemoryDirectoryCalls directory(fs);
  const std::vector<std::string> lines(3000, std::string(48, 'p'));  // 150,000 bytes
  EXPECT_EQ(write_fortune_file(fs, directory, lines, "fortunes.dat", ".tmp", false), "");
  EXPECT_EQ(fs.contents("fortunes.dat"), dos_lines(lines));
  std::vector<std::size_t> writes;
  for (const CallRecord& call : fs.calls_on(".tmp")) {
    if (call.call == Call::write) {
      writes.push_back(call.size);
      EXPECT_LE(call.size, FORTUNE_WRITE_BLOCK);
    }
  }
  // Each line takes 50 bytes with its CR LF. Three writes can carry 150,000 bytes only if a block
  // holds at least 50,000, so a smaller FORTUNE_WRITE_BLOCK needs a new count here.
  EXPECT_EQ(writes.size(), 3u);
}

TEST(WriteFortuneFile, LeavesTheTargetAsItWasAfterAFailure) {
  const struct {
    const char* what;
    Fault fault;
    std::string message;
  } cases[] = {
      {"disk full part way", Fault(Call::write, 1, 0, false, 7, ".tmp"),
       "cannot write fortunes.dat: error 61 (disk full)"},
      {"write fault", Fault(Call::write, 1, 29, false, 0, ".tmp"),
       "cannot write fortunes.dat: error 72 (device I/O error)"},
      {"close fails", Fault(Call::close, 1, 29, false, 0, ".tmp"),
       "cannot write fortunes.dat: error 72 (device I/O error)"},
      {"cannot create", Fault(Call::create, 1, 5, false, 0, ".tmp"),
       "cannot create .tmp: error 75 (access denied)"},
  };
  for (const auto& c : cases) {
    // Each fault runs with and without an earlier target. Replacing is allowed in both, so an
    // existing file cannot be the reason for the failure.
    for (const bool earlier : {false, true}) {
      MemoryFileSystem fs;
      MemoryDirectoryCalls directory(fs);
      if (earlier) {
        fs.add_file("fortunes.dat", "earlier\r\n");
      }
      fs.fail(c.fault);
      EXPECT_EQ(write_fortune_file(fs, directory, LINES, "fortunes.dat", ".tmp", true), c.message)
          << c.what;
      EXPECT_TRUE(directory.renamed.empty()) << c.what;
      EXPECT_EQ(fs.exists("fortunes.dat"), earlier) << c.what;
      if (earlier) {
        EXPECT_EQ(fs.contents("fortunes.dat"), "earlier\r\n") << c.what;
      }
      // When the create fails there is no temporary file to remove. The choice hangs on the text
      // of the label, so rewording that row means changing this comparison too.
      const bool created = std::string(c.what) != "cannot create";
      EXPECT_EQ(directory.removed,
                created ? std::vector<std::string>{".tmp"} : std::vector<std::string>{})
          << c.what;
      EXPECT_EQ(fs.open_handles(), 0u) << c.what;
    }
  }
}

TEST(WriteFortuneFile, ReplacesAnExistingFileOnlyWhenAsked) {
  MemoryFileSystem fs;
  MemoryDirectoryCalls directory(fs);
  fs.add_file("fortunes.dat", "earlier\r\n");
  EXPECT_TRUE(target_taken(fs, "fortunes.dat"));
  EXPECT_FALSE(target_taken(fs, "other.dat"));
  EXPECT_EQ(write_fortune_file(fs, directory, LINES, "fortunes.dat", ".tmp", false),
            "fortunes.dat exists; give --force to replace it");
  EXPECT_EQ(fs.contents("fortunes.dat"), "earlier\r\n");
  // The refused write still cleans up its temporary file.
  EXPECT_EQ(directory.removed, (std::vector<std::string>{".tmp"}));
  EXPECT_EQ(write_fortune_file(fs, directory, LINES, "fortunes.dat", ".tmp", true), "");
  EXPECT_EQ(fs.contents("fortunes.dat"), dos_lines(LINES));
}

}  // namespace
}  // namespace quorlith::testing
