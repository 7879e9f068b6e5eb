// quorlith-check --fix: the mended bytes, the files it replaces and keeps, what it refuses,
// in-process on the in-memory platform, and once as the built binary on a real directory.
#include "kit/check/check_fix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "kit/check/check_tool.h"
#include "kit/import/fortune_import.h"
#include "support/board.h"
#include "support/memory_file_system.h"
#include "support/run_binary.h"
#include "support/temporary_directory.h"

namespace quorlith::testing {
namespace {

// The in-memory board a test sets up and then inspects. The platform works on the very members
// declared above it: a test puts files and faults into fs, runs fix(), and reads the effects back
// from fs, directory, process and console. Members are built in the order they are declared, so fs
// has to stay ahead of directory, and platform has to stay last.
struct Tool {
  MemoryFileSystem fs;
  MemoryDirectoryCalls directory{fs};
  MemoryProcess process;
  StringConsole console;
  KitPlatform platform{fs, directory, process, console};

  // Runs the whole check with --fix and hands back its exit status. Only the two text outputs are
  // cleared, so each run's messages can be compared alone. The files and the lists in directory
  // carry on from run to run, which lets a test show that a second run creates nothing.
  int fix() {
    process.output.clear();
    console.text.clear();
    return check_tool(platform, {"--fix"});
  }
};

// ---- The bytes

TEST(MendText, MendsLineEndsTheByteOrderMarkAndUtf8AndMendsNothingTwice) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string mended;
    TextMending done;
  };
  const Case cases[] = {
      {"LF-only line ends", "3\nHeader\n-=-\n", "3\r\nHeader\r\n-=-\r\n", {false, 3, 0}},
      {"a mix: only the LF alone changes", "a\r\nb\nc\rd", "a\r\nb\r\nc\rd", {false, 1, 0}},
      {"the byte order mark",
       "\xEF\xBB\xBF"
       "3\r\n",
       "3\r\n",
       {true, 0, 0}},
      {"UTF-8 lines, a CP437 line kept",
       "Caf\xC3\xA9\r\n\xC4\xC4\r\n\xE2\x80\x9Cx\xE2\x80\x9D\n",
       "Caf\x82\r\n\xC4\xC4\r\n\"x\"\r\n",
       {false, 1, 2}},
      {"colour codes stay",
       "\x1B[1m\xE2\x94\x80\x1B[0m\r\n",
       "\x1B[1m\xC4\x1B[0m\r\n",
       {false, 0, 1}},
      {"nothing after 0x1A",
       "a\nb\x1A"
       "c\nd\xC3\xA9",
       "a\r\nb\x1A"
       "c\nd\xC3\xA9",
       {false, 1, 0}},
      {"a good file", "1\r\n*\r\n#\r\nx\r\n*\r\n", "1\r\n*\r\n#\r\nx\r\n*\r\n", {false, 0, 0}},
      {"empty", "", "", {false, 0, 0}},
      {"CR at the end, then 0x1A", "a\r\x1A\n", "a\r\x1A\n", {false, 0, 0}},
      {"a lone CR before an LF-only line", "a\rb\nc", "a\rb\r\nc", {false, 1, 0}},
      {"a line too long to mend stays UTF-8",
       std::string(MOST_MENDED_LINE + 1, 'x') + "\xC3\xA9\n\xC3\xA9",
       std::string(MOST_MENDED_LINE + 1, 'x') + "\xC3\xA9\r\n\x82",
       {false, 1, 1}},
  };
  for (const Case& c : cases) {
    TextMending done;
    const std::string mended = mend_text(c.bytes, done);
    EXPECT_EQ(mended, c.mended) << c.what;
    EXPECT_EQ(done.byte_order_mark, c.done.byte_order_mark) << c.what;
    EXPECT_EQ(done.line_feeds, c.done.line_feeds) << c.what;
    EXPECT_EQ(done.utf8_lines, c.done.utf8_lines) << c.what;
    // Cut into two pieces anywhere, or into single bytes, the stream mends the same. A line
    // too long to mend is cut where its ends and the mending limit are, not at every byte,
    // which would take each of its hundred thousand cuts through the whole line.
    std::vector<std::size_t> cuts;
    for (std::size_t cut = 0; cut <= c.bytes.size(); ++cut) {
      const bool near_an_edge = c.bytes.size() <= 256 || cut <= 16 || c.bytes.size() - cut <= 16 ||
                                (cut + 4 >= MOST_MENDED_LINE && cut <= MOST_MENDED_LINE + 4);
      if (near_an_edge) {
        cuts.push_back(cut);
      }
    }
    for (const std::size_t cut : cuts) {
      std::string streamed;
      TextMender mender(streamed);
      mender.take(std::string_view(c.bytes).substr(0, cut));
      mender.take(std::string_view(c.bytes).substr(cut));
      mender.finish();
      EXPECT_EQ(streamed, c.mended) << c.what << ", cut at " << cut;
      EXPECT_EQ(mender.done().line_feeds, c.done.line_feeds) << c.what << ", cut at " << cut;
      EXPECT_EQ(mender.done().utf8_lines, c.done.utf8_lines) << c.what << ", cut at " << cut;
    }
    std::string bytewise;
    TextMender by_byte(bytewise);
    for (const char byte : c.bytes) {
      by_byte.take(std::string_view(&byte, 1));
    }
    by_byte.finish();
    EXPECT_EQ(bytewise, c.mended) << c.what;
    TextMending again;
    EXPECT_EQ(mend_text(mended, again), mended) << c.what;
    EXPECT_EQ(again.line_feeds + again.utf8_lines, 0u) << c.what;
  }
}

