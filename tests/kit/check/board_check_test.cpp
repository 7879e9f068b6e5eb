// quorlith-check on small boards in memory, each broken in one way: the findings as records.
// The sentences they print are tested once, in finding_sentence_test.cpp.
#include "kit/check/board_check.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "kit/check/check_draw.h"
#include "kit/check/finding_sentence.h"
#include "support/board.h"
#include "support/memory_file_system.h"

namespace quorlith::testing {
namespace {

// Run mode 1, so every file of the board is read.
std::map<std::string, std::string> healthy_board() {
  // The count of 3 matches the three entries, the template ends in a separator and no line is
  // wide, so a finding in a case below comes from what that case changes. No display file stands
  // here, and the first case of the table shows that their absence alone is no finding.
  return {
      {"vpq.txt", dos_lines({"1", "Header", "-=-"})},
      {"fortunes.dat", fortune_file("3", {{"Look before you leap."},
                                          {"A stitch in time", "saves nine."},
                                          {"Haste makes waste."}})},
      {"info.bbs", dos_lines({"Welcome to the board", "*"})},
  };
}

// The string constructor takes the length first, the reverse of the parameters here. Passed on in
// the same order, repeated('=', 80) would give 61 copies of 'P', since each number also passes for
// a character.
std::string repeated(char c, std::size_t times) {
  return std::string(times, c);
}

// The count is text and is not tied to the number of entries, so a test can make the two disagree:
// "40" with 38 gives a file that promises two entries more than it holds.
std::string numbered_entries(const std::string& count, int entries) {
  std::vector<std::vector<std::string>> texts;
  // Counting from 1 gives each text the number by which the program draws its entry.
  for (int i = 1; i <= entries; ++i) {
    texts.push_back({"Fortune " + std::to_string(i)});
  }
  return fortune_file(count, texts);
}

// One row of a table of expected findings. CheckDirectory.FindsWhatBreaksEachBoard compares all
// four members; the tests of hostile boards and of accounts leave the line out.
struct Expected {
  std::string file;
  // Lines count from 1. A 0 marks a finding about the file as a whole, such as one that cannot be
  // opened or a template that never ends.
  std::uint32_t line;
  Kind kind;
  Severity severity;
};

// A single finding of this severity makes check_status return 1; a board with nothing but warnings
// still gives 0.
constexpr Severity FAILS = Severity::fails;
constexpr Severity WARNS = Severity::warns;

// What board_of does to the healthy board: it lays the files over it, then takes the removed names
// away, then adds the directories. A name both replaced and removed is therefore gone.
struct BrokenBoard {
  const char* what;
  std::map<std::string, std::string> files;  // replace the healthy board's
  std::vector<std::string> removed;
  // In the order in which check_directory must return them, since the test compares the two lists
  // index by index.
  std::vector<Expected> findings;
  // The default lets a case without directories leave this member off. A directory that takes the
  // name of a healthy file needs that name in the removed list too, as the vpq.txt case has it;
  // cookie.asc does not, because the healthy board has no such file.
  std::vector<std::string> directories = {};
};

const std::vector<BrokenBoard> BROKEN_BOARDS = {
    {"a healthy board", {}, {}, {}},
    // ---- vpq.txt
    {"no configuration file", {}, {"vpq.txt"}, {{"vpq.txt", 0, Kind::cannot_open, FAILS}}},
    {"configuration file that is a directory",
     {},
     {"vpq.txt"},
     {{"vpq.txt", 0, Kind::cannot_open, FAILS}},
     {"vpq.txt"}},
    {"empty configuration file",
     {{"vpq.txt", ""}},
     {},
     {{"vpq.txt", 1, Kind::no_run_mode_line, FAILS}}},
    {"run mode in the radix form",
     {{"vpq.txt", dos_lines({"&H5", "Header", "-=-"})}},
     {},
     {{"vpq.txt", 1, Kind::run_mode_written_oddly, WARNS}}},
    {"run mode with a blank after it is plain", {{"vpq.txt", dos_lines({"3 ", "H", "-"})}}, {}, {}},
    {"run mode out of range",
     {{"vpq.txt", dos_lines({"7", "Header", "-=-"})}},
     {},
     {{"vpq.txt", 1, Kind::run_mode_out_of_range, FAILS}}},
    {"empty run mode line",
     {{"vpq.txt", dos_lines({"", "Header", "-=-"})}},
     {},
     {{"vpq.txt", 1, Kind::run_mode_out_of_range, FAILS}}},
    {"run mode 6 needs no fortune file",
     {{"vpq.txt", dos_lines({"6", "Header", "-=-"})}},
     {"fortunes.dat"},
     {{"vpq.txt", 1, Kind::run_mode_writes_nothing, WARNS}}},
    {"run mode not whole",
     {{"vpq.txt", dos_lines({"2.5", "Header", "-=-"})}},
     {},
     {{"vpq.txt", 1, Kind::run_mode_not_whole, WARNS}}},
    {"run mode too large",
     {{"vpq.txt", dos_lines({"1e39", "Header", "-=-"})}},
     {},
     {{"vpq.txt", 1, Kind::run_mode_too_large, FAILS}}},
    {"configuration file of two lines",
     {{"vpq.txt", dos_lines({"1", "Header"})}},
     {},
     {{"vpq.txt", 3, Kind::configuration_line_short, FAILS}}},
    {"configuration file with LF-only line ends",
     {{"vpq.txt", "1\nHeader\n-=-\n"}},
     {},
     {{"vpq.txt", 1, Kind::line_feeds, WARNS},
      {"vpq.txt", 2, Kind::configuration_line_short, FAILS}}},
    {"header and frame lines wider than 79 columns",
     {{"vpq.txt", dos_lines({"1", repeated('=', 80), repeated('-', 81)})}},
     {},
     {{"vpq.txt", 2, Kind::header_too_wide, WARNS}, {"vpq.txt", 3, Kind::frame_too_wide, WARNS}}},
    {"configuration file saved with a byte order mark",
     {{"vpq.txt", "\xEF\xBB\xBF" + dos_lines({"3", "Header", "-=-"})}},
     {},
     {{"vpq.txt", 1, Kind::byte_order_mark, WARNS},
      {"vpq.txt", 1, Kind::run_mode_out_of_range, FAILS}}},
    // Thirty-four box-drawing characters are 102 bytes but 34 columns once in CP437.
    {"UTF-8 frame line counted in characters",
     {{"vpq.txt", dos_lines({"1", "Header",
                             [] {
                               std::string frame;
                               // Counted in bytes, the 102 would pass the limit of 79 and add a
                               // frame_too_wide finding; the case expects utf8_text alone, so the
                               // width has to be taken after the conversion.
                               for (int i = 0; i < 34; ++i) {
                                 frame += "\xE2\x95\x90";
                               }
                               return frame;
                             }()})}},
     {},
     {{"vpq.txt", 3, Kind::utf8_text, WARNS}}},
    {"UTF-8 in the template and a fortune",
     {{"info.bbs", dos_lines({"Caf\xC3\xA9 board", "*"})},
      {"fortunes.dat", fortune_file("1", {{"Plain", "Caf\xC3\xA9", "na\xC3\xAFve"}})}},
     {},
     {{"fortunes.dat", 5, Kind::utf8_text, WARNS}, {"info.bbs", 1, Kind::utf8_text, WARNS}}},
    // The import's labels name its collections as their file names are written.
    {"UTF-8 in a skipped line, never shown, is no finding",
     {{"fortunes.dat", dos_lines({"1", "*", "1 caf\xC3\xA9s", "Plain", "*"})}},
     {},
     {}},
    {"CP437 text that is not UTF-8 is no finding",
     {{"fortunes.dat", fortune_file("1", {{"\xC9\xCD\xCD\xBB caf\x82"}})}},
     {},
     {}},
    {"Unix collection copied as the fortune file",
     {{"fortunes.dat", "A proverb.\n%\nAnother proverb.\n%\nA third.\n"}},
     {},
     {{"fortunes.dat", 1, Kind::unix_fortune_file, WARNS},
      {"fortunes.dat", 1, Kind::count_not_a_number, FAILS}}},
    // A large collection is one line too long for the program: it is named all the same.
    {"Unix collection over one line's length copied as the fortune file",
     {{"fortunes.dat",
       [] {
         std::string collection;
         // Each pass adds 30 bytes, so the loop stops after 1,334 passes at 40,020 bytes. No
         // carriage return is among them, so the whole collection counts as one line, well over
         // the 32,750 bytes that a line may have.
         while (collection.size() <= 40000) {
           collection += "Many hands make light work.\n%\n";
         }
         return collection;
       }()}},
     {},
     {{"fortunes.dat", 1, Kind::unix_collection_too_long, FAILS}}},
    // The index of a collection: version 2, 3 entries, longest 40, shortest 9, no flags, "%",
    // then the offsets of the entries and of the collection's end.
    {"strfile index copied as the fortune file",
     {{"fortunes.dat", std::string("\0\0\0\x02\0\0\0\x03\0\0\0\x28\0\0\0\x09\0\0\0\0%\0\0\0"
                                   "\0\0\0\0\0\0\0\x0c\0\0\0\x37\0\0\0\x4a",
                                   40)}},
     {},
     {{"fortunes.dat", 0, Kind::strfile_index, WARNS},
      {"fortunes.dat", 1, Kind::count_not_a_number, FAILS}}},
    {"entries taller than the screen",
     {{"fortunes.dat", fortune_file("3", {std::vector<std::string>(21, "fits"),
                                          std::vector<std::string>(22, "x"),
                                          {"short"}})}},
     {},
     {{"fortunes.dat", 27, Kind::entry_too_tall, WARNS}}},
    // ---- fortunes.dat
    {"no fortune file", {}, {"fortunes.dat"}, {{"fortunes.dat", 0, Kind::cannot_open, FAILS}}},
    {"empty fortune file",
     {{"fortunes.dat", ""}},
     {},
     {{"fortunes.dat", 1, Kind::no_count_line, FAILS}}},
    {"empty count line",
     {{"fortunes.dat", fortune_file("", {{"Look before you leap."}})}},
     {},
     {{"fortunes.dat", 1, Kind::count_empty, WARNS}}},
    {"count line not a number",
     {{"fortunes.dat", fortune_file("many", {{"Look before you leap."}})}},
     {},
     {{"fortunes.dat", 1, Kind::count_not_a_number, WARNS}}},
    {"count of zero",
     {{"fortunes.dat", fortune_file("0", {{"Look before you leap."}})}},
     {},
     {{"fortunes.dat", 1, Kind::count_reads_as_zero, WARNS}}},
    {"negative count",
     {{"fortunes.dat", fortune_file("-2", {{"Look before you leap."}})}},
     {},
     {{"fortunes.dat", 1, Kind::count_negative, FAILS}}},
    {"count not whole",
     {{"fortunes.dat", fortune_file("3.5", {{"a"}, {"b"}, {"c"}})}},
     {},
     {{"fortunes.dat", 1, Kind::count_not_whole, FAILS}}},
    {"count too large",
     {{"fortunes.dat", fortune_file("1e39", {{"a"}})}},
     {},
     {{"fortunes.dat", 1, Kind::count_too_large, FAILS}}},
    {"count above the entries",
     {{"fortunes.dat", numbered_entries("40", 38)}},
     {},
     {{"fortunes.dat", 1, Kind::count_differs_from_entries, FAILS}}},
    {"count below the entries",
     {{"fortunes.dat", fortune_file("2", {{"a"}, {"b"}, {"c"}})}},
     {},
     {{"fortunes.dat", 1, Kind::count_differs_from_entries, WARNS}}},
    {"entry not closed by a separator",
     {{"fortunes.dat", dos_lines({"3", "*", "#1", "a", "*", "#2", "b", "*", "#3", "c"})}},
     {},
     {{"fortunes.dat", 1, Kind::count_differs_from_entries, FAILS},
      {"fortunes.dat", 8, Kind::entry_not_closed, WARNS}}},
    {"skipped line that is a separator",
     {{"fortunes.dat", dos_lines({"4", "*", "*", "a", "*", "#3", "b", "*", "#4", "c", "*"})}},
     {},
     {{"fortunes.dat", 3, Kind::skipped_line_is_separator, WARNS},
      {"fortunes.dat", 3, Kind::entry_without_text, WARNS}}},
    {"line longer than 32,750 bytes",
     {{"fortunes.dat", fortune_file("3", {{"a"}, {repeated('x', 32751)}, {"c"}})}},
     {},
     {{"fortunes.dat", 1, Kind::count_differs_from_entries, FAILS},
      {"fortunes.dat", 7, Kind::reading_stops, WARNS}}},
    {"0x1A byte before the last entry",
     {{"fortunes.dat", fortune_file("3", {{"a"},
                                          {"b"},
                                          {"\x1A"
                                           "c"}})}},
     {},
     {{"fortunes.dat", 1, Kind::count_differs_from_entries, FAILS},
      {"fortunes.dat", 8, Kind::entry_not_closed, WARNS},
      {"fortunes.dat", 10, Kind::hidden_by_end_of_text, WARNS}}},
    {"closing 0x1A byte hides nothing",
     {{"fortunes.dat", fortune_file("1", {{"a"}}) + "\x1A\r\n"}},
     {},
     {}},
    {"fortune file with LF-only line ends",
     {{"fortunes.dat", "3\n*\n#1\na\n*\n"}},
     {},
     {{"fortunes.dat", 1, Kind::line_feeds, WARNS},
      {"fortunes.dat", 1, Kind::count_differs_from_entries, FAILS}}},
    {"fortune file with Unix separators",
     {{"fortunes.dat", dos_lines({"2", "%", "a", "%", "b", "%"})}},
     {},
     {{"fortunes.dat", 1, Kind::count_differs_from_entries, FAILS},
      {"fortunes.dat", 2, Kind::unix_separators, WARNS}}},
    {"separator look-alikes; an asterisk indented twice is decoration",
     {{"fortunes.dat", fortune_file("3", {{"a", "* "}, {" *", "  *"}, {"c"}})}},
     {},
     {{"fortunes.dat", 5, Kind::separator_look_alike, WARNS},
      {"fortunes.dat", 8, Kind::separator_look_alike, WARNS}}},
    {"entry with no text lines",
     {{"fortunes.dat", fortune_file("3", {{"a"}, {}, {"c"}})}},
     {},
     {{"fortunes.dat", 5, Kind::entry_without_text, WARNS}}},
    {"fortune line wider than 79 columns; 79 fits",
     {{"fortunes.dat", fortune_file("3", {{repeated('x', 80)}, {repeated('y', 79)}, {"c"}})}},
     {},
     {{"fortunes.dat", 4, Kind::entry_line_too_wide, WARNS}}},
    {"colour codes that take no column",
     {{"fortunes.dat",
       fortune_file("3", {{"\x1b[1;31m" + repeated('x', 79) + "|07"}, {"b"}, {"c"}})}},
     {},
     {}},
    // ---- info.bbs and the display files
    {"no banner template", {}, {"info.bbs"}, {{"info.bbs", 0, Kind::cannot_open, FAILS}}},
    {"no banner template where run mode 3 reads none",
     {{"vpq.txt", dos_lines({"3", "Header", "-=-"})}},
     {"info.bbs"},
     {}},
    {"banner template without a separator",
     {{"info.bbs", dos_lines({"Welcome"})}},
     {},
     {{"info.bbs", 0, Kind::template_not_ended, FAILS}}},
    {"banner template without a separator where run mode 2 reads none",
     {{"vpq.txt", dos_lines({"2", "Header", "-=-"})}, {"info.bbs", dos_lines({"Welcome"})}},
     {},
     {{"info.bbs", 0, Kind::template_not_ended, WARNS}}},
    {"banner template line longer than 32,750 bytes",
     {{"info.bbs", dos_lines({"Welcome", repeated('w', 32751), "*"})}},
     {},
     {{"info.bbs", 2, Kind::template_reading_stops, FAILS}}},
    {"separator look-alike and wide line in the banner template",
     {{"info.bbs", dos_lines({" *", repeated('w', 85), "*", repeated('w', 85)})}},
     {},
     {{"info.bbs", 1, Kind::separator_look_alike, WARNS},
      {"info.bbs", 2, Kind::template_line_too_wide, WARNS}}},
    {"display file that is a directory",
     {},
     {},
     {{"cookie.asc", 0, Kind::display_not_a_file, FAILS}},
     {"cookie.asc"}},
    {"display file that is a directory where run mode 2 writes none",
     {{"vpq.txt", dos_lines({"2", "Header", "-=-"})}},
     {},
     {},
     {"cookie.asc"}},
};

// Builds the file system in three steps whose order matters: replacements go over the healthy
// files, removals follow, and directories come last, when a file of the same name has already been
// erased. The member what is not read here, so tests that need just one board pass an empty string
// for it.
MemoryFileSystem board_of(const BrokenBoard& board) {
  MemoryFileSystem fs;
  // A fresh copy for each call, so that what one case replaces or removes does not reach the next.
  std::map<std::string, std::string> files = healthy_board();
  for (const auto& [name, bytes] : board.files) {
    // Assignment through the brackets replaces the healthy bytes; insert would keep them, and the
    // case would quietly check a healthy file.
    files[name] = bytes;
  }
  for (const std::string& name : board.removed) {
    // Erasing a name that is not there does nothing, so a case may list one without harm.
    files.erase(name);
  }
  for (const auto& [name, bytes] : files) {
    fs.add_file(name, bytes);
  }
  for (const std::string& name : board.directories) {
    fs.add_directory(name);
  }
  return fs;
}

// Runs the whole table through check_directory and holds each result against its row: the number
// of findings, then file, line, kind and severity, then the exit status and the handles left open.
TEST(CheckDirectory, FindsWhatBreaksEachBoard) {
  for (const BrokenBoard& board : BROKEN_BOARDS) {
    // The trace lasts to the end of this pass of the loop, so a failed comparison names the board
    // it came from.
    SCOPED_TRACE(board.what);
    MemoryFileSystem fs = board_of(board);
    const std::vector<Finding> findings = check_directory(fs);
    // The findings as sentences, shown only when a comparison fails: a wrong count alone would not
    // tell which finding is missing or too many.
    std::string printed;
    for (const Finding& finding : findings) {
      printed += finding_text(finding) + "\n";
    }
    // This has to be an ASSERT: the loop below uses the index of a finding to reach into the
    // expected list, and a surplus finding would read past its end. A failure here also leaves the
    // rest of the table unchecked.
    ASSERT_EQ(findings.size(), board.findings.size()) << printed;
    bool fails = false;
    for (std::size_t i = 0; i < findings.size(); ++i) {
      const Expected& expected = board.findings[i];
      EXPECT_EQ(findings[i].file, expected.file) << printed;
      EXPECT_EQ(findings[i].line, expected.line) << printed;
      EXPECT_EQ(findings[i].kind, expected.kind) << printed;
      EXPECT_EQ(findings[i].severity, expected.severity) << printed;
      // Worked out from the expected severities and not from the findings, so that check_status is
      // tested against the table and not against its own input.
      fails = fails || expected.severity == FAILS;
    }
    EXPECT_EQ(check_status(findings), fails ? 1 : 0);
    // Checked for each board, so files whose reading stops early, at a line too long or a 0x1A
    // byte, must be closed as well.
    EXPECT_EQ(fs.open_handles(), 0u);
  }
}

// The reference points into the vector passed in. Callers that pass the result of check_directory
// directly must copy the finding, as they do below, because that vector is gone at the end of the
// statement.
const Finding& only_finding(const std::vector<Finding>& findings) {
  // An ASSERT does not compile in a function that returns a value, so the test goes on after a
  // wrong count.
  EXPECT_EQ(findings.size(), 1u);
  // With no finding at all, at throws and the test ends as failed; an index in brackets would read
  // memory that is not there.
  return findings.at(0);
}

// Entries 39 and 40 of 40: the tick count was worked out apart from the program, from the
// draw's definition in exact rational arithmetic over all 1,573,040 ticks.
TEST(CheckDirectory, NamesTheEntriesThatFailAndTheTicksThatDrawThem) {
  // Thirty-eight closed entries have 39 separators, one before each and one after the last. The
  // scan for entry 40 needs a fortieth and runs off the end; the scan for entry 39 succeeds, and
  // the read of the line after it fails.
  MemoryFileSystem fs = board_of({"", {{"fortunes.dat", numbered_entries("40", 38)}}, {}, {}});
  const Finding finding = only_finding(check_directory(fs));
  const auto& draw = finding.as<found::Draw>();
  EXPECT_EQ(draw.number, 40);
  EXPECT_EQ(draw.entries, 38u);
  // Both ends belong to the range: a count of 40 draws 1 to 40, whatever the file holds.
  EXPECT_EQ(draw.draws, (EntryRange{1, 40}));
  // Entry 39 stands at the last separator, with no skipped line after it.
  ASSERT_EQ(draw.failing.size(), 2u);
  // Failing entries are grouped by the step that fails, since the error is the same for both
  // groups and would not tell them apart.
  EXPECT_EQ(draw.failing[0].error, ERROR_READ_PAST_END);
  EXPECT_EQ(draw.failing[0].step, Step::scan_for_entry);
  EXPECT_EQ(draw.failing[0].entries, (std::vector<float>{40}));
  EXPECT_EQ(draw.failing[1].error, ERROR_READ_PAST_END);
  EXPECT_EQ(draw.failing[1].step, Step::read_skipped_line);
  EXPECT_EQ(draw.failing[1].entries, (std::vector<float>{39}));
  // An even share of two entries in 40 would be 78,652 ticks of 1,573,040. The draw is not
  // perfectly even, so the exact figure is 12 lower. Only the sum is held fixed, not how it splits
  // between the two entries.
  EXPECT_EQ(draw.failing[0].ticks + draw.failing[1].ticks, 78640u);
}

TEST(CheckDirectory, TellsEachFailingStepOfTheScan) {
  // A count of -1 draws 0 and, at r = 0, 1: entry 0 never stops the scan after a separator
  // as line 2, and entry 1's file ends at its separator.
  MemoryFileSystem fs;
  // Run mode 3 reads no template, so the board can do without info.bbs and still give a single
  // finding.
  fs.add_file("vpq.txt", dos_lines({"3", "H", "-"}));
  fs.add_file("fortunes.dat", dos_lines({"-1", "*"}));
  const Finding finding = only_finding(check_directory(fs));
  const auto& draw = finding.as<found::Draw>();
  EXPECT_EQ(finding.kind, Kind::count_negative);
  EXPECT_EQ(draw.draws, (EntryRange{0, 1}));
  // Guards the two indexes below, which would read past the end if the failures came back as one
  // group.
  ASSERT_EQ(draw.failing.size(), 2u);
  EXPECT_EQ(draw.failing[0].step, Step::scan_for_entry);  // 0 after a separator
  EXPECT_EQ(draw.failing[0].entries, (std::vector<float>{0}));
  EXPECT_EQ(draw.failing[1].step, Step::read_skipped_line);  // 1: the file ends there
  EXPECT_EQ(draw.failing[1].entries, (std::vector<float>{1}));
  // Of the generators that draw an entry, run mode 3 runs the plain one alone, so the failing draw
  // must be placed there.
  EXPECT_EQ(draw.stage, Stage::plain);
}

// A count above the ticks of a day leaves entries that no tick draws, scattered over the file.
TEST(CheckDirectory, CountsTheEntriesThatNoTickOfTheDayDraws) {
  // A tick draws one entry, so the 1,573,040 ticks of a day reach at most that many: of 1,600,000
  // entries at least 26,960 are left over.
  constexpr int ENTRIES = 1600000;
  std::string fortunes = std::to_string(ENTRIES) + "\r\n";
  for (int i = 0; i < ENTRIES; ++i) {
    // One entry in eight bytes: the separator, an empty line that the program skips, and one line
    // of text. The file comes to about 12.8 million bytes, so a longer text here makes the test
    // heavier at once.
    fortunes += "*\r\n\r\nx\r\n";
  }
  // Closes the last entry. Without it the count would be one above the closed entries, which
  // brings findings of its own, and only_finding would fail.
  fortunes += "*\r\n";
  MemoryFileSystem fs;
  fs.add_file("vpq.txt", dos_lines({"3", "H", "-"}));
  fs.add_file("fortunes.dat", fortunes);
  const Finding finding = only_finding(check_directory(fs));
  const auto& draw = finding.as<found::Draw>();
  EXPECT_EQ(finding.kind, Kind::entries_never_drawn);
  EXPECT_EQ(finding.severity, WARNS);
  std::uint64_t never = 0;
  for (const EntryRange& range : draw.never_drawn) {
    // Both ends of a range were never drawn, hence the 1: a range from 7 to 7 stands for one
    // entry.
    never += static_cast<std::uint64_t>(range.last - range.first) + 1;
  }
  // A lower bound and not an equality, because two ticks may draw the same entry and so leave
  // another one out.
  EXPECT_GE(never, ENTRIES - TICKS_PER_DAY);
  // At least one entry must be drawn; a check that reported the whole file as never drawn would
  // pass the bound above.
  EXPECT_LT(never, static_cast<std::uint64_t>(ENTRIES));
  EXPECT_GE(draw.never_drawn.front().first, 1);
  EXPECT_LE(draw.never_drawn.back().last, ENTRIES);
}

TEST(CheckDirectory, SumsUpTheSeventhAndLaterLinesOfAKind) {
  // Nine entries of a separator and a skipped line with no text between them and the next
  // separator. The count of 9 is right, so that the missing texts are the only thing to find.
  std::vector<std::vector<std::string>> entries(9, std::vector<std::string>{});
  MemoryFileSystem fs = board_of({"", {{"fortunes.dat", fortune_file("9", entries)}}, {}, {}});
  const std::vector<Finding> findings = check_directory(fs);
  // Nine lines of one kind give six findings: the first six are listed, and the last of these
  // carries the number of the rest.
  ASSERT_EQ(findings.size(), 6u);
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(findings[i].kind, Kind::entry_without_text);
    EXPECT_EQ(findings[i].as<found::Entry>().entry, i + 1);
    // Nine less the six listed leaves 3, and only the sixth finding says so; the five before it
    // must hold 0, or the rest would be told more than once.
    EXPECT_EQ(findings[i].later_lines, i < 5 ? 0u : 3u);
  }
}

// Wide lines are counted as they are read and only the first are kept: a line is the first
// entry's that shows it (entry 1 here, whose skipped line is a separator, shows entry 2's
// lines too), and a line after the last separator is no entry's.
TEST(CheckDirectory, NamesTheFirstWideLinesByTheFirstEntryShowingThem) {
  const std::string wide = repeated('w', 90);
  std::vector<std::string> lines = {"3", "*", "*"};
  lines.insert(lines.end(), 20, wide);
  lines.insert(lines.end(), {"*", "#3", wide, "*", wide});
  MemoryFileSystem fs = board_of({"", {{"fortunes.dat", dos_lines(lines)}}, {}, {}});
  // Kept apart by kind, because the separator in the skipped line brings findings of other kinds
  // on the same board.
  std::vector<Finding> listed;
  for (const Finding& finding : check_directory(fs)) {
    if (finding.kind == Kind::entry_line_too_wide) {
      listed.push_back(finding);
    }
  }
  ASSERT_EQ(listed.size(), 6u);
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(listed[i].line, i + 4);
    EXPECT_EQ(listed[i].as<found::EntryWidth>().entry, 1u);
    EXPECT_EQ(listed[i].as<found::EntryWidth>().columns, 90u);
  }
  EXPECT_EQ(listed[5].later_lines, 15u);  // 14 more of entry 1, and entry 3's
}

