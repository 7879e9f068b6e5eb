// quorlith-check run on small board directories, each broken in one way.
#include "kit/directory_check.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/board.h"
#include "support/memory_file_system.h"
#include "kit/scratch_directory.h"

namespace quorlith::testing {
namespace {

// Runs the built checker on boards written to scratch directories and compares its lines and exit
// status with a table. Each row holds only its differences from one healthy board, so a finding
// can be traced to the row's own change. Status 1 goes with a finding that makes a run fail, 0
// with a board that is sound or merely odd, and 2 with refused arguments. The tests after the
// table cover a board named by argument, bad arguments, and a read-only file, for which
// check_directory is called directly.
const std::string CHECK = program(QUORLITH_CHECK_BINARY);

// Run mode 1, so every file of the board is read.
std::map<std::string, std::string> healthy_board() {
  // The count line agrees with the three entries, and the template ends in its separator, so this
  // board gives no finding. A row that replaces one file relies on the other two staying sound;
  // one that replaces only fortunes.dat therefore still runs in mode 1.
  return {
      {"vpq.txt", dos_lines({"1", "Header", "-=-"})},
      {"fortunes.dat", fortune_file("3", {{"Look before you leap."},
                                          {"A stitch in time", "saves nine."},
                                          {"Haste makes waste."}})},
      {"info.bbs", dos_lines({"Welcome to the board", "*"})},
  };
}

// Builds the lines that sit at a limit: 79 columns still fit, 80 wrap, and 32,751 bytes are one
// more than the program reads in a line. The parentheses matter, since braces would make a string
// of two characters from the same arguments.
std::string repeated(char c, std::size_t times) {
  return std::string(times, c);
}

// One row of the table. The test lays files over the healthy board, then erases the names in
// removed, then creates directories. An empty string in files makes an empty file, which is a
// different case from a missing one: an empty vpq.txt gives error 62, a removed one error 53. The
// findings must be listed in the order in which the tool prints them.
struct BrokenBoard {
  const char* what;
  std::map<std::string, std::string> files;  // replace the healthy board's; "" with `removed`
  std::vector<std::string> removed;
  std::vector<std::string> findings;  // a piece of each line printed, in order
  int status;
  // Names to create as directories, so that opening a file of that name for writing fails even for
  // root. The default lets the other rows end at their status.
  std::vector<std::string> directories = {};
};

// Entries 39 and 40 of 40: the tick count was worked out apart from the program, from the
// draw's definition in exact rational arithmetic over all 1,573,040 ticks.
const char* const COUNT_ABOVE_ENTRIES =
    "fortunes.dat:1: The count says 40, the file has 38 entries: entries 39 and 40 fail with "
    "error 62 (read past the end), on 78,640 of the day's 1,573,040 ticks (5.0%).";

// Writes 38 entries under a count of 40, so a draw of 39 or 40 runs past the end. Two entries in
// 40 would be exactly 78,652 of the 1,573,040 ticks; the expected 78,640 is slightly less because
// the draw is not perfectly even, though both round to 5.0%.
std::string thirty_eight_entries() {
  std::vector<std::vector<std::string>> entries;
  for (int i = 1; i <= 38; ++i) {
    entries.push_back({"Fortune " + std::to_string(i)});
  }
  return fortune_file("40", entries);
}

const std::vector<BrokenBoard> BROKEN_BOARDS = {
    {"a healthy board", {}, {}, {}, 0},
    {"no configuration file",
     {},
     {"vpq.txt"},
     {"vpq.txt: The file cannot be opened, so every run ends with error 53 (file not found)."},
     1},
    {"no fortune file",
     {},
     {"fortunes.dat"},
     {"fortunes.dat: The file cannot be opened, so run modes 1 to 5 end with error 53 "
      "(file not found)."},
     1},
    {"no fortune file where run mode 6 reads none",
     {{"vpq.txt", dos_lines({"6", "Header", "-=-"})}},
     {"fortunes.dat"},
     {"vpq.txt:1: The run mode \"6\" reads as 6, which writes no display file."},
     0},
    {"no banner template",
     {},
     {"info.bbs"},
     {"info.bbs: The file cannot be opened, so run modes 1 and 4 end with error 53 "
      "(file not found)."},
     1},
    {"no banner template where run mode 3 reads none",
     {{"vpq.txt", dos_lines({"3", "Header", "-=-"})}},
     {"info.bbs"},
     {},
     0},
    {"run mode in the radix form",
     {{"vpq.txt", dos_lines({"&H5", "Header", "-=-"})}},
     {},
     {"vpq.txt:1: The run mode \"&H5\" reads as 5, which writes only \"ren.asc\"."},
     0},
    {"run mode out of range",
     {{"vpq.txt", dos_lines({"7", "Header", "-=-"})}},
     {},
     {"vpq.txt:1: The run mode \"7\" reads as 7, outside 1 to 6, so every run shows \"error in "
      "con.fig file\" and writes no display file."},
     1},
    {"empty run mode line",
     {{"vpq.txt", dos_lines({"", "Header", "-=-"})}},
     {},
     {"vpq.txt:1: The run mode \"\" reads as 0, outside 1 to 6"},
     1},
    {"run mode not whole",
     {{"vpq.txt", dos_lines({"2.5", "Header", "-=-"})}},
     {},
     {"vpq.txt:1: The run mode \"2.5\" reads as 2.5, not a whole number, so no display file is "
      "written."},
     0},
    {"run mode too large",
     {{"vpq.txt", dos_lines({"1e39", "Header", "-=-"})}},
     {},
     {"vpq.txt:1: The run mode \"1e39\" is too large for the program's numbers, so every run "
      "ends with error 6 (overflow)."},
     1},
    {"configuration file of two lines",
     {{"vpq.txt", dos_lines({"1", "Header"})}},
     {},
     {"vpq.txt:3: The file has only 2 lines, fewer than three, so run modes 1 to 5 end with "
      "error 62 (read past the end) when they read line 3, the frame line; run mode 6 is not "
      "affected."},
     1},
    {"empty configuration file",
     {{"vpq.txt", ""}},
     {},
     {"vpq.txt:1: There is no line 1 (the file is empty or begins with a 0x1A byte), so every "
      "run ends with error 62 (read past the end)."},
     1},
    {"configuration file with LF-only line ends",
     {{"vpq.txt", "1\nHeader\n-=-\n"}},
     {},
     {"vpq.txt:1: This line holds 3 line feeds with no carriage return before it (LF-only line "
      "ends)",
      "vpq.txt:2: The file has only 1 line, fewer than three"},
     1},
    {"header line wider than 79 columns",
     {{"vpq.txt", dos_lines({"1", repeated('=', 80), "-=-"})}},
     {},
     {"vpq.txt:2: The header line is 80 columns wide, so it wraps on an 80-column screen."},
     0},
    {"empty count line",
     {{"fortunes.dat", fortune_file("", {{"Look before you leap."}})}},
     {},
     {"fortunes.dat:1: The count line is empty, so it reads as 0 and every draw gives entry 1."},
     0},
    {"count line not a number",
     {{"fortunes.dat", fortune_file("many", {{"Look before you leap."}})}},
     {},
     {"fortunes.dat:1: The count line \"many\" is not a number, so it reads as 0 and every "
      "draw gives entry 1."},
     0},
    {"negative count",
     {{"fortunes.dat", fortune_file("-2", {{"Look before you leap."}})}},
     {},
     {"fortunes.dat:1: The count \"-2\" is negative, so the draw gives entry numbers from -1 to "
      "1: entries -1 and 0 fail with error 62 (read past the end), on "},
     1},
    {"count not whole",
     {{"fortunes.dat", fortune_file("3.5", {{"a"}, {"b"}, {"c"}})}},
     {},
     {"fortunes.dat:1: The count \"3.5\" is not a whole number, so the draw gives entries 1 to "
      "4: entry 4 fails with error 62 (read past the end), on "},
     1},
    {"count too large",
     {{"fortunes.dat", fortune_file("1e39", {{"a"}})}},
     {},
     {"fortunes.dat:1: The count \"1e39\" is too large for the program's numbers, so run modes "
      "1 to 5 end with error 6 (overflow)."},
     1},
    {"count above the entries",
     {{"fortunes.dat", thirty_eight_entries()}},
     {},
     {COUNT_ABOVE_ENTRIES},
     1},
    {"count below the entries",
     {{"fortunes.dat", fortune_file("2", {{"a"}, {"b"}, {"c"}})}},
     {},
     {"fortunes.dat:1: The count says 2, the file has 3 entries: entry 3 is never drawn."},
     0},
    {"entry not closed by a separator",
     {{"fortunes.dat", dos_lines({"3", "*", "#1", "a", "*", "#2", "b", "*", "#3", "c"})}},
     {},
     {"fortunes.dat:1: The count says 3, the file has 2 entries: entry 3 fails with error 62",
      "fortunes.dat:8: Entry 3, which begins here, is not closed by a separator line \"*\", so "
      "a draw of it ends with error 62 (read past the end)."},
     1},
    {"skipped line that is a separator",
     {{"fortunes.dat", dos_lines({"4", "*", "*", "a", "*", "#3", "b", "*", "#4", "c", "*"})}},
     {},
     {"fortunes.dat:3: The skipped line of entry 1 is itself a separator line \"*\"",
      "fortunes.dat:3: Entry 2 has no text lines"},
     0},
    {"line longer than 32,750 bytes",
     {{"fortunes.dat", fortune_file("3", {{"a"}, {repeated('x', 32751)}, {"c"}})}},
     {},
     {"fortunes.dat:1: The count says 3, the file has 1 entry: entries 2 and 3 fail with "
      "error 15 (line too long)",
      "fortunes.dat:7: This line is longer than 32,750 bytes, and the program reads no "
      "further"},
     1},
    {"0x1A byte before the last entry",
     {{"fortunes.dat", fortune_file("3", {{"a"},
                                          {"b"},
                                          {"\x1A"
                                           "c"}})}},
     {},
     {"fortunes.dat:1: The count says 3, the file has 2 entries: entry 3 fails with error 62",
      "fortunes.dat:8: Entry 3, which begins here, is not closed",
      "fortunes.dat:10: A 0x1A byte (end of text) ends the file here for the program, which "
      "never reads the 6 bytes after it."},
     1},
    {"fortune file with LF-only line ends",
     {{"fortunes.dat", "3\n*\n#1\na\n*\n"}},
     {},
     {"fortunes.dat:1: This line holds 5 line feeds",
      "fortunes.dat:1: The count says 3, the file has no entry: entries 1 to 3 fail with error "
      "62 (read past the end), on every tick of the day."},
     1},
    {"fortune file with Unix separators",
     {{"fortunes.dat", dos_lines({"2", "%", "a", "%", "b", "%"})}},
     {},
     {"fortunes.dat:1: The count says 2, the file has no entry",
      "fortunes.dat:2: The file has no separator line \"*\" but 3 lines \"%\", the separator of "
      "Unix fortune files, which quorlith-import converts."},
     1},
    {"empty fortune file",
     {{"fortunes.dat", ""}},
     {},
     {"fortunes.dat:1: There is no count line (the file is empty or begins with a 0x1A byte), "
      "so run modes 1 to 5 end with error 62 (read past the end)."},
     1},
    {"separator look-alike in an entry",
     {{"fortunes.dat", fortune_file("3", {{"a", "* "}, {"b"}, {"c"}})}},
     {},
     {"fortunes.dat:5: \"* \" looks like a separator line but is not one, since only \"*\" "
      "alone is, so the program reads it as text."},
     0},
    {"entry with no text lines",
     {{"fortunes.dat", fortune_file("3", {{"a"}, {}, {"c"}})}},
     {},
     {"fortunes.dat:5: Entry 2 has no text lines, so callers see only the frame lines."},
     0},
    {"fortune line wider than 79 columns",
     {{"fortunes.dat", fortune_file("3", {{repeated('x', 80)}, {"b"}, {"c"}})}},
     {},
     {"fortunes.dat:4: This line of entry 1 is 80 columns wide, so it wraps on an 80-column "
      "screen."},
     0},
    {"colour codes that take no column",
     {{"fortunes.dat",
       fortune_file("3", {{"\x1b[1;31m" + repeated('x', 79) + "|07"}, {"b"}, {"c"}})}},
     {},
     {},
     0},
    {"banner template without a separator",
     {{"info.bbs", dos_lines({"Welcome"})}},
     {},
     {"info.bbs: The file has no separator line \"*\" to end the template part, so run modes 1 "
      "and 4 end with error 62 (read past the end) after copying all of it to \"banner.txt\"."},
     1},
    {"separator look-alike in the banner template",
     {{"info.bbs", dos_lines({" *", "*"})}},
     {},
     {"info.bbs:1: \" *\" looks like a separator line but is not one"},
     0},
    {"display file that cannot be written",
     {},
     {},
     {"cookie.asc: The file cannot be opened for writing, so run modes 1 and 3 end with error "
      "75 (access denied)."},
     1,
     {"cookie.asc"}},
};

// Builds each board from the table, runs the tool inside it without arguments, and compares
// status, number of lines and the text of each line. The lines are matched by position, so a
// change in the order of findings fails the test as well.
TEST(CheckTool, ReportsEachBrokenBoard) {
  for (const BrokenBoard& board : BROKEN_BOARDS) {
    SCOPED_TRACE(board.what);
    // A new directory for each row keeps files, and above all directories with the name of a
    // display file, from reaching the next row.
    ScratchDirectory scratch;
    std::map<std::string, std::string> files = healthy_board();
    for (const auto& [name, bytes] : board.files) {
      // Assignment by key replaces a healthy file or adds a new one; inserting would leave the
      // healthy contents in place.
      files[name] = bytes;
    }
    for (const std::string& name : board.removed) {
      files.erase(name);
    }
    for (const auto& [name, bytes] : files) {
      scratch.write(name, bytes);
    }
    // This comes after the files are written, and the names must differ from theirs. In the one
    // row that uses it, cookie.asc becomes a directory, and run mode 1 would have to write that
    // file.
    for (const std::string& name : board.directories) {
      std::filesystem::create_directory(scratch.path(name));
    }
    const ToolRun run = scratch.run(CHECK);
    // The status is compared before the number of lines, so that it is still reported when the
    // assertion below ends the test.
    EXPECT_EQ(run.status, board.status) << run.out;
    const std::vector<std::string> lines = output_lines(run.out);
    // The loop uses one index for both lists, so the sizes have to agree before it starts. This
    // also catches surplus findings: the healthy board has to print no line at all.
    ASSERT_EQ(lines.size(), board.findings.size()) << run.out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      // Only a piece of the line has to match, which lets a row leave out what it does not set out
      // to prove. The row with a count of -2, for example, stops at "on " and leaves the tick
      // figures open.
      EXPECT_NE(lines[i].find(board.findings[i]), std::string::npos)
          << "line " << lines[i] << "\nexpected " << board.findings[i];
    }
    // Findings belong on standard output, even when the status is 1; the error stream is kept for
    // refused calls.
    EXPECT_EQ(run.err, "");
  }
}

TEST(CheckTool, ChecksTheDirectoryNamedAndChangesNothing) {
  ScratchDirectory scratch;
  const std::string fortunes = fortune_file("2", {{"a"}});
  scratch.write("vpq.txt", dos_lines({"3", "Header", "-=-"}));
  scratch.write("fortunes.dat", fortunes);
  scratch.write("cookie.asc", "old screen\r\n");
  // The tool starts in a different, empty directory, so a finding about fortunes.dat can only come
  // from the board named in the argument.
  const ScratchDirectory elsewhere;
  // The quotes keep the path one argument if it holds spaces.
  const ToolRun run = elsewhere.run(CHECK + " '" + scratch.board() + "'");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("fortunes.dat:1: The count says 2, the file has 1 entry"),
            std::string::npos)
      << run.out;
  // The names would reveal a file the check had created, and the two reads below a file it had
  // emptied or rewritten. cookie.asc matters most, since run mode 3 writes it.
  EXPECT_EQ(scratch.names(), (std::vector<std::string>{"cookie.asc", "fortunes.dat", "vpq.txt"}));
  EXPECT_EQ(scratch.read("cookie.asc"), "old screen\r\n");
  EXPECT_EQ(scratch.read("fortunes.dat"), fortunes);
}