// A strfile index: version, count, longest, shortest, flags, the delimiter and padding,
// then count + 1 offsets.
std::string index_of(std::uint32_t version, std::uint32_t count, std::size_t offset_size) {
  std::string bytes;
  // Each word is written high byte first, whatever the byte order of the host. With the four bytes
  // added below, the header is 24 bytes long, so version 2 with 3 entries and 4-byte offsets makes
  // 24 + 4 * 4 = 40 bytes.
  for (const std::uint32_t word : {version, count, 40u, 10u, 0u}) {
    for (int shift = 24; shift >= 0; shift -= 8) {
      bytes += static_cast<char>((word >> shift) & 0xFF);
    }
  }
  // The length is given because the string would otherwise end at the first NUL and lose the
  // padding.
  bytes += std::string("%\0\0\0", 4);
  return bytes + std::string((count + 1) * offset_size, '\0');
}

TEST(CopiedCollection, IsToldFromAFortuneFile) {
  EXPECT_TRUE(is_unix_collection("A proverb.\n%\nAnother.\n%\n"));
  EXPECT_TRUE(is_unix_collection("A proverb.\r\n%\r\nAnother.\r\n"));
  EXPECT_FALSE(is_unix_collection(fortune_file("1", {{"100%", "%"}})));
  EXPECT_FALSE(is_unix_collection("%%\n 100 %\n"));
}

// ---- The board