// Read-only files cannot be made on disk for a test that runs as root, so this runs on the
// in-memory file system.
TEST(CheckDirectory, ProbesADisplayFileWithoutChangingIt) {
  // Run mode 2 writes cookie.ans and run mode 3 does not, so the same read-only file is a finding
  // in the first pass and none in the second.
  for (const char* mode : {"2", "3"}) {
    MemoryFileSystem fs;
    fs.add_file("vpq.txt", dos_lines({mode, "Header", "-=-"}));
    fs.add_file("fortunes.dat", fortune_file("1", {{"a"}}));
    fs.add_file("cookie.ans", "old\r\n", true);
    const std::vector<Finding> findings = check_directory(fs);
    // Made a string first, because comparing two char pointers would compare their addresses.
    if (std::string(mode) == "2") {
      const Finding& finding = only_finding(findings);
      EXPECT_EQ(finding.kind, Kind::cannot_open_for_writing);
      EXPECT_EQ(run_end_of(finding)->error, ERROR_ACCESS_DENIED);
      // The finding names each run mode that would fail on this file, not just the one the board
      // is set to: run mode 1 writes cookie.ans too.
      EXPECT_EQ(run_end_of(finding)->modes, run_mode_bit(1) | run_mode_bit(2));
    } else {
      EXPECT_TRUE(findings.empty());
    }
    // The check has to find out whether the file can be written without emptying it, and this
    // holds in both passes.
    EXPECT_EQ(fs.contents("cookie.ans"), "old\r\n");
    EXPECT_EQ(fs.open_handles(), 0u);
  }
}

