// --fix over every kind of count line finding: the count that makes draws fail is set to the
// number of entries, whatever is odd about it, and one that fails no draw is left alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/check/board_check.h"
#include "kit/check/check_fix.h"
#include "kit/check/check_tool.h"
#include "support/board.h"
#include "support/memory_file_system.h"

namespace quorlith::testing {
namespace {

const std::vector<std::vector<std::string>> TWO_ENTRIES = {{"Haste makes waste."},
                                                           {"Look before you leap."}};

struct CountCase {
  std::string count;
  Kind kind;
  bool mended;  // set to 2, the entries of the file
};

Kind count_finding_of(MemoryFileSystem& fs) {
  for (const Finding& finding : check_directory(fs)) {
    if (finding.file == "fortunes.dat" && finding.line == 1) {
      return finding.kind;
    }
  }
  ADD_FAILURE() << "no finding on the count line";
  return Kind::no_count_line;
}

TEST(CheckFixCounts, EveryCountThatFailsADrawIsSetToTheEntriesAndNoOtherIsChanged) {
  const CountCase cases[] = {
      {"4E38", Kind::count_too_large, true},
      // A count that reads as 0 draws entry 1 at every tick, and entry 1 is whole.
      {"", Kind::count_empty, false},
      {"two", Kind::count_not_a_number, false},
      {"0", Kind::count_reads_as_zero, false},
      {"-2", Kind::count_negative, true},
      {"2.5", Kind::count_not_whole, true},
      {"5", Kind::count_differs_from_entries, true},
      // Below the entries, every draw is of an entry there is.
      {"1", Kind::count_differs_from_entries, false},
  };
  for (const CountCase& row : cases) {
    SCOPED_TRACE("count line \"" + row.count + "\"");
    MemoryFileSystem fs;
    MemoryDirectoryCalls directory{fs};
    MemoryProcess process;
    StringConsole console;
    KitPlatform platform{fs, directory, process, console};
    fs.add_file("vpq.txt", dos_lines({"3", "Header", "-=-"}));
    const std::string fortunes = fortune_file(row.count, TWO_ENTRIES);
    fs.add_file("fortunes.dat", fortunes);
    EXPECT_EQ(count_finding_of(fs), row.kind);

    check_tool(platform, {"--fix"});
    if (row.mended) {
      EXPECT_EQ(fs.contents("fortunes.dat"), fortune_file("2", TWO_ENTRIES)) << process.output;
      EXPECT_EQ(fs.contents("fortunes.dat.orig"), fortunes);
    } else {
      EXPECT_EQ(fs.contents("fortunes.dat"), fortunes) << process.output;
      EXPECT_FALSE(fs.exists("fortunes.dat.orig"));
    }
  }
}

}  // namespace
}  // namespace quorlith::testing
