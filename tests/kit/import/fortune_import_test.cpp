#include "kit/import/fortune_import.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "support/board.h"
#include "support/memory_file_system.h"

namespace quorlith::testing {
namespace {

using std::string_literals::operator""s;  // NOLINT(misc-unused-using-decls)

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

TEST(ImportFortunes, CleansLinesForACp437Screen) {
  const struct {
    const char* what;
    std::string source_line;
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

TEST(IndexSaysRotated, ReadsTheFlagsWordOfTheHeader) {
  // version 2, 3 entries, longest 40, shortest 5, then the flags word.
  const std::string header = std::string("\0\0\0\x02\0\0\0\x03\0\0\0\x28\0\0\0\x05"s);
  EXPECT_TRUE(index_says_rotated(header + "\0\0\0\x04"s + "%\0\0\0"s));
  EXPECT_TRUE(index_says_rotated(header + "\0\0\0\x07"s));
  EXPECT_FALSE(index_says_rotated(header + "\0\0\0\x03"s));
  EXPECT_FALSE(index_says_rotated(header + "\x04\0\0\0"s));  // not big-endian 4
  EXPECT_FALSE(index_says_rotated(header + "\0\0\0"s));      // cut short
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

// The summary names what had no CP437 form; a control character among them would act on
// the sysop's terminal, so those are named by number alone.
TEST(ImportSummary, ShowsNoCharacterThatATerminalWouldObey) {
  const ImportResult result =
      import_fortunes({{"s", "a\xC2\x80 b\xC2\x92 c\xE2\x80\x8B d\xE2\x80\xAE e\xC2\xAD\n"}}, {});
  const std::vector<std::string> summary = import_summary(result, "out\x1b.dat", {});
  EXPECT_EQ(summary[0], "read 1 entry, wrote 1 to out?.dat, left out none.");
  EXPECT_EQ(summary[1],
            "5 characters have no CP437 form: U+0080 as ? (1), U+0092 as ? (1), U+00AD as ? (1), "
            "U+200B as ? (1), U+202E as ? (1).");
}

const std::vector<std::string> ENTRY = {"*", "1 s", "Text", "*"};

// Writes `lines` through a writer for "fortunes.dat" and finishes with a count of 1; returns
// what failed.
std::string write_through(MemoryFileSystem& fs, MemoryDirectoryCalls& directory,
                          const std::vector<std::string>& lines, bool replace) {
  FortuneFileWriter writer(fs, directory, "fortunes.dat", replace);
  if (std::string failure = writer.open(); !failure.empty()) {
    return failure;
  }
  for (const std::string& line : lines) {
    if (const std::uint32_t error = writer.put(line); error != 0) {
      return writer.write_failure(error);
    }
  }
  return writer.finish(1);
}

TEST(FortuneFileWriter, WritesTheCountThenTheEntriesUnderANewNameThenRenames) {
  MemoryFileSystem fs;
  MemoryDirectoryCalls directory(fs);
  EXPECT_EQ(write_through(fs, directory, ENTRY, false), "");
  EXPECT_EQ(fs.contents("fortunes.dat"), dos_lines({"1", "*", "1 s", "Text", "*"}));
  EXPECT_EQ(directory.created,
            (std::vector<std::string>{".fortunes.dat.1.tmp", ".fortunes.dat.2.tmp"}));
  EXPECT_EQ(directory.renamed, (std::vector<std::string>{".fortunes.dat.2.tmp -> fortunes.dat"}));
  EXPECT_EQ(directory.removed, (std::vector<std::string>{".fortunes.dat.1.tmp"}));
  EXPECT_TRUE(directory.access_copied.empty());
  EXPECT_EQ(fs.names(), std::vector<std::string>{"fortunes.dat"});
  EXPECT_EQ(fs.open_handles(), 0u);
}

// A collection of megabytes must not cost two system calls a line: the lines reach the file
// system in blocks, never more than a block at a time.
TEST(FortuneFileWriter, GathersTheLinesIntoBlocks) {
  MemoryFileSystem fs;
  MemoryDirectoryCalls directory(fs);
  const std::vector<std::string> lines(3000, std::string(48, 'p'));  // 150,000 bytes
  EXPECT_EQ(write_through(fs, directory, lines, false), "");
  std::vector<std::string> expected = lines;
  expected.insert(expected.begin(), "1");
  EXPECT_EQ(fs.contents("fortunes.dat"), dos_lines(expected));
  for (const char* name : {".fortunes.dat.1.tmp", ".fortunes.dat.2.tmp"}) {
    std::size_t writes = 0;
    for (const CallRecord& call : fs.calls_on(name)) {
      if (call.call == Call::write) {
        ++writes;
        EXPECT_LE(call.size, FORTUNE_WRITE_BLOCK);
      }
    }
    EXPECT_EQ(writes, name[14] == '1' ? 3u : 4u) << name;  // the count line, then 3 blocks
  }
}

TEST(FortuneFileWriter, LeavesTheTargetAsItWasAfterAFailure) {
  const std::string entries = ".fortunes.dat.1.tmp";
  const std::string whole = ".fortunes.dat.2.tmp";
  const struct {
    const char* what;
    Fault fault;
    std::string message;
  } cases[] = {
      {"disk full part way", Fault(Call::write, 1, 0, false, 7, entries),
       "cannot write fortunes.dat: error 61 (disk full)"},
      {"write fault", Fault(Call::write, 1, 29, false, 0, entries),
       "cannot write fortunes.dat: error 72 (device I/O error)"},
      {"close fails", Fault(Call::close, 1, 29, false, 0, entries),
       "cannot write fortunes.dat: error 72 (device I/O error)"},
      {"cannot create", Fault(Call::create, 1, 5, false, 0, entries),
       "cannot create a temporary file beside fortunes.dat: error 75 (access denied)"},
      {"cannot read the entries back", Fault(Call::read, 1, 30, false, 0, entries),
       "cannot write fortunes.dat: error 72 (device I/O error)"},
      {"second file full", Fault(Call::write, 2, 0, false, 3, whole),
       "cannot write fortunes.dat: error 61 (disk full)"},
      {"second file cannot be made", Fault(Call::create, 1, 5, false, 0, whole),
       "cannot create a temporary file beside fortunes.dat: error 75 (access denied)"},
  };
  for (const auto& c : cases) {
    for (const bool earlier : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (earlier ? ", replacing" : ""));
      MemoryFileSystem fs;
      MemoryDirectoryCalls directory(fs);
      if (earlier) {
        fs.add_file("fortunes.dat", "earlier\r\n");
      }
      fs.fail(c.fault);
      EXPECT_EQ(write_through(fs, directory, ENTRY, true), c.message);
      EXPECT_TRUE(directory.renamed.empty());
      EXPECT_EQ(fs.names(),
                earlier ? std::vector<std::string>{"fortunes.dat"} : std::vector<std::string>{});
      if (earlier) {
        EXPECT_EQ(fs.contents("fortunes.dat"), "earlier\r\n");
      }
      EXPECT_EQ(fs.open_handles(), 0u);
    }
  }
}

TEST(FortuneFileWriter, ReplacesAnExistingFileOnlyWhenAskedAndKeepsItsAccess) {
  MemoryFileSystem fs;
  MemoryDirectoryCalls directory(fs);
  fs.add_file("fortunes.dat", "earlier\r\n");
  EXPECT_TRUE(target_taken(fs, "fortunes.dat"));
  EXPECT_FALSE(target_taken(fs, "other.dat"));
  EXPECT_EQ(write_through(fs, directory, ENTRY, false),
            "fortunes.dat exists; give --force to replace it");
  EXPECT_EQ(fs.names(), std::vector<std::string>{"fortunes.dat"});
  EXPECT_EQ(fs.contents("fortunes.dat"), "earlier\r\n");
  EXPECT_EQ(write_through(fs, directory, ENTRY, true), "");
  EXPECT_EQ(fs.contents("fortunes.dat"), dos_lines({"1", "*", "1 s", "Text", "*"}));
  EXPECT_EQ(directory.access_copied,
            (std::vector<std::string>{"fortunes.dat -> .fortunes.dat.4.tmp"}));
}

}  // namespace
}  // namespace quorlith::testing
