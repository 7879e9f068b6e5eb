// The one test of quorlith-check's words: each kind of finding, as a record, and the exact
// sentence it prints.
#include "kit/check/finding_sentence.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace quorlith {
namespace {

// One row of an expectation table: the values a finding is built from and the exact text it must
// print. FindingValues is a variant, so rows for different kinds share this one type; which
// alternative a row holds is known only at run time, and record() checks it against the kind under
// test.
struct Worded {
  FindingValues values;
  std::string text;  // as printed, "file:line: Sentence."
};

// A finding of kind `K` with `values`, which are its group's.
template <Kind K>
Finding record(const std::string& file, std::uint32_t line, const FindingValues& values) {
  // std::visit hands the lambda the alternative the row holds, under its own type, since
  // Finding::of is given the plain values and not the variant. The lambda is compiled once for
  // each alternative, so both branches below must return the same type, Finding.
  return std::visit(
      [&](const auto& filled) {
        using Values = std::decay_t<decltype(filled)>;
        // The test has to be `if constexpr`: the lambda is also compiled for alternatives that do
        // not belong to K, and there the call with K and those values is left out of the build.
        // Which compiled copy runs depends on the row.
        if constexpr (Values::Kinds::has(K)) {
          return Finding::of(file, line, K, filled);
        } else {
          // ADD_FAILURE is used because GoogleTest's fatal FAIL() returns without a value, which a
          // function that returns a Finding does not allow. The failure is recorded and the run
          // goes on.
          ADD_FAILURE() << "a row gives the values of another kind";
          // A Finding is still owed to the caller, so this returns a pair that belongs together:
          // byte_order_mark goes with NoValues, as its row in the EveryFile test shows. The row is
          // already marked as failed by then.
          return Finding::of(file, line, Kind::byte_order_mark, found::NoValues{});
        }
      },
      values);
}

template <Kind K>
void expect_words(const std::string& file, std::uint32_t line, const std::vector<Worded>& table) {
  // EXPECT_EQ does not stop the loop, so one wrong sentence does not hide wrong ones further down
  // the same table.
  for (const Worded& row : table) {
    EXPECT_EQ(finding_text(record<K>(file, line, row.values)), row.text);
  }
}

// The words for a listed finding that sums up `later` lines after it.
template <Kind K>
void expect_later_words(const std::string& file, std::uint32_t line, const FindingValues& values,
                        std::uint64_t later, const std::string& text) {
  // The finding is built as for a single line and then given its count of later lines. That count
  // changes the whole sentence, not just its end: TallEntry{4, 30} alone names entry 4 and its 30
  // lines, but with 2 later lines neither number is printed.
  Finding finding = record<K>(file, line, values);
  finding.later_lines = later;
  EXPECT_EQ(finding_text(finding), text);
}

// Builds how a run ends from an error number and the set of run modes it strikes; the last member
// is 0 for all rows of this file. The set decides the wording: EVERY_RUN_MODE gives "every run
// ends", GENERATOR_RUN_MODES gives "run modes 1 to 5 end", and bits 1 and 4 give "run modes 1 and
// 4 end".
RunEnd ends(std::uint32_t error, RunModes modes) {
  return RunEnd{error, modes, 0};
}

// The error number picks the cause as well as the ending: 53 reads "The file is missing", 75 reads
// "The file cannot be opened".
TEST(CheckWording, FilesThatCannotBeOpened) {
  // The second row's quoted name differs from the file's own only by case, which brings in the
  // rename hint. The other rows vary the error and the run modes, so the three ways of naming the
  // modes are checked within one kind.
  expect_words<Kind::cannot_open>(
      "vpq.txt", 0,
      {{found::RunEndQuoting{ends(53, EVERY_RUN_MODE), ""},
        "vpq.txt: The file is missing, so every run ends with error 53 (file not "
        "found)."},
       {found::RunEndQuoting{ends(53, EVERY_RUN_MODE), "VPQ.TXT"},
        "vpq.txt: The file is missing (there is a \"VPQ.TXT\", but names differ by "
        "case here: rename it to vpq.txt), so every run ends with error 53 (file not "
        "found)."},
       {found::RunEndQuoting{ends(75, GENERATOR_RUN_MODES), ""},
        "vpq.txt: The file cannot be opened, so run modes 1 to 5 end with error 75 "
        "(access denied)."},
       {found::RunEndQuoting{ends(53, run_mode_bit(1) | run_mode_bit(4)), ""},
        "vpq.txt: The file is missing, so run modes 1 and 4 end with error 53 "
        "(file not found)."}});
  expect_words<Kind::cannot_open_for_writing>(
      "cookie.asc", 0,
      {{found::RunEnds{ends(75, run_mode_bit(1) | run_mode_bit(3))},
        "cookie.asc: The file cannot be opened for writing, so run modes 1 and 3 end "
        "with error 75 (access denied)."}});
}

// The names here are ones that exist but cannot be used as ordinary files: devices, FIFOs,
// directories, links and the lock file. NameKind supplies the noun, and for some kinds also the
// reason, so a FIFO and a device get different explanations under one kind of finding.
TEST(CheckWording, NamesThatAreNotPlainFiles) {
  // Each refused in run modes 1 and 5, as a run refuses it: with error 68 unless it says.
  const auto refused = [](std::uint32_t error = 68) {
    // Calling refused() gives error 68, refused(75) the same two modes with error 75. Modes 1 and
    // 5 are not neighbours, so the sentences print them as "1 and 5", not as a range.
    return ends(error, run_mode_bit(1) | run_mode_bit(5));
  };
  expect_words<Kind::input_not_a_file>(
      "fortunes.dat", 0,
      {{found::RunEndByName{refused(), NameKind::device},
        "fortunes.dat: This is a device, not a file, so the check does not read it, and "
        "a run does not read what the device gives: run modes 1 and 5 end with error 68 "
        "(device unavailable). Put the board's own file here."},
       {found::RunEndByName{refused(), NameKind::fifo},
        "fortunes.dat: This is a FIFO (named pipe), not a file, so the check does not "
        "read it, and a run does not read what another process writes into it: run "
        "modes 1 and 5 end with error 68 (device unavailable). Put the board's own file "
        "here."}});
  // The last row has no run end at all (std::nullopt): a run succeeds in writing to the null
  // device, so the sentence tells what happens to the screen and names neither an error nor a run
  // mode.
  expect_words<Kind::display_not_a_file>(
      "ren.asc", 0,
      {{found::ScreenNotAFile{refused(), NameKind::fifo},
        "ren.asc: The file is a FIFO (named pipe), which a run never writes a screen "
        "into, so run modes 1 and 5 end with error 68 (device unavailable). Remove it, "
        "and the next run creates the file."},
       {found::ScreenNotAFile{refused(75), NameKind::directory},
        "ren.asc: The file is a directory, which a run never writes a screen into, so "
        "run modes 1 and 5 end with error 75 (access denied). Remove it, and the next "
        "run creates the file."},
       {found::ScreenNotAFile{std::nullopt, NameKind::device},
        "ren.asc: The file is the null device: a run writes the screen to it, and "
        "callers see nothing of it."}});
  expect_words<Kind::link_refused>(
      "ren.asc", 0,
      {{found::RunEnds{refused(65)},
        "ren.asc: The name passes through a symbolic link that another account owns, "
        "which a run does not follow: the directory is controlled by another account, "
        "which could send a run's reads and writes to any file. So run modes 1 and 5 "
        "end with error 65 (link refused). Remove the link, or run the event as the "
        "account that owns the board."}});
  expect_words<Kind::display_has_other_names>(
      "ren.asc", 0,
      {{found::RunEndCounting{refused(65), 2},
        "ren.asc: The file has 2 names (hard links) in a directory that another account "
        "may write, which could have given any file, one of root's among them, a name "
        "here; a run refuses to write it, so run modes 1 and 5 end with error 65 (link "
        "refused). Remove this name, and the next run creates the file."}});
  // One kind covers two causes. A FIFO is described by what it is; NameKind::regular_file means
  // the name is an ordinary file, so the sentence blames the account's lack of write permission
  // instead.
  expect_words<Kind::lock_file_refused>(
      "quorlith.lck", 0,
      {{found::RunEndByName{refused(), NameKind::fifo},
        "quorlith.lck: The screens' lock file is a FIFO (named pipe), which a run cannot "
        "take its turn by, so run modes 1 and 5 end with error 68 (device unavailable). "
        "Remove it, and the next run makes it anew."},
       {found::RunEndByName{refused(75), NameKind::regular_file},
        "quorlith.lck: The screens' lock file cannot be opened for writing by the "
        "account checked, which a run cannot take its turn by, so run modes 1 and 5 end "
        "with error 75 (access denied). Remove it, and the next run makes it anew."}});
  // The permissions are an octal literal and are printed in octal with the leading zero: 0644
  // becomes "permissions 0644". Dropping the zero from the literal would make it decimal 644, a
  // different set of bits.
  expect_words<Kind::lock_file_readable>(
      "quorlith.lck", 0,
      {{found::LockBits{0644},
        "quorlith.lck: The screens' lock file quorlith.lck may be opened for reading "
        "(permissions 0644), so an account that may only read the screens can take a "
        "read lock on it that holds every run for 10 seconds and then ends it with "
        "error 70 (write-protected or in use). Take its read bits away (`chmod a-r "
        "quorlith.lck`)."}});
  expect_words<Kind::display_not_identified>(
      "ren.asc", 0,
      {{found::RunEnds{refused(57)},
        "ren.asc: The file system cannot tell which file this is, and a run that cannot "
        "tell it is none of the board's inputs does not empty it, so run modes 1 and 5 "
        "end with error 57 (general failure)."}});
  // The third member is the user id of the account checked, 0 in all rows, which is why the
  // sentences print "(user id 0)". The last two members hold account names and are filled in only
  // by the row that tests names.
  const auto directory = [](std::uint32_t owner, std::uint32_t permissions) {
    return found::DirectoryWriters{owner, permissions, 0, "", ""};
  };
  // The four directory sentences differ only in how they begin, so the shared ending is kept once.
  // It starts with a comma because it continues the opening clause.
  const std::string remedy =
      ", so another account can put links and files in place of the board's files and make "
      "every later run fail. Give the directory to the account the event runs as and let no "
      "other write it (`chown USER DIR && chmod go-w DIR`), or run the event as the board's "
      "own account.";
  const std::string belongs =
      "/srv/bbs: The board's directory belongs to user id 1001, not to the account checked "
      "(user id 0)" +
      remedy;
  const std::string everyone =
      "/srv/bbs: The board's directory can be written by every account, not only by the "
      "account checked (user id 0)" +
      remedy;
  const std::string group =
      "/srv/bbs: The board's directory can be written by the accounts of its group, not only "
      "by the account checked (user id 0)" +
      remedy;
  const std::string named =
      "/srv/bbs: The board's directory belongs to the account bbs, not to the account checked "
      "(root)" +
      remedy;
  // Owner 1001 is not the account checked, so ownership is reported. With owner 0 the write bits
  // decide: 01777 lets both group and others write, and the wider "every account" is printed; 0775
  // lets only the group write. The last row repeats the first with account names, which replace
  // the user ids in the sentence.
  expect_words<Kind::directory_open_to_others>(
      "/srv/bbs", 0,
      {{directory(1001, 0755), belongs},
       {directory(0, 01777), everyone},
       {directory(0, 0775), group},
       {found::DirectoryWriters{1001, 0755, 0, "bbs", "root"}, named}});
  // The flag chooses the sentence: true for a link whose target is printed as lying outside the
  // board's directory, false for a link that leads to no file, where no target is printed.
  expect_words<Kind::display_is_link>(
      "cookie.ans", 0,
      {{found::LinkTarget{"/srv/other/cookie.ans", true},
        "cookie.ans: The file is a symbolic link to \"/srv/other/cookie.ans\", outside "
        "the board's directory; a run writes the screen there, which is right only if "
        "the link is meant."},
       {found::LinkTarget{"", false},
        "cookie.ans: The file is a symbolic link that leads to no file; a run creates "
        "the file it names."}});
  expect_words<Kind::display_is_input>(
      "cookie.asc", 0,
      {{found::RunEndQuoting{ends(70, run_mode_bit(1) | run_mode_bit(3)), "fortunes.dat"},
        "cookie.asc: The file is \"fortunes.dat\" under another name (a link), which a "
        "run refuses to empty, so run modes 1 and 3 end with error 70 (write-protected "
        "or in use)."}});
  expect_words<Kind::cannot_create>(
      "banner.txt", 0,
      {{found::RunEnds{ends(75, run_mode_bit(1) | run_mode_bit(4))},
        "banner.txt: The file does not exist and its directory does not let it be "
        "created, so run modes 1 and 4 end with error 75 (access denied)."}});
}

TEST(CheckWording, TheConfigurationFile) {
  expect_words<Kind::no_run_mode_line>(
      "vpq.txt", 1,
      {{found::RunEnds{ends(62, EVERY_RUN_MODE)},
        "vpq.txt:1: There is no line 1 (the file is empty or begins with a 0x1A byte), "
        "so every run ends with error 62 (read past the end)."},
       {found::RunEnds{ends(15, EVERY_RUN_MODE)},
        "vpq.txt:1: Line 1 is longer than 32,750 bytes, so every run ends with error 15 "
        "(line too long)."}});
  // The number a run mode reads as is supplied beside its text, not worked out from it, so these
  // rows test wording and not the reading of numbers.
  const auto mode = [](const char* text, double number) {
    return found::RunModeRead{text, number};
  };
  expect_words<Kind::run_mode_too_large>(
      "vpq.txt", 1,
      {{found::RunEndQuoting{ends(6, EVERY_RUN_MODE), "1e39"},
        "vpq.txt:1: The run mode \"1e39\" is too large for the "
        "program's numbers, so every run ends with error 6 (overflow)."}});
  // The literal is split because a hex escape takes in every hex digit that follows: "\x017" would
  // be the single character 0x17, not 0x01 and then "7". The control byte is printed as "^A".
  expect_words<Kind::run_mode_out_of_range>(
      "vpq.txt", 1,
      {{mode("\x01"
             "7",
             0.5),
        "vpq.txt:1: The run mode \"^A7\" reads as 0.5, outside 1 to 6, so every run "
        "shows \"error in con.fig file\" and writes no display file."}});
  expect_words<Kind::run_mode_writes_nothing>(
      "vpq.txt", 1,
      {{mode("6", 6),
        "vpq.txt:1: The run mode \"6\" reads as 6, which writes no "
        "display file."}});
  expect_words<Kind::run_mode_not_whole>(
      "vpq.txt", 1,
      {{mode("2.5", 2.5),
        "vpq.txt:1: The run mode \"2.5\" reads as 2.5, not a whole "
        "number, so no display file is written."}});
  // The text is quoted as written, while the number decides which display files are named: "&H5"
  // with 5 gives only "ren.asc", and "1,5" with 1 gives all four.
  expect_words<Kind::run_mode_written_oddly>(
      "vpq.txt", 1,
      {{mode("&H5", 5),
        "vpq.txt:1: The run mode \"&H5\" reads as 5, which writes only "
        "\"ren.asc\"."},
       {mode("1,5", 1),
        "vpq.txt:1: The run mode \"1,5\" reads as 1, which writes all "
        "four display files."}});
  // The finding's line number picks the name of the line: 3 is "the frame line" here, 2 is "the
  // header line" in the next table. The count of 2 is printed as the lines the file does have.
  expect_words<Kind::configuration_line_short>(
      "vpq.txt", 3,
      {{found::RunEndCounting{ends(62, GENERATOR_RUN_MODES), 2},
        "vpq.txt:3: The file has only 2 lines, fewer than three, so run modes 1 to 5 end "
        "with error 62 (read past the end) when they read line 3, the frame line; run "
        "mode 6 is not affected."}});
  // With error 15 the line exists but is too long, so the sentence speaks of its length and the
  // count, passed as 0, is not printed.
  expect_words<Kind::configuration_line_short>(
      "vpq.txt", 2,
      {{found::RunEndCounting{ends(15, GENERATOR_RUN_MODES), 0},
        "vpq.txt:2: Line 2, the header line is longer than 32,750 bytes, so run modes 1 "
        "to 5 end with error 15 (line too long) when they read line 2, the header line; "
        "run mode 6 is not affected."}});
  // A width above 999 checks that numbers get a thousands separator: 1080 is printed as "1,080".
  expect_words<Kind::header_too_wide>(
      "vpq.txt", 2,
      {{found::Width{1080},
        "vpq.txt:2: The header line is 1,080 columns wide, so it wraps on an 80-column "
        "screen."}});
  // 80 columns is the narrowest width reported as wrapping; the summing sentence for entries puts
  // the limit as "wider than 79 columns".
  expect_words<Kind::frame_too_wide>(
      "vpq.txt", 3,
      {{found::Width{80},
        "vpq.txt:3: The frame line is 80 columns wide, so it wraps on an 80-column "
        "screen."}});
}

TEST(CheckWording, EveryFile) {
  // The two members are the line feeds on this line and the number of later lines like it. {1, 0}
  // tests the singular and no mention of later lines; {3, 2} tests the plural and "and so do 2
  // later lines". Here the later lines are part of the values, not of the finding's later_lines.
  expect_words<Kind::line_feeds>(
      "vpq.txt", 1,
      {{found::LineFeeds{1, 0},
        "vpq.txt:1: This line holds 1 line feed with no carriage return before it "
        "(LF-only line ends), which the program does not take as a line end, so it "
        "reads the text around it as one line. `quorlith-check --fix` gives the file CR "
        "LF line ends, keeping the original as vpq.txt.orig."},
       {found::LineFeeds{3, 2},
        "vpq.txt:1: This line holds 3 line feeds with no carriage return before it "
        "(LF-only line ends), which the program does not take as a line end, so it "
        "reads the text around it as one line, and so do 2 later lines. "
        "`quorlith-check --fix` gives the file CR LF line ends, keeping the original "
        "as vpq.txt.orig."}});
  // The same kind for another file, to check that the name of the kept copy follows the finding's
  // file: fortunes.dat.orig, not vpq.txt.orig.
  expect_words<Kind::line_feeds>(
      "fortunes.dat", 4,
      {{found::LineFeeds{1, 0},
        "fortunes.dat:4: This line holds 1 line feed with no carriage return before it "
        "(LF-only line ends), which the program does not take as a line end, so it "
        "reads the text around it as one line. `quorlith-check --fix` gives the file CR "
        "LF line ends, keeping the original as fortunes.dat.orig."}});
  expect_words<Kind::unix_fortune_file>(
      "fortunes.dat", 1,
      {{found::UnixSeparators{431},
        "fortunes.dat:1: The file is a Unix fortune collection copied as it is: LF-only "
        "line ends, 431 lines \"%\" between its entries and no count line, none of "
        "which the program reads; `quorlith-check --fix` makes the fortune file from it "
        "with quorlith-import's rules, keeping the collection as fortunes.dat.orig."}});
  // The flag says that the count is a lower bound, so 1048576 with true prints "1,048,576 bytes or
  // more", while 6 with false prints the plain count.
  expect_words<Kind::hidden_by_end_of_text>(
      "fortunes.dat", 10,
      {{found::HiddenBytes{6, false},
        "fortunes.dat:10: A 0x1A byte (end of text) ends the file here for the program, "
        "which never reads the 6 bytes after it."},
       {found::HiddenBytes{1048576, true},
        "fortunes.dat:10: A 0x1A byte (end of text) ends the file here for the program, "
        "which never reads the 1,048,576 bytes or more after it."}});
  expect_words<Kind::byte_order_mark>(
      "vpq.txt", 1,
      {{found::NoValues{},
        "vpq.txt:1: The file begins with a UTF-8 byte order mark (the bytes EF BB BF), "
        "which the program reads as text at the start of line 1; `quorlith-check --fix` "
        "removes it, keeping the original as vpq.txt.orig."}});
  // A byte order mark inside quoted text is printed as "<byte order mark>", since it would
  // otherwise be invisible. The literal is split so that the "1" is not taken as another digit of
  // the last hex escape.
  expect_words<Kind::run_mode_out_of_range>(
      "vpq.txt", 1,
      {{found::RunModeRead{"\xEF\xBB\xBF"
                           "1",
                           0},
        "vpq.txt:1: The run mode \"<byte order mark>1\" reads as 0, outside 1 to 6, so "
        "every run shows \"error in con.fig file\" and writes no display file."}});
  // The sysop's own word, as the line has it and as a caller's screen draws its bytes.
  expect_words<Kind::utf8_text>(
      "info.bbs", 2,
      {{found::Utf8Lines{"Welcome to the Caf\xC3\xA9 board", 3},
        "info.bbs:2: This line is UTF-8 text, and so are 3 later lines, which a caller's "
        "CP437 screen shows as other characters (\"Caf\xC3\xA9\" as "
        "\"Caf\xE2\x94\x9C\xE2\x8C\x90\"); `quorlith-check --fix` writes it in CP437 "
        "as quorlith-import does, keeping the original as info.bbs.orig."}});
  // The word under test is 40 copies of one three-byte character, 120 bytes with no space to break
  // at. `drawn` is what a CP437 screen makes of the part that is quoted.
  std::string frame;
  std::string drawn;
  // Only the first 8 characters go into `drawn`. A CP437 screen draws one character for each byte,
  // so 8 characters of 3 bytes become 24 drawn ones.
  for (int i = 0; i < 40; ++i) {
    frame += "\xE2\x95\x90";
    drawn += i < 8 ? "\xCE\x93\xC3\xB2\xC3\x89" : "";
  }
  // Only the word with the non-ASCII character is quoted, not the line. For the long word the
  // quote stops at 24 bytes, which is exactly 8 characters of 3 bytes, so no character is cut in
  // half and `drawn` matches the quoted part.
  expect_words<Kind::utf8_text>(
      "fortunes.dat", 7,
      {{found::Utf8Lines{"A na\xC3\xAFve thought", 0},
        "fortunes.dat:7: This line is UTF-8 text, which a caller's CP437 screen shows as "
        "other characters (\"na\xC3\xAFve\" as \"na\xE2\x94\x9C\xC2\xBBve\"); "
        "`quorlith-check --fix` writes it in CP437 as quorlith-import does, keeping the "
        "original as fortunes.dat.orig."},
       // A long word is cut to a few whole characters.
       {found::Utf8Lines{frame, 0},
        ("fortunes.dat:7: This line is UTF-8 text, which a caller's CP437 screen shows "
         "as other characters (\"" +
         frame.substr(0, 24) + "\" as \"" + drawn +
         "\"); `quorlith-check --fix` writes it in CP437 as quorlith-import does, "
         "keeping the original as fortunes.dat.orig.")}});
  // The limit of 21 is the 24-line screen less the header and the two frame lines: 24 - 1 - 2 =
  // 21.
  expect_words<Kind::entry_too_tall>(
      "fortunes.dat", 12,
      {{found::TallEntry{4, 30},
        "fortunes.dat:12: Entry 4, which begins here, has 30 lines, more than the 21 "
        "that fit a 24-line screen under the header and between the frame lines, so its "
        "first lines scroll off."}});
  expect_later_words<Kind::entry_too_tall>(
      "fortunes.dat", 12, found::TallEntry{4, 30}, 2,
      "fortunes.dat:12: This line and 2 more lines after it begin entries of more "
      "than 21 lines, which scroll off a 24-line screen.");
  expect_words<Kind::separator_look_alike>(
      "info.bbs", 1,
      {{found::LookAlikeLine{" *"},
        "info.bbs:1: \" *\" looks like a separator line but is not one, since only "
        "\"*\" alone is, so the program reads it as text."}});
  expect_later_words<Kind::separator_look_alike>(
      "info.bbs", 1, found::LookAlikeLine{" *"}, 3,
      "info.bbs:1: This line and 3 more lines after it look like separator lines and "
      "are not.");
}

TEST(CheckWording, TheCountAndItsDraw) {
  // A count line's draw, of a file of 38 entries unless it says, that leaves no entry out.
  const auto count = [](const char* text, double number, EntryRange draws,
                        const std::vector<FailingEntries>& failing = {}) {
    return found::Draw{text, number, 38, draws, failing, {}, Stage::plain};
  };
  // One group of failures: the error, the step at which it strikes, the entry numbers and how many
  // of the day's ticks draw them.
  const FailingEntries past_end{62, Step::scan_for_entry, {40}, 39320};
  const FailingEntries no_skipped_line{62, Step::read_skipped_line, {39}, 39320};
  // Groups with the same error are joined: entries 39 and 40 both fail with 62, on 39,320 + 39,320
  // = 78,640 ticks, 5.0% of 1,573,040. Different errors keep their own clauses, but their ticks
  // are still added: 524,346 + 1 = 524,347. In the last row 4, 5, 6 become "4 to 6", 1 and 2 stay
  // separate, and 12 and 14 are cut to "2 more ranges"; 7 ticks would round to 0.0%, so it says
  // "less than 0.1%".
  expect_words<Kind::count_differs_from_entries>(
      "fortunes.dat", 1,
      {{count("40", 40, {1, 40}, {past_end, no_skipped_line}),
        "fortunes.dat:1: The count says 40, the file has 38 entries: entries 39 and 40 "
        "fail with error 62 (read past the end), on 78,640 of the day's 1,573,040 ticks "
        "(5.0%)."},
       {found::Draw{
            "3",
            3,
            1,
            {1, 3},
            {{15, Step::scan_for_entry, {3}, 524346}, {62, Step::read_skipped_line, {2}, 1}},
            {},
            Stage::plain},
        "fortunes.dat:1: The count says 3, the file has 1 entry: entry 3 fails with "
        "error 15 (line too long) and entry 2 fails with error 62 (read past the end), "
        "on 524,347 of the day's 1,573,040 ticks (33.3%)."},
       {found::Draw{"2", 2, 3, {1, 2}, {}, {{3, 3}}, Stage::plain},
        "fortunes.dat:1: The count says 2, the file has 3 entries: entry 3 is never "
        "drawn."},
       {found::Draw{"9",
                    9,
                    0,
                    {1, 9},
                    {{62, Step::scan_for_entry, {1, 2, 4, 5, 6, 8, 10, 12, 14}, 7}},
                    {},
                    Stage::plain},
        "fortunes.dat:1: The count says 9, the file has no entry: entries 1, 2, 4 to 6, "
        "8, 10 and 2 more ranges fail with error 62 (read past the end), on 7 of the day's "
        "1,573,040 ticks (less than 0.1%)."}});
  // This and the next two kinds all read as 0 and draw entry 1; they differ in what the line
  // holds. An empty line is not quoted, "many" is called not a number, and "0.0" is a number that
  // happens to be zero.
  expect_words<Kind::count_empty>(
      "fortunes.dat", 1,
      {{count("", 0, {1, 1}),
        "fortunes.dat:1: The count line is empty, so it reads as 0 and every draw gives "
        "entry 1."}});
  expect_words<Kind::count_not_a_number>(
      "fortunes.dat", 1,
      {{count("many", 0, {1, 1}),
        "fortunes.dat:1: The count line \"many\" is not a number, so it reads as 0 and "
        "every draw gives entry 1."}});
  expect_words<Kind::count_reads_as_zero>(
      "fortunes.dat", 1,
      {{count("0.0", 0, {1, 1}),
        "fortunes.dat:1: The count \"0.0\" reads as 0, so every draw gives entry 1."}});
  // Entry numbers may be zero or negative, so the types that hold them must be signed. 1,573,039
  // of 1,573,040 ticks would round to 100.0%, which would be false with one tick left, so the
  // sentence says "more than 99.9%".
  expect_words<Kind::count_negative>(
      "fortunes.dat", 1,
      {{count("-2", -2, {-1, 1}, {{62, Step::scan_for_entry, {-1, 0}, 1573039}}),
        "fortunes.dat:1: The count \"-2\" is negative, so the draw gives entry numbers from -1 "
        "to 1: entries -1 and 0 fail with error 62 (read past the end), on 1,573,039 of the "
        "day's 1,573,040 ticks (more than 99.9%)."}});
  // When the failing ticks equal TICKS_PER_DAY the share is replaced by "on every tick of the
  // day". A draw range of one entry, {1, 1}, is worded "only entry 1" instead of "entries 1 to 1".
  expect_words<Kind::count_not_whole>(
      "fortunes.dat", 1,
      {{count("3.5", 3.5, {1, 4}, {{62, Step::scan_for_entry, {4}, TICKS_PER_DAY}}),
        "fortunes.dat:1: The count \"3.5\" is not a whole number, so the draw gives "
        "entries 1 to 4: entry 4 fails with error 62 (read past the end), on every tick "
        "of the day."},
       {count("0.5", 0.5, {1, 1}),
        "fortunes.dat:1: The count \"0.5\" is not a whole number, so the draw gives only "
        "entry 1."}});
  // The undrawn entries are given as inclusive ranges and counted: {2, 2}, {5, 9} and {1600000,
  // 1600000} make 1 + 5 + 1 = 7, and the sentence names just the first and last of them. A single
  // undrawn entry is named itself.
  expect_words<Kind::entries_never_drawn>(
      "fortunes.dat", 1,
      {{found::Draw{"1600000",
                    1600000,
                    1600000,
                    {1, 1573040},
                    {},
                    {{2, 2}, {5, 9}, {1600000, 1600000}},
                    Stage::plain},
        "fortunes.dat:1: The count says 1,600,000, but the draw over the day's 1,573,040 "
        "ticks never gives 7 entries, between entry 2 and entry 1,600,000."},
       {found::Draw{"1600000", 1600000, 1600000, {1, 1573040}, {}, {{7, 7}}, Stage::plain},
        "fortunes.dat:1: The count says 1,600,000, but the draw over the day's 1,573,040 "
        "ticks never gives entry 7."}});
  // A count too large to hold gives no draw to describe, so the values are a run end with the
  // quoted text and not a found::Draw.
  expect_words<Kind::count_too_large>(
      "fortunes.dat", 1,
      {{found::RunEndQuoting{ends(6, GENERATOR_RUN_MODES), "1e39"},
        "fortunes.dat:1: The count \"1e39\" is too large for the program's numbers, so "
        "run modes 1 to 5 end with error 6 (overflow)."}});
  expect_words<Kind::no_count_line>(
      "fortunes.dat", 1,
      {{found::RunEnds{ends(62, GENERATOR_RUN_MODES)},
        "fortunes.dat:1: There is no count line (the file is empty or begins with a 0x1A "
        "byte), so run modes 1 to 5 end with error 62 (read past the end)."}});
}

TEST(CheckWording, TheEntries) {
  // found::Entry carries only an entry number and also serves entry_without_text, so the kind, not
  // the type of the values, chooses the sentence.
  expect_words<Kind::skipped_line_is_separator>(
      "fortunes.dat", 3,
      {{found::Entry{1},
        "fortunes.dat:3: The skipped line of entry 1 is itself a separator line \"*\", "
        "which the program skips without taking it as the end of the entry, so entry 1 "
        "shows the lines after it."}});
  // One later line tests the singular, "1 more line after it"; the other summing rows use 2, 3 or
  // 4.
  expect_later_words<Kind::skipped_line_is_separator>(
      "fortunes.dat", 3, found::Entry{1}, 1,
      "fortunes.dat:3: This line and 1 more line after it are separator lines "
      "standing as skipped lines.");
  // The second member is the error that a draw of this entry ends with. No run modes are given,
  // because the failure depends on which entry is drawn.
  expect_words<Kind::entry_not_closed>(
      "fortunes.dat", 8,
      {{found::UnclosedEntry{3, 62},
        "fortunes.dat:8: Entry 3, which begins here, is not closed by a separator line "
        "\"*\", so a draw of it ends with error 62 (read past the end)."}});
  expect_words<Kind::reading_stops>(
      "fortunes.dat", 7,
      {{found::ReadingStops{15},
        "fortunes.dat:7: This line is longer than 32,750 bytes, and the program reads "
        "no further, so every draw that reaches it ends with error 15 (line too "
        "long)."}});
  // Takes the same values as unix_fortune_file, but words them for a file that is not called a
  // plain copy of a Unix collection, and so speaks of keeping "the original" and not "the
  // collection".
  expect_words<Kind::unix_separators>(
      "fortunes.dat", 2,
      {{found::UnixSeparators{3},
        "fortunes.dat:2: The file has no separator line \"*\" but 3 lines \"%\", the "
        "separator of Unix fortune files; `quorlith-check --fix` makes the fortune file "
        "from it with quorlith-import's rules, keeping the original as "
        "fortunes.dat.orig."}});
  expect_words<Kind::entry_without_text>(
      "fortunes.dat", 5,
      {{found::Entry{1234},
        "fortunes.dat:5: Entry 1,234 has no text lines, so callers see only the frame "
        "lines."}});
  expect_later_words<Kind::entry_without_text>(
      "fortunes.dat", 5, found::Entry{1234}, 2,
      "fortunes.dat:5: This line and 2 more lines after it are entries with no text "
      "lines.");
  // The members are the entry number and the width in columns. Both are left out of the summing
  // sentence that follows, which has to hold for several lines at once.
  expect_words<Kind::entry_line_too_wide>(
      "fortunes.dat", 4,
      {{found::EntryWidth{1, 80},
        "fortunes.dat:4: This line of entry 1 is 80 columns wide, so it wraps on an "
        "80-column screen."}});
  expect_later_words<Kind::entry_line_too_wide>(
      "fortunes.dat", 4, found::EntryWidth{1, 80}, 4,
      "fortunes.dat:4: This line and 4 more lines after it are wider than 79 columns "
      "and wrap on an 80-column screen.");
}

// The run modes that the template's failures strike, 1 and 4, held as bits of one set; both run
// ends in the test below use it and print "run modes 1 and 4".
constexpr RunModes BANNER_RUN_MODES = run_mode_bit(1) | run_mode_bit(4);

TEST(CheckWording, TheBannerTemplate) {
  expect_words<Kind::template_line_too_wide>(
      "info.bbs", 2,
      {{found::Width{85},
        "info.bbs:2: This template line is 85 columns wide, so it wraps on an 80-column "
        "screen."}});
  expect_words<Kind::template_not_ended>(
      "info.bbs", 0,
      {{found::RunEnds{ends(62, BANNER_RUN_MODES)},
        "info.bbs: The file has no separator line \"*\" to end the template part, so run "
        "modes 1 and 4 end with error 62 (read past the end) after copying all of it to "
        "\"banner.txt\"."}});
  // Here a particular line is at fault, so its number is printed. The error is 15 for the line's
  // length, where the missing separator above gives 62.
  expect_words<Kind::template_reading_stops>(
      "info.bbs", 2,
      {{found::RunEnds{ends(15, BANNER_RUN_MODES)},
        "info.bbs:2: This line is longer than 32,750 bytes before the template part has "
        "ended, so run modes 1 and 4 end with error 15 (line too long)."}});
}

}  // namespace
}  // namespace quorlith