// The order of the places is the order in which a run meets them.
TEST(ForeseenEnd, IsTheFailureARunMeetsFirst) {
  // Three things are broken at once: a count of 2 over a single entry, a template with no
  // separator to end it, and a ren.asc that cannot be written. The ends expected below show which
  // of them comes first for a given tick.
  MemoryFileSystem fs;
  fs.add_file("vpq.txt", dos_lines({"1", "Header", "-=-"}));
  fs.add_file("fortunes.dat", numbered_entries("2", 1));
  fs.add_file("info.bbs", dos_lines({"Welcome"}));
  fs.add_file("ren.asc", "old\r\n", true);
  const std::vector<Finding> findings = check_directory(fs);
  std::uint32_t tick_of_entry_2 = 0;
  // Looks for the first tick of the day that draws entry 2. The loop has no other way out, so it
  // relies on a count of 2 drawing both entries at some tick.
  while (draw_at_tick(2.0F, tick_of_entry_2) != 2.0F) {
    ++tick_of_entry_2;
  }
  std::uint32_t tick_of_entry_1 = 0;
  while (draw_at_tick(2.0F, tick_of_entry_1) != 1.0F) {
    ++tick_of_entry_1;
  }
  // Entry 1 is shown by the ANSI and plain generators, and the banner's template part does
  // not end; entry 2 already fails the ANSI generator, which finds no skipped line.
  EXPECT_EQ(foreseen_end(findings, tick_of_entry_1), (ForeseenEnd{62, 409, false}));
  // Both ends carry the same first number; the second one tells the places apart.
  EXPECT_EQ(foreseen_end(findings, tick_of_entry_2), (ForeseenEnd{62, 217, false}));
  // A tick either draws entry 2, which fails in a generator, or entry 1, which gets as far as the
  // template and fails there. No tick of the day is left that ends well.
  EXPECT_EQ(foreseen_failing_ticks(findings), TICKS_PER_DAY);

  MemoryFileSystem out_of_range;
  // The board has no fortune file, so there is nothing to draw, and tick 0 does as well as another
  // for the question below. The end is told by the last member alone, with both numbers at 0.
  out_of_range.add_file("vpq.txt", dos_lines({"9", "H", "-"}));
  EXPECT_EQ(foreseen_end(check_directory(out_of_range), 0), (ForeseenEnd{0, 0, true}));
}

