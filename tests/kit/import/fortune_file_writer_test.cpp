#include "kit/import/fortune_file_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/board.h"
#include "support/memory_file_system.h"

namespace quorlith::testing {
namespace {

const std::vector<std::string> ENTRY = {"*", "1 s", "Text", "*"};
// 150,000 bytes: more than the first block, so the entries go to a file of their own first.
const std::vector<std::string> MANY(3000, std::string(48, 'p'));

// Writes `lines` through a writer for "fortunes.dat" and finishes with a count of 1; returns
// what failed.
std::string write_through(MemoryFileSystem& fs, MemoryDirectoryCalls& directory,
                          const std::vector<std::string>& lines, bool replace) {
  // The writer lives just as long as this call, so by the time a test looks at the file system it
  // has been destroyed, on the early returns as well. Checks for leftover names and open handles
  // therefore cover its cleanup too.
  FortuneFileWriter writer(fs, directory, "fortunes.dat", replace);
  if (std::string failure = writer.open(); !failure.empty()) {
    return failure;
  }
  for (const std::string& line : lines) {
    // put reports an error number, with 0 for success, while open and finish report text;
    // write_failure turns the number into the same kind of text.
    if (const std::uint32_t error = writer.put(line); error != 0) {
      return writer.write_failure(error);
    }
  }
  return writer.finish(1);
}

// Entries that fit the first block are written once, after the count, in the one new file.
TEST(FortuneFileWriter, WritesTheCountThenTheEntriesUnderANewNameThenRenames) {
  MemoryFileSystem fs;
  MemoryDirectoryCalls directory(fs);
  EXPECT_EQ(write_through(fs, directory, ENTRY, false), "");
  EXPECT_EQ(fs.contents("fortunes.dat"), dos_lines({"1", "*", "1 s", "Text", "*"}));
  EXPECT_EQ(directory.created, (std::vector<std::string>{".fortunes.dat.1.tmp"}));
  EXPECT_EQ(directory.renamed, (std::vector<std::string>{".fortunes.dat.1.tmp -> fortunes.dat"}));
  EXPECT_TRUE(directory.removed.empty());
  EXPECT_TRUE(directory.access_given.empty());
  EXPECT_EQ(fs.names(), std::vector<std::string>{"fortunes.dat"});
  EXPECT_EQ(fs.open_handles(), 0u);
  // Each temporary file is reached only through the handle it was made with: a name in a
  // directory that another account may write can lead elsewhere by the time it is opened.
  for (const CallRecord& call : fs.calls()) {
    EXPECT_TRUE(call.call != Call::open_read && call.call != Call::open_write) << call.name;
  }
}

// A collection of megabytes must not cost two system calls a line: the lines reach the file
// system in blocks, never more than a block at a time. Entries beyond the first block go to
// a file of their own and are copied after the count into a second; a first block filled to
// its last byte still needs no second file.
TEST(FortuneFileWriter, GathersTheLinesIntoBlocks) {
  const struct {
    const char* what;
    std::vector<std::string> lines;
    std::vector<std::size_t> writes;  // on the first new file, then the second, if any
  } cases[] = {
      {"three blocks", MANY, {3, 4}},  // the count line, then 3 blocks
      {"the first block to its last byte",
       std::vector<std::string>(2048, std::string(30, 'q')),
       {2}},
      {"one byte beyond the first block",
       std::vector<std::string>(2049, std::string(30, 'q')),
       {2, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryFileSystem fs;
    MemoryDirectoryCalls directory(fs);
    EXPECT_EQ(write_through(fs, directory, c.lines, false), "");
    std::vector<std::string> expected = c.lines;
    expected.insert(expected.begin(), "1");
    EXPECT_EQ(fs.contents("fortunes.dat"), dos_lines(expected));
    ASSERT_EQ(directory.created.size(), c.writes.size());
    EXPECT_EQ(directory.renamed,
              std::vector<std::string>{directory.created.back() + " -> fortunes.dat"});
    EXPECT_EQ(directory.removed.size(), c.writes.size() - 1);
    for (std::size_t file = 0; file < c.writes.size(); ++file) {
      std::size_t writes = 0;
      for (const CallRecord& call : fs.calls_on(directory.created[file])) {
        if (call.call == Call::write) {
          ++writes;
          EXPECT_LE(call.size, FORTUNE_WRITE_BLOCK);
        }
      }
      EXPECT_EQ(writes, c.writes[file]) << directory.created[file];
    }
  }
}

TEST(FortuneFileWriter, LeavesTheTargetAsItWasAfterAFailure) {
  const std::string entries = ".fortunes.dat.1.tmp";
  const std::string whole = ".fortunes.dat.2.tmp";
  const struct {
    const char* what;
    const std::vector<std::string>& lines;
    Fault fault;
    std::string message;
  } cases[] = {
      {"disk full part way", MANY, Fault(Call::write, 1, 0, false, 7, entries),
       "cannot write fortunes.dat: error 61 (disk full)"},
      {"write fault", MANY, Fault(Call::write, 1, 29, false, 0, entries),
       "cannot write fortunes.dat: error 72 (device I/O error)"},
      {"the entries cannot go back to the start", MANY, Fault(Call::seek, 1, 6, false, 0, entries),
       "cannot write fortunes.dat: error 51 (internal error)"},
      {"the fortune file cannot be identified", MANY, Fault(Call::identify, 1, 31, false, 0, whole),
       "cannot write fortunes.dat: error 57 (general failure)"},
      {"cannot create", ENTRY, Fault(Call::create, 1, 5, false, 0, entries),
       "cannot create a temporary file beside fortunes.dat: error 75 (access denied)"},
      {"cannot read the entries back", MANY, Fault(Call::read, 1, 30, false, 0, entries),
       "cannot write fortunes.dat: error 72 (device I/O error)"},
      {"second file full", MANY, Fault(Call::write, 2, 0, false, 3, whole),
       "cannot write fortunes.dat: error 61 (disk full)"},
      {"second file cannot be made", MANY, Fault(Call::create, 1, 5, false, 0, whole),
       "cannot create a temporary file beside fortunes.dat: error 75 (access denied)"},
      {"the one file cannot take the count", ENTRY, Fault(Call::write, 1, 29, false, 0, entries),
       "cannot write fortunes.dat: error 72 (device I/O error)"},
      {"the one file full after the count", ENTRY, Fault(Call::write, 2, 0, false, 3, entries),
       "cannot write fortunes.dat: error 61 (disk full)"},
      {"the one file cannot be identified", ENTRY, Fault(Call::identify, 1, 31, false, 0, entries),
       "cannot write fortunes.dat: error 57 (general failure)"},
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
      EXPECT_EQ(write_through(fs, directory, c.lines, true), c.message);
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

// The rename would put a regular file in the place of the name itself: a device node or a
// FIFO that other programs use would be gone, and a sysop's link replaced, not followed.
TEST(FortuneFileWriter, NeverTakesThePlaceOfANameThatIsNoRegularFile) {
  const struct {
    NameKind kind;
    std::string message;
  } cases[] = {
      {NameKind::device, "fortunes.dat is a device; the import replaces only a regular file"},
      {NameKind::fifo, "fortunes.dat is a FIFO; the import replaces only a regular file"},
      {NameKind::directory, "fortunes.dat is a directory; the import replaces only a regular file"},
      {NameKind::other, "fortunes.dat is a special file; the import replaces only a regular file"},
      {NameKind::symbolic_link,
       "fortunes.dat is a symbolic link; the import replaces only a regular file, so give the "
       "file it leads to"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    MemoryFileSystem fs;
    MemoryDirectoryCalls directory(fs);
    fs.add_file("fortunes.dat", "earlier\r\n");
    NameFacts facts;
    facts.kind = c.kind;
    // The link leads to a regular file on purpose: it must be refused for being a link, even
    // though what it leads to could be replaced. The other kinds lead to themselves.
    facts.leads_to = c.kind == NameKind::symbolic_link ? NameKind::regular_file : c.kind;
    fs.set_kind("fortunes.dat", facts);
    // The same text comes from the check that can be made before any work and from the writer
    // itself, which refuses even when told to replace.
    EXPECT_EQ(target_refusal(fs, "fortunes.dat"), c.message);
    EXPECT_EQ(write_through(fs, directory, ENTRY, true), c.message);
    EXPECT_TRUE(directory.renamed.empty());
    EXPECT_EQ(fs.names(), std::vector<std::string>{"fortunes.dat"});
    EXPECT_EQ(fs.open_handles(), 0u);
  }
  MemoryFileSystem fs;
  fs.add_file("fortunes.dat", "earlier\r\n");
  // An existing regular file is no refusal here, and neither is a free name. Whether an existing
  // file may be replaced is a separate question, answered by target_taken and the replace flag.
  EXPECT_EQ(target_refusal(fs, "fortunes.dat"), "");
  EXPECT_EQ(target_refusal(fs, "new.dat"), "");
}

// Once renamed, the name must hold the file written. When it does not, another program
// changed the directory in between, and the file written, wherever it went, is emptied
// through the handle that is still open on it.
TEST(FortuneFileWriter, HoldsTheNameAgainstTheFileWrittenAfterTheRename) {
  const std::string emptied =
      "fortunes.dat changed as it was written: another program renamed or removed a file "
      "there, so the file written is emptied; check the directory and import again";
  const struct {
    const char* what;
    void (*arrange)(MemoryFileSystem& fs);
    std::string message;
    std::string left;  // what the name holds at the end
  } cases[] = {
      {"the name leads to another file",
       [](MemoryFileSystem& fs) { fs.same_file("fortunes.dat", "elsewhere"); }, emptied, ""},
      {"the name cannot be looked up",
       [](MemoryFileSystem& fs) { fs.fail(Fault(Call::identify, 1, 2, true, 0, "fortunes.dat")); },
       emptied, ""},
      {"the last close fails",
       [](MemoryFileSystem& fs) { fs.fail(Fault(Call::close, 1, 29, false, 0, "fortunes.dat")); },
       "cannot write fortunes.dat: error 72 (device I/O error); it may be incomplete, import "
       "again",
       dos_lines({"1", "*", "1 s", "Text", "*"})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryFileSystem fs;
    MemoryDirectoryCalls directory(fs);
    directory.no_exchange = true;  // the rename, after which the name is asked again
    fs.add_file("fortunes.dat", "earlier\r\n");
    c.arrange(fs);
    EXPECT_EQ(write_through(fs, directory, ENTRY, true), c.message);
    EXPECT_EQ(directory.renamed, std::vector<std::string>{".fortunes.dat.1.tmp -> fortunes.dat"});
    EXPECT_EQ(fs.names(), std::vector<std::string>{"fortunes.dat"});
    EXPECT_EQ(fs.contents("fortunes.dat"), c.left);
    EXPECT_EQ(fs.open_handles(), 0u);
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
  EXPECT_EQ(directory.access_given, (std::vector<std::string>{".fortunes.dat.2.tmp: 0644"}));
}

}  // namespace
}  // namespace quorlith::testing
