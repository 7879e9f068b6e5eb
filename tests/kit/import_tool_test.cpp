// quorlith-import run as a program: what it writes is what quorlith then shows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/board.h"
#include "kit/scratch_directory.h"

namespace quorlith::testing {
namespace {

const std::string IMPORT = program(QUORLITH_IMPORT_BINARY);
const std::string QUORLITH = program(QUORLITH_BINARY);
const std::string CHECK = program(QUORLITH_CHECK_BINARY);

const std::string PROVERB = "Still waters\n\trun deep.\n%\n";

TEST(ImportTool, RoundTripsThroughTheProgram) {
  ScratchDirectory scratch;
  scratch.write("proverb.txt", PROVERB);
  scratch.write("vpq.txt", dos_lines({"3", "Header", "-=-"}));
  const ToolRun import = scratch.run(IMPORT + " < proverb.txt");
  ASSERT_EQ(import.status, 0) << import.err;
  EXPECT_EQ(import.out, "");
  EXPECT_EQ(import.err, "quorlith-import: read 1 entry, wrote 1 to fortunes.dat, left out none.\n");
  EXPECT_EQ(scratch.read("fortunes.dat"),
            dos_lines({"1", "*", "1 stdin", "Still waters", "        run deep.", "*"}));

  // A count of 1 draws entry 1 at every tick.
  EXPECT_EQ(scratch.run(QUORLITH).status, 0);
  EXPECT_EQ(scratch.read("cookie.asc"),
            dos_lines({"Header", "-=-", "Still waters", "        run deep.", "-=-"}));
  const ToolRun check = scratch.run(CHECK);
  EXPECT_EQ(check.status, 0);
  EXPECT_EQ(check.out, "");
}

// At 00:00:54.95 the clock stands at tick 1000, where a count of 10 draws entry 9: the ninth
// entry written, after the empty, "*" and too wide entries have been left out.
TEST(ImportTool, NumbersTheEntriesWrittenAsTheDrawCountsThem) {
  ScratchDirectory scratch;
  if (scratch.run("command -v faketime").status != 0) {
    GTEST_SKIP() << "faketime is not installed";
  }
  std::string source = "%\n";
  for (int i = 1; i <= 12; ++i) {
    source += "Proverb " + std::to_string(i) + "\n";
    if (i == 3) {
      source += "*\n";
    }
    if (i == 6) {
      source += std::string(90, '-') + "\n";
    }
    source += "%\n%\n";
  }
  scratch.write("proverbs", source);
  scratch.write("vpq.txt", dos_lines({"3", "Header", "-=-"}));
  const ToolRun import = scratch.run(IMPORT + " proverbs");
  ASSERT_EQ(import.status, 0) << import.err;
  EXPECT_EQ(import.err,
            "quorlith-import: read 12 entries, wrote 10 to fortunes.dat, left out 2: 1 with a "
            "line \"*\" alone, 1 wider than 79 columns.\n");
  // A sanitized build would refuse faketime's preloaded library ahead of its own runtime.
  const ToolRun run = scratch.run(
      "ASAN_OPTIONS=verify_asan_link_order=0 TZ=UTC faketime -f '2026-12-22 00:00:54.95' " +
      QUORLITH);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(scratch.read("cookie.asc"), dos_lines({"Header", "-=-", "Proverb 11", "-=-"}));
}

TEST(ImportTool, ReplacesAnExistingFileOnlyWithForce) {
  ScratchDirectory scratch;
  scratch.write("proverb.txt", PROVERB);
  scratch.write("fortunes.dat", "earlier\r\n");
  const ToolRun refused = scratch.run(IMPORT + " proverb.txt");
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "quorlith-import: fortunes.dat exists; give --force to replace it\n");
  EXPECT_EQ(scratch.read("fortunes.dat"), "earlier\r\n");

  const ToolRun forced = scratch.run(IMPORT + " --force proverb.txt");
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_EQ(scratch.read("fortunes.dat"),
            dos_lines({"1", "*", "1 proverb.txt", "Still waters", "        run deep.", "*"}));
  EXPECT_EQ(scratch.names(), (std::vector<std::string>{"fortunes.dat", "proverb.txt"}));
}

// A file size limit makes the write fail part way with a full disk, for root as well.
TEST(ImportTool, LeavesNoPartialFileAfterAFailedWrite) {
  ScratchDirectory scratch;
  std::string source;
  for (int i = 0; i < 400; ++i) {
    source += "A proverb long enough to fill the disk soon.\n%\n";
  }
  scratch.write("many.txt", source);
  scratch.write("fortunes.dat", "earlier\r\n");
  const ToolRun run = scratch.run("trap '' XFSZ; ulimit -f 8; " + IMPORT + " --force many.txt");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "quorlith-import: cannot write fortunes.dat: error 61 (disk full)\n");
  EXPECT_EQ(scratch.read("fortunes.dat"), "earlier\r\n");
  EXPECT_EQ(scratch.names(), (std::vector<std::string>{"fortunes.dat", "many.txt"}));
}

TEST(ImportTool, WritesNothingWhenItCannotDoItsWork) {
  const struct {
    const char* arguments;
    int status;
    std::string message;
  } cases[] = {
      {" --width 0 a.txt", 2, "quorlith-import: --width takes a whole number from 1 to 32750\n"},
      {" --lines", 2, "quorlith-import: option --lines needs a value\n"},
      {" --colour a.txt", 2, "quorlith-import: unknown option --colour\n"},
      {" missing.txt", 1, "quorlith-import: cannot read missing.txt: error 53 (file not found)\n"},
      {" empty.txt", 1,
       "quorlith-import: read 0 entries, wrote none, left out none.\n"
       "quorlith-import: no entry to write, so fortunes.dat is not written\n"},
  };
  for (const auto& c : cases) {
    ScratchDirectory scratch;
    scratch.write("empty.txt", "%\n\n%\n");
    const ToolRun run = scratch.run(IMPORT + c.arguments);
    EXPECT_EQ(run.status, c.status) << c.arguments;
    const std::string usage = c.status == 2 ? "usage: quorlith-import [-o FILE] [--force] "
                                              "[--width N] [--lines N] [FILE...]\n"
                                            : "";
    EXPECT_EQ(run.err, c.message + usage) << c.arguments;
    EXPECT_EQ(scratch.names(), std::vector<std::string>{"empty.txt"}) << c.arguments;
  }
}

}  // namespace
}  // namespace quorlith::testing