// ---- Boards that a run cannot trust: names that are links, FIFOs or devices, a directory
// that takes no new file.

NameFacts facts_of(NameKind kind, NameKind leads_to, std::string resolved = {},
                   std::vector<std::uint32_t> link_owners = {}) {
  // What is not set here, such as the owner and the permission bits, keeps its default; with_owner
  // and owned fill those in afterwards.
  NameFacts facts;
  facts.kind = kind;
  facts.leads_to = leads_to;
  facts.resolved = std::move(resolved);
  // One owner for each link on the way to the file, in the order they are followed; empty when a
  // case has nothing to say about them.
  facts.link_owners = std::move(link_owners);
  // Reads the member and not the parameter, which has just been moved from and may be empty. The
  // path alone decides: /dev/full is a device too but not the null device, and the cases below
  // expect a warning for one and a failure for the other.
  facts.null_device = facts.resolved == "/dev/null";
  return facts;
}

// The account the check judges for, and another one, which owns what it planted.
constexpr std::uint32_t SYSOP = 0;
// Two of the hostile boards turn the roles round and set fs.account to this one, so that root is
// then the other account.
constexpr std::uint32_t BOARD_ACCOUNT = 65534;

// A regular file (or directory) with an owner, its bits and its count of names.
NameFacts with_owner(NameKind kind, std::string resolved, std::uint32_t owner,
                     std::uint32_t permissions, std::uint64_t names = 1) {
  // The same kind is passed twice, what the name is and what it leads to, so these facts never
  // describe a link.
  NameFacts facts = facts_of(kind, kind, std::move(resolved));
  facts.owner_known = true;
  facts.owner = owner;
  facts.permissions = permissions;
  // A regular file has a name for each hard link to it, so 2 means that a second name exists
  // somewhere, perhaps outside the board.
  facts.names = names;
  return facts;
}