TEST(CheckFix, MendsEachInputKeepsItsOriginalAndChangesNothingTheSecondTime) {
  Tool tool;
  const std::string vpq =
      "\xEF\xBB\xBF"
      "3\nHeader\n-=-\n";
  const std::string fortunes = fortune_file("3", {{"Caf\xC3\xA9 au lait"}, {"Tea"}});
  tool.fs.add_file("vpq.txt", vpq);
  tool.fs.add_file("fortunes.dat", fortunes);
  tool.fs.add_file("cookie.asc", "old\r\n");
  EXPECT_EQ(tool.fix(), 0) << tool.process.output;
  EXPECT_EQ(tool.process.output,
            "vpq.txt: Mended by --fix: the byte order mark removed and 3 LF-only line ends made "
            "CR LF; the original is kept as vpq.txt.orig.\n"
            "fortunes.dat: Mended by --fix: 1 line of UTF-8 text written in CP437 and the count "
            "line set from \"3\" to 2, the number of entries; the original is kept as "
            "fortunes.dat.orig.\n");
  EXPECT_EQ(tool.console.text, "board .: no findings for run mode 3\n");
  EXPECT_EQ(tool.fs.contents("vpq.txt"), dos_lines({"3", "Header", "-=-"}));
  EXPECT_EQ(tool.fs.contents("vpq.txt.orig"), vpq);
  EXPECT_EQ(tool.fs.contents("fortunes.dat"), fortune_file("2", {{"Caf\x82 au lait"}, {"Tea"}}));
  EXPECT_EQ(tool.fs.contents("fortunes.dat.orig"), fortunes);
  EXPECT_EQ(tool.fs.contents("cookie.asc"), "old\r\n") << "no display file is written";
  // The mended file has the permissions of the file it stands in for; it takes the name's
  // place in one swap, and the file read itself is kept. A count line set anew makes a
  // second file of the mended one, which takes the name's place.
  EXPECT_EQ(tool.directory.access_given,
            (std::vector<std::string>{".vpq.txt.1.tmp: 0644", ".fortunes.dat.2.tmp: 0644",
                                      ".fortunes.dat.3.tmp: 0644"}));
  EXPECT_EQ(
      tool.directory.renamed,
      (std::vector<std::string>{".vpq.txt.1.tmp <-> vpq.txt", ".vpq.txt.1.tmp -> vpq.txt.orig",
                                ".fortunes.dat.3.tmp <-> fortunes.dat",
                                ".fortunes.dat.3.tmp -> fortunes.dat.orig"}));
  EXPECT_EQ(tool.directory.removed, std::vector<std::string>{".fortunes.dat.2.tmp"});

  const std::vector<std::string> names = tool.fs.names();
  EXPECT_EQ(tool.fix(), 0);
  EXPECT_EQ(tool.process.output, "");
  EXPECT_EQ(tool.fs.names(), names);
  EXPECT_EQ(tool.directory.created.size(), 3u);
}

TEST(CheckFix, MakesTheFortuneFileFromACopiedCollectionAsTheImportDoes) {
  const std::string collection = "A stitch in time\nsaves nine.\n%\nWaste not, want not.\n%\n";
  std::string imported;
  // The collection goes in under the name "fortunes.dat" because the import puts the source's name
  // into the title line of each entry.
  for (const std::string& line : import_fortunes({{"fortunes.dat", collection}}, {}).lines) {
    imported += line + "\r\n";
  }
  Tool tool;
  tool.fs.add_file("vpq.txt", dos_lines({"3", "Header", "-=-"}));
  tool.fs.add_file("fortunes.dat", collection);
  EXPECT_EQ(tool.fix(), 0) << tool.process.output;
  EXPECT_EQ(tool.process.output,
            "fortunes.dat: Mended by --fix: made again by the import from the Unix fortune "
            "collection it held, with 2 entries; the original is kept as fortunes.dat.orig.\n");
  EXPECT_EQ(tool.fs.contents("fortunes.dat"), imported);
  EXPECT_EQ(tool.fs.contents("fortunes.dat.orig"), collection);

  // The index of the collection "fortunes", copied as the fortune file, with the collection
  // beside it: rotated, as its flags say.
  Tool indexed;
  indexed.fs.add_file("vpq.txt", dos_lines({"3", "Header", "-=-"}));
  std::string index = index_of(2, 1, 4);
  // Byte 19 is the low byte of the fifth word, the flags, which fills bytes 16 to 19. The value 4
  // marks the text as rotated by 13 letters, so "Jnfgr abg." has to come out as "Waste not.",
  // under a title that names the collection and not the index.
  index[19] = '\x04';
  indexed.fs.add_file("fortunes.dat", index);
  indexed.fs.add_file("fortunes", "Jnfgr abg.\n%\n");
  EXPECT_EQ(indexed.fix(), 0) << indexed.process.output;
  EXPECT_EQ(indexed.fs.contents("fortunes.dat"),
            dos_lines({"1", "*", "1 fortunes", "Waste not.", "*"}));
}