TEST(CheckTool, RefusesBadArguments) {
  const ScratchDirectory scratch;
  // Each string starts with a space because it is appended directly to the command. The cases are
  // one directory too many, an unknown option and a directory that does not exist.
  for (const char* arguments : {" one two", " --verbose", " /nonexistent/board"}) {
    const ToolRun run = scratch.run(CHECK + arguments);
    EXPECT_EQ(run.status, 2) << arguments;
    EXPECT_EQ(run.out, "") << arguments;
    EXPECT_NE(run.err.find("usage: quorlith-check [DIR]"), std::string::npos) << arguments;
  }
}

// Read-only files cannot be made on disk for a test that runs as root, so this runs on the
// in-memory file system.
TEST(CheckDirectory, FindsAReadOnlyDisplayFileOnlyWhereTheRunModeWritesIt) {
  // Run mode 2 writes cookie.ans and run mode 3 does not, so the same read-only file must give one
  // finding with status 1 in the first case and nothing with status 0 in the second. Neither mode
  // reads info.bbs, so its absence adds no finding.
  for (const char* mode : {"2", "3"}) {
    MemoryFileSystem fs;
    fs.add_file("vpq.txt", dos_lines({mode, "Header", "-=-"}));
    fs.add_file("fortunes.dat", fortune_file("1", {{"a"}}));
    fs.add_file("cookie.ans", "old\r\n", true);
    const std::vector<Finding> findings = check_directory(fs);
    EXPECT_EQ(check_status(findings), std::string(mode) == "2" ? 1 : 0) << mode;
    if (std::string(mode) == "2") {
      // Stops the test before findings[0] is read from an empty list.
      ASSERT_EQ(findings.size(), 1u);
      EXPECT_EQ(finding_text(findings[0]),
                "cookie.ans: The file cannot be opened for writing, so run modes 1 and 2 end "
                "with error 75 (access denied).");
    } else {
      EXPECT_TRUE(findings.empty());
    }
    // Holds for both modes: the old screen must survive whether or not the check tried to open it
    // for writing.
    EXPECT_EQ(fs.contents("cookie.ans"), "old\r\n");
    // Every handle the check opened must be closed again, including on the path where an open was
    // refused.
    EXPECT_EQ(fs.open_handles(), 0u);
  }
}

}  // namespace
}  // namespace quorlith::testing