// A healthy board with its run mode replaced, then changed once more by a function. Facts about
// owners, links and devices cannot be told as file contents, which is why BrokenBoard does not
// serve here.
struct HostileBoard {
  const char* what;
  // Decides which files the run touches, and so whether a bad name matters: a FIFO as info.bbs
  // fails run mode 4 but is no finding in run mode 3.
  std::string run_mode;
  // Runs when the healthy files are already in place, so it may refer to them, as same_file does
  // with fortunes.dat.
  std::function<void(MemoryFileSystem&)> make;
  std::vector<Expected> findings;
};

TEST(CheckDirectory, FindsWhatAHostileBoardDoesToARun) {
  const std::vector<HostileBoard> boards = {
      {"missing display files in a directory that takes no new file",
       "1",
       [](MemoryFileSystem& fs) { fs.deny_new_files(); },
       {{"cookie.ans", 0, Kind::cannot_create, FAILS},
        {"cookie.asc", 0, Kind::cannot_create, FAILS},
        {"banner.txt", 0, Kind::cannot_create, FAILS},
        {"ren.asc", 0, Kind::cannot_create, FAILS}}},
      {"an existing display file needs no new name",
       "3",
       [](MemoryFileSystem& fs) {
         // Run mode 3 writes cookie.asc alone, so the other three display files may be missing
         // even where nothing new can be made.
         fs.add_file("cookie.asc", "old\r\n");
         fs.deny_new_files();
       },
       {}},
      {"display file with a second name where another account may write",
       "3",
       [](MemoryFileSystem& fs) {
         fs.account = SYSOP;
         fs.add_file("cookie.asc", "");
         // The directory belongs to the other account, and 0755 gives its owner the right to
         // write, so that account can put names into it. The file's own 0600 does not prevent
         // that.
         fs.set_kind(".", with_owner(NameKind::directory, "/board", BOARD_ACCOUNT, 0755));
         fs.set_kind("cookie.asc",
                     with_owner(NameKind::regular_file, "/board/cookie.asc", SYSOP, 0600, 2));
       },
       {{"/board", 0, Kind::directory_open_to_others, FAILS},
        {"cookie.asc", 0, Kind::display_has_other_names, FAILS}}},
      {"display file with a second name in a directory no other account may write",
       "3",
       [](MemoryFileSystem& fs) {
         fs.account = SYSOP;
         fs.add_file("cookie.asc", "");
         // The one difference from the case before that matters: the directory is now the checked
         // account's own, and 0755 gives group and others no right to write. The second name of
         // cookie.asc is then no finding.
         fs.set_kind(".", with_owner(NameKind::directory, "/board", SYSOP, 0755));
         fs.set_kind("cookie.asc",
                     with_owner(NameKind::regular_file, "/board/cookie.asc", SYSOP, 0644, 2));
       },
       {}},
      {"lock file that is a link another account planted",
       "3",
       [](MemoryFileSystem& fs) {
         fs.account = SYSOP;
         // The link's owner is not the account checked, and that is what gets it refused; a link
         // of the account's own is judged differently further down.
         fs.set_kind("quorlith.lck", facts_of(NameKind::symbolic_link, NameKind::regular_file,
                                              "/root/secret", {BOARD_ACCOUNT}));
       },
       {{"quorlith.lck", 0, Kind::lock_file_refused, FAILS}}},
      {"lock file that is a FIFO",
       "2",
       [](MemoryFileSystem& fs) {
         fs.set_kind("quorlith.lck", facts_of(NameKind::fifo, NameKind::fifo, "/board/q"));
       },
       {{"quorlith.lck", 0, Kind::lock_file_refused, FAILS}}},
      {"lock file that readers may open",
       "3",
       [](MemoryFileSystem& fs) {
         fs.add_file("quorlith.lck", "");
         fs.set_kind("quorlith.lck",
                     with_owner(NameKind::regular_file, "/board/quorlith.lck", SYSOP, 0644));
       },
       {{"quorlith.lck", 0, Kind::lock_file_readable, WARNS}}},
      {"lock file the run may take",
       "3",
       [](MemoryFileSystem& fs) {
         fs.add_file("quorlith.lck", "");
         // With 0200 no one has a read bit, whereas the 0644 of the case before lets group and
         // others open the lock file, which is worth a warning.
         fs.set_kind("quorlith.lck",
                     with_owner(NameKind::regular_file, "/board/quorlith.lck", SYSOP, 0200));
       },
       {}},
      {"display file that is the fortune file by a hard link",
       "3",
       [](MemoryFileSystem& fs) {
         fs.add_file("cookie.asc", "");
         // Both names now answer as one file while each is still a regular file, so the match must
         // be found by identity and not by looking for a link. Writing the screen would overwrite
         // the fortunes it is drawn from.
         fs.same_file("cookie.asc", "fortunes.dat");
       },
       {{"cookie.asc", 0, Kind::display_is_input, FAILS}}},
      {"display file that is the template by a symbolic link",
       "4",
       [](MemoryFileSystem& fs) {
         fs.add_file("banner.txt", "");
         fs.same_file("banner.txt", "info.bbs");
         // The name is a link as well, but only display_is_input is expected: the worse finding
         // stands alone, without a display_is_link beside it.
         fs.set_kind("banner.txt",
                     facts_of(NameKind::symbolic_link, NameKind::regular_file, "/board/info.bbs"));
       },
       {{"banner.txt", 0, Kind::display_is_input, FAILS}}},
      {"display file linked on purpose to another board's screen",
       "2",
       [](MemoryFileSystem& fs) {
         fs.add_file("cookie.ans", "");
         fs.set_kind("cookie.ans", facts_of(NameKind::symbolic_link, NameKind::regular_file,
                                            "/other/cookie.ans"));
       },
       {{"cookie.ans", 0, Kind::display_is_link, WARNS}}},
      {"display file that is a FIFO",
       "5",
       [](MemoryFileSystem& fs) {
         fs.set_kind("ren.asc", facts_of(NameKind::fifo, NameKind::fifo, "/board/ren.asc"));
       },
       {{"ren.asc", 0, Kind::display_not_a_file, FAILS}}},
      {"display file that is a link to the null device",
       "3",
       [](MemoryFileSystem& fs) {
         // Screens sent to the null device are lost, yet the run does not fail, so both findings
         // are warnings.
         fs.set_kind("cookie.asc",
                     facts_of(NameKind::symbolic_link, NameKind::device, "/dev/null"));
       },
       {{"cookie.asc", 0, Kind::display_not_a_file, WARNS},
        {"cookie.asc", 0, Kind::display_is_link, WARNS}}},
      {"display file that is a link to another device",
       "3",
       [](MemoryFileSystem& fs) {
         fs.set_kind("cookie.asc",
                     facts_of(NameKind::symbolic_link, NameKind::device, "/dev/full"));
       },
       {{"cookie.asc", 0, Kind::display_not_a_file, FAILS}}},
      {"display file that is a directory",
       "2",
       [](MemoryFileSystem& fs) { fs.add_directory("cookie.ans"); },
       {{"cookie.ans", 0, Kind::display_not_a_file, FAILS}}},
      {"display file that leads round in a circle of links",
       "3",
       [](MemoryFileSystem& fs) {
         // The name exists as a link but leads to no file. The fault on the next line makes the
         // open fail with it, and the finding has to be cannot_open_for_writing and not
         // cannot_create.
         fs.set_kind("cookie.asc", facts_of(NameKind::symbolic_link, NameKind::missing));
         fs.fail(Fault(Call::open_write, 1, CODE_PATH_NOT_FOUND, true, 0, "cookie.asc"));
       },
       {{"cookie.asc", 0, Kind::cannot_open_for_writing, FAILS}}},
      {"display file whose file the file system cannot name",
       "3",
       [](MemoryFileSystem& fs) {
         fs.add_file("cookie.asc", "");
         // The file is there, but its identity cannot be had, so it cannot be told apart from an
         // input of the board. The check must report that as a failure and not pass over it.
         fs.fail(Fault(Call::identify, 2, CODE_GENERAL_FAILURE, false, 0, "cookie.asc"));
       },
       {{"cookie.asc", 0, Kind::display_not_identified, FAILS}}},
      {"display file that is a link another account planted",
       "3",
       [](MemoryFileSystem& fs) {
         fs.account = SYSOP;
         fs.set_kind("cookie.asc", facts_of(NameKind::symbolic_link, NameKind::regular_file,
                                            "/root/secret", {BOARD_ACCOUNT}));
       },
       {{"cookie.asc", 0, Kind::link_refused, FAILS}}},
      {"a link of root's on the way to the display file, then another account's",
       "2",
       [](MemoryFileSystem& fs) {
         fs.account = BOARD_ACCOUNT;
         // Root's own link is accepted for another account, but the second link belongs to neither
         // root nor the account checked. Looking at the first owner alone would let this one
         // through.
         fs.set_kind("cookie.ans", facts_of(NameKind::symbolic_link, NameKind::regular_file,
                                            "/srv/x", {SYSOP, SYSOP + 1}));
       },
       {{"cookie.ans", 0, Kind::link_refused, FAILS}}},
      {"display file that is a link of the account checked",
       "3",
       [](MemoryFileSystem& fs) {
         fs.account = BOARD_ACCOUNT;
         fs.add_file("cookie.asc", "");
         // The owner of the link is the account itself, so it is followed, and only the fact that
         // the screen goes elsewhere is told, as a warning.
         fs.set_kind("cookie.asc", facts_of(NameKind::symbolic_link, NameKind::regular_file,
                                            "/board/screens/cookie.asc", {BOARD_ACCOUNT}));
       },
       {{"cookie.asc", 0, Kind::display_is_link, WARNS}}},
      {"template that is a link another account planted",
       "4",
       [](MemoryFileSystem& fs) {
         fs.account = SYSOP;
         // The rule on links holds for inputs as for display files: run mode 4 reads the template,
         // and a planted link would put another file's text on the screen.
         fs.set_kind("info.bbs", facts_of(NameKind::symbolic_link, NameKind::regular_file,
                                          "/root/secret", {BOARD_ACCOUNT}));
       },
       {{"info.bbs", 0, Kind::link_refused, FAILS}}},
      {"fortune file that is a device",
       "3",
       [](MemoryFileSystem& fs) {
         // The name itself is a link; what counts is the device it leads to.
         fs.set_kind("fortunes.dat",
                     facts_of(NameKind::symbolic_link, NameKind::device, "/dev/zero"));
       },
       {{"fortunes.dat", 0, Kind::input_not_a_file, FAILS}}},
      {"configuration file that is a FIFO",
       "3",
       [](MemoryFileSystem& fs) {
         // One finding and no more: with the configuration file unread, the check says nothing
         // about the files that a run mode would bring in.
         fs.set_kind("vpq.txt", facts_of(NameKind::fifo, NameKind::fifo, "/board/vpq.txt"));
       },
       {{"vpq.txt", 0, Kind::input_not_a_file, FAILS}}},
      {"a FIFO as the template where run mode 3 reads none",
       "3",
       [](MemoryFileSystem& fs) {
         fs.set_kind("info.bbs", facts_of(NameKind::fifo, NameKind::fifo, "/board/info.bbs"));
       },
       {}},
  };
  for (const HostileBoard& board : boards) {
    SCOPED_TRACE(board.what);
    MemoryFileSystem fs =
        board_of({"", {{"vpq.txt", dos_lines({board.run_mode, "Header", "-=-"})}}, {}, {}});
    // Must come after board_of, since it changes files that board_of put there, and before the
    // check.
    board.make(fs);
    const std::vector<Finding> findings = check_directory(fs);
    std::string printed;
    for (const Finding& finding : findings) {
      printed += finding_text(finding) + "\n";
    }
    ASSERT_EQ(findings.size(), board.findings.size()) << printed;
    for (std::size_t i = 0; i < findings.size(); ++i) {
      EXPECT_EQ(findings[i].file, board.findings[i].file) << printed;
      // The line is not compared in this test; the 0 in each row above only fills the place.
      EXPECT_EQ(findings[i].kind, board.findings[i].kind) << printed;
      EXPECT_EQ(findings[i].severity, board.findings[i].severity) << printed;
    }
    EXPECT_EQ(fs.open_handles(), 0u);
  }
}