TEST(CheckFix, LeavesWhatItCannotMendAsItWasAndSaysWhy) {
  struct Case {
    const char* what;
    void (*arrange)(Tool&);
    std::string line;
  };
  const Case cases[] = {
      {"a symbolic link",
       [](Tool& tool) {
         NameFacts link;
         link.kind = NameKind::symbolic_link;
         link.leads_to = NameKind::regular_file;
         link.resolved = "/elsewhere/vpq.txt";
         tool.fs.set_kind("vpq.txt", link);
       },
       "vpq.txt: Not mended by --fix: it is a symbolic link, which --fix does not follow; mend "
       "the file it leads to."},
      {"a directory that takes no new file", [](Tool& tool) { tool.fs.deny_new_files(); },
       "vpq.txt: Not mended by --fix: no new file can be made beside it: error 75 (access "
       "denied)."},
      {"a full disk", [](Tool& tool) { tool.fs.fail(Fault(Call::write, 1, 0, false, 1)); },
       "vpq.txt: Not mended by --fix: the mended file cannot be written: error 61 (disk "
       "full)."},
  };
  const std::string vpq = "3\nHeader\n-=-\n";
  for (const Case& c : cases) {
    Tool tool;
    tool.fs.add_file("vpq.txt", vpq);
    tool.fs.add_file("fortunes.dat", fortune_file("1", {{"Tea"}}));
    c.arrange(tool);
    const std::vector<std::string> names = tool.fs.names();
    EXPECT_EQ(tool.fix(), 1) << c.what << ": the line ends still fail";
    EXPECT_EQ(tool.process.output.substr(0, tool.process.output.find('\n')), c.line) << c.what;
    EXPECT_NE(tool.process.output.find("vpq.txt:1: This line holds 3 line feeds"),
              std::string::npos)
        << c.what << ": the finding stays\n"
        << tool.process.output;
    EXPECT_EQ(tool.fs.names(), names) << c.what;
    EXPECT_EQ(tool.fs.contents("vpq.txt"), vpq) << c.what;
  }
}

TEST(CheckFix, LeavesTallEntriesAndCountsWithNoEntryToFindings) {
  Tool tool;
  tool.fs.add_file("vpq.txt", dos_lines({"3", "Header", "-=-"}));
  const std::string tall = fortune_file("1", {std::vector<std::string>(30, "line")});
  tool.fs.add_file("fortunes.dat", tall);
  // An entry that is too tall brings a finding but no failure, so the status stays 0 and the file
  // keeps its bytes.
  EXPECT_EQ(tool.fix(), 0);
  EXPECT_EQ(
      tool.process.output.rfind("fortunes.dat:4: Entry 1, which begins here, has 30 lines", 0), 0u)
      << tool.process.output;
  EXPECT_EQ(tool.fs.contents("fortunes.dat"), tall);

  Tool empty;
  empty.fs.add_file("vpq.txt", dos_lines({"3", "Header", "-=-"}));
  empty.fs.add_file("fortunes.dat", dos_lines({"2", "*"}));
  // The count is 2 with no entry below it. It is not rewritten to 0, no original is set aside, and
  // the status 1 tells that the board still fails.
  EXPECT_EQ(empty.fix(), 1);
  EXPECT_EQ(empty.process.output.find("Mended"), std::string::npos) << empty.process.output;
  EXPECT_FALSE(empty.fs.exists("fortunes.dat.orig"));
}

// ---- A board another account may write

