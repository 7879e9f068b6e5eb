#include "kit/import/fortune_file_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/board.h"
#include "support/memory_file_system.h"

namespace quorlith::testing {
namespace {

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