// ---- The account the board runs as, named to a check that root runs: what each file's owner
// and bits let that account do, where the file system's own calls let root do anything.

// A file's owner, group and permission bits.
struct Owner {
  // The cases fill these members by position, user, then group, then bits. Swapping the first two
  // compiles without a word and changes who is judged as the owner.
  std::uint32_t user = 0;
  std::uint32_t group = 0;
  // Written in octal, so the leading 0 matters: 644 without it would be 01204 and grant quite
  // different rights.
  std::uint32_t permissions = 0;
};

NameFacts owned(NameKind kind, const std::string& name, Owner owner) {
  // The dot stands for the board's directory, which resolves to /board itself; other names resolve
  // to paths below it.
  NameFacts facts = facts_of(kind, kind, name == "." ? "/board" : "/board/" + name);
  facts.owner_known = true;
  facts.owner = owner.user;
  facts.group = owner.group;
  facts.permissions = owner.permissions;
  return facts;
}

// Each board is checked twice, first with the file system's own calls alone and then for the
// account named. The first check must find nothing, so that what the second one finds can only
// come from owners and bits.
TEST(CheckDirectory, JudgesThePermissionsOfTheAccountNamed) {
  constexpr std::uint32_t ROOT = 0;
  constexpr std::uint32_t BOARD = 1000;
  // The account's user, its group, and the groups it belongs to. Group 50 is the supplementary one
  // that the 0664 case needs.
  const Account board_account{BOARD, BOARD, {BOARD, 50}};
  const Owner board_directory{BOARD, BOARD, 0755};
  struct Case {
    const char* what;
    // A name left out is given no owner by the test and stays as board_of made it.
    std::map<std::string, Owner> owners;  // "." is the board's directory
    std::vector<Expected> findings;
  };
  // Which digit of the bits counts depends on the account: root's 0644 leaves it the last digit,
  // read only. In the 0664 case the owner is root, but group 50 is one of the account's, so the
  // middle digit applies and lets it write. With 0750 on root's directory the last digit is 0 and
  // no name in it can be reached; vpq.txt is then unreadable too, and the findings cover even the
  // files that run mode 3 would not touch.
  const std::vector<Case> cases = {
      {"the account owns the directory and may read every input",
       {{".", board_directory}, {"fortunes.dat", {ROOT, ROOT, 0644}}},
       {}},
      {"a directory of root's that the account may not write",
       {{".", {ROOT, ROOT, 0755}}},
       {{"cookie.asc", 0, Kind::cannot_create, FAILS}}},
      {"a fortune file that only root may read",
       {{".", board_directory}, {"fortunes.dat", {ROOT, ROOT, 0600}}},
       {{"fortunes.dat", 0, Kind::cannot_open, FAILS}}},
      {"a directory the account may not search: no file of it opens",
       {{".", {ROOT, ROOT, 0750}}, {"cookie.asc", {BOARD, BOARD, 0644}}},
       {{"vpq.txt", 0, Kind::cannot_open, FAILS},
        {"fortunes.dat", 0, Kind::cannot_open, FAILS},
        {"info.bbs", 0, Kind::cannot_open, FAILS},
        {"cookie.ans", 0, Kind::cannot_create, FAILS},
        {"cookie.asc", 0, Kind::cannot_open_for_writing, FAILS},
        {"banner.txt", 0, Kind::cannot_create, FAILS},
        {"ren.asc", 0, Kind::cannot_create, FAILS}}},
      {"a display file of root's that the account may not write",
       {{".", board_directory}, {"cookie.asc", {ROOT, ROOT, 0644}}},
       {{"cookie.asc", 0, Kind::cannot_open_for_writing, FAILS}}},
      {"a display file the account writes through a supplementary group",
       {{".", board_directory}, {"cookie.asc", {ROOT, 50, 0664}}},
       {}},
      {"a template that only root may read, where run mode 3 reads none",
       {{".", board_directory}, {"info.bbs", {ROOT, ROOT, 0600}}},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryFileSystem fs = board_of({"", {{"vpq.txt", dos_lines({"3", "Header", "-=-"})}}, {}, {}});
    for (const auto& [name, owner] : c.owners) {
      if (name == "cookie.asc") {
        // The healthy board has no display file, so this one must be made before it can be given
        // an owner; the other names in the cases are there already.
        fs.add_file(name, "old\r\n");
      }
      fs.set_kind(name,
                  owned(name == "." ? NameKind::directory : NameKind::regular_file, name, owner));
    }
    // Root's own calls pass them all; only the account's bits refuse.
    EXPECT_TRUE(check_board(fs).findings.empty());
    // The same file system as in the check above, with the account as the only difference.
    const std::vector<Finding> findings = check_board(fs, &board_account).findings;
    std::string printed;
    for (const Finding& finding : findings) {
      printed += finding_text(finding) + "\n";
    }
    ASSERT_EQ(findings.size(), c.findings.size()) << printed;
    for (std::size_t i = 0; i < findings.size(); ++i) {
      EXPECT_EQ(findings[i].file, c.findings[i].file) << printed;
      EXPECT_EQ(findings[i].kind, c.findings[i].kind) << printed;
      EXPECT_EQ(findings[i].severity, c.findings[i].severity) << printed;
      // Each finding must carry the error that the run itself would end with under that account,
      // although root's calls never met it.
      EXPECT_EQ(run_end_of(findings[i])->error, ERROR_ACCESS_DENIED) << printed;
    }
  }
}

// A FIFO or a device is never opened: a FIFO input would wait on its writer, a device give
// bytes without end, and opening a display FIFO ends its reader's input.
TEST(CheckDirectory, NeverOpensAFifoOrADevice) {
  // Run mode 1 reads and writes the whole board, so both names below are ones that a run would
  // open.
  MemoryFileSystem fs = board_of({"", {}, {}, {}});
  fs.set_kind("fortunes.dat", facts_of(NameKind::device, NameKind::device, "/dev/zero"));
  fs.set_kind("cookie.ans", facts_of(NameKind::fifo, NameKind::fifo, "/board/cookie.ans"));
  const std::vector<Finding> findings = check_directory(fs);
  // The finding alone would not prove that the name was left untouched, so the calls recorded on
  // it are looked at.
  EXPECT_TRUE(fs.calls_on("fortunes.dat").empty());
  EXPECT_TRUE(fs.calls_on("cookie.ans").empty());
  EXPECT_EQ(check_status(findings), 1);
}

TEST(CheckDirectory, TellsTheRunsThatCannotCreateTheirDisplayFile) {
  // Run mode 4 writes banner.txt and no other display file, which keeps the result to a single
  // finding.
  MemoryFileSystem fs = board_of({"", {{"vpq.txt", dos_lines({"4", "H", "-"})}}, {}, {}});
  fs.deny_new_files();
  const Finding finding = only_finding(check_directory(fs));
  EXPECT_EQ(finding.kind, Kind::cannot_create);
  EXPECT_EQ(run_end_of(finding)->error, ERROR_ACCESS_DENIED);
  // Run mode 1 writes banner.txt as well, so it is named along with the board's own run mode 4.
  EXPECT_EQ(run_end_of(finding)->modes, run_mode_bit(1) | run_mode_bit(4));
  // The check must learn that the file cannot be made without leaving one behind.
  EXPECT_FALSE(fs.exists("banner.txt"));
}

TEST(CheckDirectory, TellsALinkOutsideTheBoardFromOneInside) {
  // One target below the board's directory and one elsewhere; both are links that only warn, and
  // the member outside_board is what tells them apart.
  for (const char* target : {"/board/screens.ans", "/elsewhere/cookie.ans"}) {
    MemoryFileSystem fs = board_of({"", {{"vpq.txt", dos_lines({"2", "H", "-"})}}, {}, {}});
    fs.add_file("cookie.ans", "");
    fs.set_kind("cookie.ans", facts_of(NameKind::symbolic_link, NameKind::regular_file, target));
    const Finding finding = only_finding(check_directory(fs));
    EXPECT_EQ(finding.as<found::LinkTarget>().text, target);
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the target begins with /board/. The first target gives 0 and so false, the second gives npos
    // and so true. The closing slash keeps a neighbour such as /boards/x from passing as inside.
    EXPECT_EQ(finding.as<found::LinkTarget>().outside_board,
              std::string(target).rfind("/board/", 0) != 0);
  }
}

}  // namespace
}  // namespace quorlith::testing