// The new files get the original's permission bits without set-user, set-group or sticky
// bits; root gives them its owner only when that owner is root or owns the directory.
TEST(CheckFix, GivesTheOwnerBackOnlyWhereRootMayAndNeverASetIdBit) {
  struct Case {
    const char* what;
    std::string given;
    std::uint32_t owner;
    bool superuser;
    bool left;
  };
  constexpr std::uint32_t BOARD = 65534;
  const Case cases[] = {
      {"root, the directory's owner's file", ": 0755 owner 65534:65534", BOARD, true, false},
      {"root, root's own file", ": 0755 owner 0:65534", 0, true, false},
      {"root, a third account's file", ": 0755", 1000, true, true},
      {"another account", ": 0755", 1000, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Tool tool;
    tool.process.superuser = c.superuser;
    tool.fs.directory_owner = BOARD;
    tool.fs.add_file("vpq.txt",
                     "\xEF\xBB\xBF"
                     "3\r\nHeader\r\n-=-\r\n\x1A\x7F"
                     "ELF");
    tool.fs.set_owner("vpq.txt", c.owner, BOARD, 06755);
    tool.fix();
    EXPECT_EQ(tool.directory.access_given, std::vector<std::string>{".vpq.txt.1.tmp" + c.given});
    const std::string note =
        "vpq.txt is now root's: its owner before, user id 1000, is neither "
        "root nor the owner of the directory";
    EXPECT_EQ(tool.process.output.find(note) != std::string::npos, c.left) << tool.process.output;
  }
}

// The other program that edits or replaces the file while the mend is made, played by the
// file system right before a swap or rename: nothing is replaced, what the mend made is
// gone, the other program's file stays, and the check fails. Where names cannot be swapped
// the mend copies the original and asks the name again before each rename.
TEST(CheckFix, ReplacesNothingWhenTheFileChangedWhileItWorked) {
  const std::string vpq = "3\nHeader\n-=-\n";
  const std::string edited = "3\nHeader\n-=- edited\n";
  const auto edit = [&](MemoryFileSystem& fs) { fs.add_file("vpq.txt", edited); };
  const auto swap = [&](MemoryFileSystem& fs) {
    fs.add_file("other", edited);
    fs.rename("other", "vpq.txt", true);
  };
  struct Case {
    const char* what;
    bool exchange;
    std::string before;  // the name the swap or rename the change comes before goes to
    std::function<void(MemoryFileSystem&)> change;
  };
  const Case cases[] = {
      {"an edit before the swap", true, "vpq.txt", edit},
      {"another file renamed over it before the swap", true, "vpq.txt", swap},
      {"no swap: an edit before the original is kept", false, "vpq.txt.orig", edit},
      {"no swap: another file before the original is kept", false, "vpq.txt.orig", swap},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Tool tool;
    tool.directory.no_exchange = !c.exchange;
    tool.fs.add_file("vpq.txt", vpq);
    tool.fs.add_file("fortunes.dat", fortune_file("1", {{"Tea"}}));
    bool changed = false;
    tool.directory.before_rename = [&](const std::string&, const std::string& to) {
      if (to == c.before && !changed) {
        changed = true;
        c.change(tool.fs);
      }
    };
    EXPECT_EQ(tool.fix(), 1);
    EXPECT_TRUE(changed);
    EXPECT_EQ(tool.process.output.substr(0, tool.process.output.find('\n')),
              "vpq.txt: Not mended by --fix: it changed while --fix worked on it, so nothing is "
              "replaced; run --fix again.");
    EXPECT_EQ(tool.fs.contents("vpq.txt"), edited);
    EXPECT_EQ(tool.fs.names(), (std::vector<std::string>{"fortunes.dat", "vpq.txt"}));
  }
  // Without the swap the mend also works as before: a copy kept, the mended file renamed.
  Tool tool;
  tool.directory.no_exchange = true;
  tool.fs.add_file("vpq.txt", vpq);
  tool.fs.add_file("fortunes.dat", fortune_file("1", {{"Tea"}}));
  EXPECT_EQ(tool.fix(), 0);
  EXPECT_EQ(tool.fs.contents("vpq.txt.orig"), vpq);
  EXPECT_EQ(tool.fs.contents("vpq.txt"), dos_lines({"3", "Header", "-=-"}));
  EXPECT_EQ(tool.directory.renamed, (std::vector<std::string>{".vpq.txt.2.tmp -> vpq.txt.orig",
                                                              ".vpq.txt.1.tmp -> vpq.txt"}));
}

// A name swapped between the check's look and the mend's open: the open judges it again.
TEST(CheckFix, OpensTheInputByTheBoardsRule) {
  struct Case {
    const char* what;
    NameFacts facts;
    std::string line;
  };
  NameFacts foreign;
  foreign.kind = foreign.leads_to = NameKind::regular_file;
  foreign.link_owners = {65534};
  NameFacts fifo;
  fifo.kind = NameKind::regular_file;
  fifo.leads_to = NameKind::fifo;
  const Case cases[] = {
      {"a link of another account", foreign,
       "vpq.txt: Not mended by --fix: passes through a symbolic link of user id 65534, which is "
       "not followed."},
      {"a FIFO", fifo, "vpq.txt: Not mended by --fix: is a FIFO (named pipe)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Tool tool;
    tool.fs.account = 0;
    tool.fs.add_file("vpq.txt", "3\nHeader\n-=-\n");
    tool.fs.add_file("fortunes.dat", fortune_file("1", {{"Tea"}}));
    tool.fs.set_kind("vpq.txt", c.facts);
    EXPECT_EQ(tool.fix(), 1);
    EXPECT_EQ(tool.process.output.substr(0, tool.process.output.find('\n')), c.line);
    EXPECT_TRUE(tool.fs.calls_on("vpq.txt").empty());
    EXPECT_TRUE(tool.directory.created.empty());
  }
}

// No finding advises --fix for a file that --fix leaves as it is.
TEST(CheckFix, NoFindingAdvisesAFixThatWouldRefuse) {
  struct Case {
    const char* what;
    void (*arrange)(Tool&);
    std::string remedy;
  };
  const Case cases[] = {
      {"a symbolic link",
       [](Tool& tool) {
         NameFacts link;
         link.kind = NameKind::symbolic_link;
         link.leads_to = NameKind::regular_file;
         tool.fs.set_kind("vpq.txt", link);
       },
       "`quorlith-check --fix` leaves it as it is, since the name is a symbolic link, which it "
       "does not follow; mend the file it leads to."},
      {"too large",
       [](Tool& tool) {
         std::string lines;
         while (lines.size() <= MOST_MENDED_BYTES) {
           lines += std::string(998, 'x') + "\r\n";
         }
         tool.fs.add_file("vpq.txt", "3\nHeader\n-=-\n" + lines);
       },
       "`quorlith-check --fix` leaves it as it is, since the file is larger than 67,108,864 "
       "bytes, the most it mends."},
      {"a file it mends", [](Tool&) {},
       "`quorlith-check --fix` gives the file CR LF line ends, keeping the original as "
       "vpq.txt.orig."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Tool tool;
    tool.fs.add_file("vpq.txt", "3\nHeader\n-=-\n");
    tool.fs.add_file("fortunes.dat", fortune_file("1", {{"Tea"}}));
    c.arrange(tool);
    tool.process.output.clear();
    check_tool(tool.platform, {});
    const std::string& out = tool.process.output;
    EXPECT_NE(out.find("vpq.txt:1: This line holds"), std::string::npos) << out;
    EXPECT_NE(out.find(c.remedy), std::string::npos) << out;
  }
}

// A later --fix keeps the file it replaces too, under the first free name; no earlier
// original is replaced.
TEST(CheckFix, KeepsEachOriginalUnderTheNextFreeName) {
  Tool tool;
  tool.fs.add_file("vpq.txt", "3\nHeader\n-=-\n");
  tool.fs.add_file("vpq.txt.orig", "first");
  tool.fs.add_file("vpq.txt.orig.1", "second");
  tool.fs.add_file("fortunes.dat", fortune_file("1", {{"Tea"}}));
  EXPECT_EQ(tool.fix(), 0);
  EXPECT_EQ(tool.process.output.substr(0, tool.process.output.find('\n')),
            "vpq.txt: Mended by --fix: 3 LF-only line ends made CR LF; the original is kept as "
            "vpq.txt.orig.2.");
  EXPECT_EQ(tool.fs.contents("vpq.txt.orig"), "first");
  EXPECT_EQ(tool.fs.contents("vpq.txt.orig.1"), "second");
  EXPECT_EQ(tool.fs.contents("vpq.txt.orig.2"), "3\nHeader\n-=-\n");
}

// A file over the limit is refused by its size: not a byte of it is read by the mend, and as
// nothing is replaced, the check that chose the mends is the one reported, so a --fix reads
// the file as one check does.
TEST(CheckFix, RefusesAFileOverTheLimitBeforeReadingIt) {
  const auto reads_of_vpq = [](const Tool& tool) {
    const std::vector<CallRecord> calls = tool.fs.calls_on("vpq.txt");
    return std::count_if(calls.begin(), calls.end(),
                         [](const CallRecord& call) { return call.call == Call::read; });
  };
  Tool tool;
  tool.fs.add_file("vpq.txt", "3\nHeader\n-=-\n" + std::string(MOST_MENDED_BYTES, 'x'));
  tool.fs.add_file("fortunes.dat", fortune_file("1", {{"Tea"}}));
  EXPECT_EQ(check_tool(tool.platform, {}), 1);
  const auto checked = reads_of_vpq(tool);
  EXPECT_EQ(tool.fix(), 1);
  EXPECT_EQ(tool.process.output.substr(0, tool.process.output.find('\n')),
            "vpq.txt: Not mended by --fix: it is larger than 67,108,864 bytes, the most --fix "
            "mends.");
  EXPECT_EQ(reads_of_vpq(tool), 2 * checked);
}

// The built binary mends the same bytes on every platform and keeps the file's permissions.
TEST(CheckFixProgram, MendsARealBoardInPlace) {
  const TemporaryDirectory board("board");
  // The captured output goes to a directory of its own, so that it does not add to the names
  // counted on the board at the end.
  const TemporaryDirectory captures("captures");
  board.write("vpq.txt", "3\nHeader\n\xE2\x94\x80\xE2\x94\x80\n");
  board.write("fortunes.dat", "One.\n%\nTwo.\n%\n");
  namespace fs = std::filesystem;
  fs::permissions(board.path("vpq.txt"), fs::perms::owner_read | fs::perms::owner_write);
  // Read back from the file system instead of assumed, since a platform may not keep exactly the
  // bits that were set.
  const fs::perms before = fs::status(board.path("vpq.txt")).permissions();
  const ProcessRun run = run_process(board.path().string(), {QUORLITH_CHECK_BINARY, "--fix", "-q"},
                                     captures.path("run"));
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(board.read("vpq.txt"), dos_lines({"3", "Header", "\xC4\xC4"}));
  EXPECT_EQ(board.read("fortunes.dat"),
            dos_lines({"2", "*", "1 fortunes.dat", "One.", "*", "2 fortunes.dat", "Two.", "*"}));
  EXPECT_EQ(board.read("fortunes.dat.orig"), "One.\n%\nTwo.\n%\n");
  EXPECT_EQ(fs::status(board.path("vpq.txt")).permissions(), before);
  const ProcessRun again =
      run_process(board.path().string(), {QUORLITH_CHECK_BINARY, "--fix"}, captures.path("again"));
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.out, "");
  // The two inputs and their two originals, with no temporary file left over from either run.
  EXPECT_EQ(board.names().size(), 4u);
}

}  // namespace
}  // namespace quorlith::testing
