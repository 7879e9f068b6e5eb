/*
 * Drives text input and output through a FileTable over an in-memory file system and checks the
 * lines or bytes that result, the number of the RunTimeError raised, and the calls that reached
 * the file system. Readers are run until they raise, because the end of the text is reported as
 * error 62 and not by a return value. The skipping tests need no expected values for each case:
 * the same content goes through two routes, and the outcomes must agree down to each seek and
 * read. Helpers that run a whole file build their own file system, so call logs and planted faults
 * do not carry over.
 */
#include "runtime/text_files.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "board/board.h"
#include "runtime/run_time_error.h"
#include "support/memory_file_system.h"
#include "support/test_location.h"

namespace quorlith {
namespace {

using testing::TEST_HERE;

using testing::Call;
using testing::Fault;
using testing::MemoryFileSystem;

// Reads lines until the reader raises; returns the lines and the error number.
struct ReadOutcome {
  std::vector<std::string> lines;
  std::uint32_t error;
};

// The loop has no exit but the exception, so a reader that stopped raising at the end of the text
// would hang here. A line enters the outcome only once read_line has returned, so a line that
// fails part way leaves nothing behind.
ReadOutcome read_all(const std::string& content) {
  MemoryFileSystem fs;
  fs.add_file("in", content);
  FileTable files(fs);
  TextReader& reader = files.open_input(1, "in", TEST_HERE);
  ReadOutcome outcome{{}, 0};
  try {
    for (;;) {
      outcome.lines.push_back(reader.read_line(TEST_HERE));
    }
  } catch (const RunTimeError& error) {
    outcome.error = error.number;
  }
  return outcome;
}

// Returns 0 when nothing is raised, so comparing the result with a nonzero number also fails if
// the operation succeeds. Exceptions of other types pass through to GoogleTest.
template <typename F>
std::uint32_t error_of(F&& operation) {
  try {
    operation();
  } catch (const RunTimeError& error) {
    // The check has to be EXPECT and not ASSERT: GoogleTest's fatal assertions return without a
    // value, which a function returning a number does not allow.
    EXPECT_GT(error.location, 0u);
    return error.number;
  }
  return 0;
}

TEST(ReadLine, LineEndsAndEndOfText) {
  // A CR ends a line and takes one LF directly after it; an LF elsewhere is data, so "A\r\n\nB"
  // gives "A" and "\nB". Byte 0x1A ends the text wherever it stands: bytes before it still form a
  // line, but right after a line end it adds no empty one. The literals are split after \x1a
  // because a hex escape would otherwise swallow the following A or B, and the string holding a
  // NUL gives its length, 6, because it would otherwise stop at the NUL.
  const struct {
    std::string content;
    std::vector<std::string> lines;
  } cases[] = {
      {"A\r\nB\r\n", {"A", "B"}},
      {"A\r\nB", {"A", "B"}},
      {"A\rB\r", {"A", "B"}},
      {"A\nB\r\n", {"A\nB"}},
      {"A\r\n\nB\r\n", {"A", "\nB"}},
      {"A\r\r\n", {"A", ""}},
      {"\r\n\r\n", {"", ""}},
      {"", {}},
      {"\x1a"
       "A\r\n",
       {}},
      {"A\x1a"
       "B\r\n",
       {"A"}},
      {"A\r\x1a", {"A"}},
      {std::string(130, 'x') + "\x1a" + "B\r\n", {std::string(130, 'x')}},
      {std::string(127, 'x') + "\r\x1a" + "\nB", {std::string(127, 'x')}},
      {std::string("A\0\x1b\x80\t\xff", 6), {std::string("A\0\x1b\x80\t\xff", 6)}},
      // A CR at offset 127 takes the LF that opens the next block.
      {std::string(127, 'x') + "\r\nB\r\n", {std::string(127, 'x'), "B"}},
      {std::string(127, 'x') + "\r\n\nB", {std::string(127, 'x'), "\nB"}},
      {std::string(200, 'y') + "\n" + std::string(55, 'z'),
       {std::string(200, 'y') + "\n" + std::string(55, 'z')}},
      {std::string(MAX_LINE_LENGTH, 'q') + "\r\n", {std::string(MAX_LINE_LENGTH, 'q')}},
  };
  for (const auto& c : cases) {
    const ReadOutcome outcome = read_all(c.content);
    EXPECT_EQ(outcome.lines, c.lines) << "content of " << c.content.size() << " bytes";
    // Error 62 is expected after a last line with no line end too: that line is delivered first,
    // and the next read raises.
    EXPECT_EQ(outcome.error, 62u) << "content of " << c.content.size() << " bytes";
  }
}

// One byte more than the longest line accepted in the cases above. The line is refused whole, not
// cut to the limit, so no line is delivered.
TEST(ReadLine, LineOverTheLimitRaises15) {
  const ReadOutcome outcome = read_all(std::string(MAX_LINE_LENGTH + 1, 'q') + "\r\n");
  EXPECT_TRUE(outcome.lines.empty());
  EXPECT_EQ(outcome.error, 15u);
}

// The reads a reader made: the offset of each refill's seek, 0 for the first block.
std::vector<std::size_t> block_offsets(const MemoryFileSystem& fs) {
  std::vector<std::size_t> offsets;
  // The offset carries over from the last seek, so a read with no seek before it is listed at the
  // offset of the read before it, or at 0 if there was none.
  std::size_t offset = 0;
  for (const auto& record : fs.calls()) {
    if (record.call == Call::seek) {
      offset = record.size;
    } else if (record.call == Call::read) {
      offsets.push_back(offset);
    }
  }
  return offsets;
}

TEST(ReadLine, LongLineIsRefusedInTheBlockWhereItPassesTheLimit) {
  // Byte 32,751 of the line stands at offset 32,753 after "A\r\n", in the block that starts
  // at 32,640; the rest of the line is never read.
  MemoryFileSystem fs;
  fs.add_file("in", "A\r\n" + std::string(40000, 'q') + "\r\n");
  FileTable files(fs);
  TextReader& reader = files.open_input(1, "in", TEST_HERE);
  EXPECT_EQ(reader.read_line(TEST_HERE), "A");
  EXPECT_EQ(error_of([&] { reader.read_line(TEST_HERE); }), 15u);
  const std::vector<std::size_t> offsets = block_offsets(fs);
  // This one is an ASSERT because back() on an empty vector is undefined.
  ASSERT_FALSE(offsets.empty());
  // The block at 32,640 follows 32,640 / 128 = 255 earlier blocks, which makes 256 reads.
  EXPECT_EQ(offsets.size(), 256u);
  EXPECT_EQ(offsets.back(), 32640u);
}

TEST(ReadLine, EndOfTextStopsTheReadingForGood) {
  MemoryFileSystem fs;
  // The text ends at offset 4, but the file has 507 bytes, or four blocks of 128. Any reading past
  // the 0x1A would therefore show up as further offsets.
  fs.add_file("in", "A\r\nB\x1a" + std::string(500, 'c') + "\r\n");
  FileTable files(fs);
  TextReader& reader = files.open_input(1, "in", TEST_HERE);
  EXPECT_EQ(reader.read_line(TEST_HERE), "A");
  EXPECT_EQ(reader.read_line(TEST_HERE), "B");
  EXPECT_EQ(error_of([&] { reader.read_line(TEST_HERE); }), 62u);
  EXPECT_EQ(error_of([&] { reader.read_line(TEST_HERE); }), 62u);
  // The braces make a vector with one element, offset 0: the first block was read once and the
  // repeated failing calls read nothing more.
  EXPECT_EQ(block_offsets(fs), std::vector<std::size_t>{0});
}

// Each call the reader made of the file system, with its size (a seek's offset).
std::vector<std::pair<Call, std::size_t>> calls_and_sizes(const MemoryFileSystem& fs) {
  std::vector<std::pair<Call, std::size_t>> calls;
  for (const auto& record : fs.calls()) {
    calls.emplace_back(record.call, record.size);
  }
  return calls;
}

TEST(ReadLine, ReadsInBlocksWithASeekBeforeEachRefill) {
  MemoryFileSystem fs;
  // The file has 302 bytes: two full blocks and 46 bytes of a third.
  fs.add_file("in", std::string(300, 'a') + "\r\n");
  FileTable files(fs);
  TextReader& reader = files.open_input(1, "in", TEST_HERE);
  EXPECT_EQ(reader.read_line(TEST_HERE), std::string(300, 'a'));
  EXPECT_EQ(error_of([&] { reader.read_line(TEST_HERE); }), 62u);
  EXPECT_EQ(error_of([&] { reader.read_line(TEST_HERE); }), 62u);

  // A read is logged with the 128 bytes asked for, even where fewer are left. The seek to 302 and
  // the read after it, which finds nothing, appear once although two calls raise 62: the end of
  // the file is remembered, not looked for again.
  const std::vector<std::pair<Call, std::size_t>> seen = calls_and_sizes(fs);
  const std::vector<std::pair<Call, std::size_t>> expected = {
      {Call::open_read, 0}, {Call::read, 128}, {Call::seek, 128}, {Call::read, 128},
      {Call::seek, 256},    {Call::read, 128}, {Call::seek, 302}, {Call::read, 128},
  };
  EXPECT_EQ(seen, expected);
}

// What a reader does over a whole file, by read_line or by skip_line against `wanted`: whether
// each line is `wanted`, the error that ends the file, and the reads and seeks it made.
struct ScanOutcome {
  std::vector<bool> matches;
  std::uint32_t error = 0;
  std::vector<std::pair<Call, std::size_t>> calls;
};

ScanOutcome scan_all(const std::string& content, std::string_view wanted, bool skipping) {
  MemoryFileSystem fs;
  fs.add_file("in", content);
  FileTable files(fs);
  TextReader& reader = files.open_input(1, "in", TEST_HERE);
  ScanOutcome outcome;
  try {
    for (;;) {
      // Both routes yield whether the whole line equals the wanted text. A call that raises adds
      // no entry, so the number of entries is the number of lines that ended normally.
      outcome.matches.push_back(skipping ? reader.skip_line(wanted, TEST_HERE)
                                         : reader.read_line(TEST_HERE) == wanted);
    }
  } catch (const RunTimeError& error) {
    outcome.error = error.number;
  }
  outcome.calls = calls_and_sizes(fs);
  return outcome;
}

// Skipping a line keeps no bytes but must end it, fail and refill exactly where reading it
// does: across block ends, at CR LF split between blocks, at 0x1A and at the longest line.
TEST(SkipLine, EndsEveryLineWhereReadLineDoes) {
  const std::string long_line(MAX_LINE_LENGTH, 'q');
  // The checks at the end pick cases by index (1, 9, 10 and 11), so new contents belong at the end
  // of the list. Case 1 splits into "*", "*\n", "**" and "", of which only the first is "*". With
  // 127 bytes before the CR LF, the LF opens the second block; with 126, the line after it does.
  // Case 9 is exactly at the length limit, while 10 and 11 hold a line one byte over it.
  const std::string contents[] = {
      "*\r\nA\r\n*\r\n",
      "*\r*\n\r**\r\r\n",
      "A\r\n*",
      "*\x1a*\r\n",
      "\r\n*\r\n\x1a",
      std::string(127, 'x') + "\r\n*\r\n",
      std::string(127, 'x') + "\r\n\n*",
      std::string(300, '*') + "\r\n*\r\n",
      std::string(126, 'x') + "\r\n*\r\n" + std::string(200, 'y'),
      long_line + "\r\n*\r\n",
      long_line + "*\r\n*\r\n",
      "*\r\n" + long_line + "q\r\n*\r\n",
  };
  for (const std::string& content : contents) {
    // The empty text matches only empty lines, and "**" is a prefix of the 300 asterisks, so a
    // comparison that looked only at the first bytes would be caught.
    for (const std::string_view wanted : {"*", "", "**"}) {
      const ScanOutcome read = scan_all(content, wanted, false);
      const ScanOutcome skipped = scan_all(content, wanted, true);
      EXPECT_EQ(skipped.matches, read.matches) << content.size() << " bytes, " << wanted;
      EXPECT_EQ(skipped.error, read.error) << content.size() << " bytes, " << wanted;
      // Equal calls mean that skipping may not save reads, for example by seeking ahead.
      EXPECT_EQ(skipped.calls, read.calls) << content.size() << " bytes, " << wanted;
    }
  }
  // The cases reach what they are for: separators found, and both errors raised.
  EXPECT_EQ(scan_all(contents[1], "*", true).matches,
            (std::vector<bool>{true, false, false, false}));
  EXPECT_EQ(scan_all(contents[9], "*", true).error, 62u);
  EXPECT_EQ(scan_all(contents[10], "*", true).error, 15u);
  EXPECT_EQ(scan_all(contents[11], "*", true).error, 15u);
}

// Where a counted skip leaves the reader: the line read after it (or the error of the skip
// or of that read) and the reads and seeks made, by skip_until_counted or by skip_line one
// line at a time under the same count.
struct CountedOutcome {
  std::string next;
  std::uint32_t error = 0;
  std::vector<std::pair<Call, std::size_t>> calls;
};

CountedOutcome skip_counted(const std::string& content, std::uint32_t wanted, std::uint32_t most,
                            bool at_once) {
  MemoryFileSystem fs;
  fs.add_file("in", content);
  FileTable files(fs);
  TextReader& reader = files.open_input(1, "in", TEST_HERE);
  CountedOutcome outcome;
  try {
    if (at_once) {
      reader.skip_until_counted("*", wanted, most, TEST_HERE);
    } else {
      std::uint32_t count = 0;
      // The count is tested after a line is taken, so at least one line is skipped even when none
      // is wanted. With 0 wanted, "pre" is skipped and the next line is "*"; if the first line is
      // itself a separator, the count is already 1 and never returns to 0, so the skip runs on
      // until an error.
      do {
        // skip_line must stand first in the condition: once the count has reached its maximum, the
        // other order would take no more lines and the loop would never end.
        if (reader.skip_line("*", TEST_HERE) && count < most) {
          ++count;
        }
      } while (count != wanted);
    }
    outcome.next = reader.read_line(TEST_HERE);
  } catch (const RunTimeError& error) {
    outcome.error = error.number;
  }
  outcome.calls = calls_and_sizes(fs);
  return outcome;
}

TEST(SkipUntilCounted, StopsWhereSkippingLineByLineDoes) {
  const std::string contents[] = {
      "pre\r\n*\r\n#1\r\nA\r\n*\r\n#2\r\nB\r\n*\r\n",
      std::string(126, 'x') + "\r\n*\r\n" + std::string(200, 'y') + "\r\n*\r\nlast",
      "*\r\n*\x1a*\r\n",
      "*\r\n" + std::string(MAX_LINE_LENGTH, 'q') + "q\r\n*\r\n",
  };
  // The pair {2, 1} wants more than the count may reach. In the first content, 3 is met by the
  // closing separator, so the skip succeeds and it is the read after it that raises 62.
  const struct {
    std::uint32_t wanted;
    std::uint32_t most;
  } counts[] = {{0, 5}, {1, 5}, {2, 5}, {3, 5}, {2, 1}};
  for (const std::string& content : contents) {
    for (const auto& count : counts) {
      SCOPED_TRACE(std::to_string(content.size()) + " bytes, wanted " +
                   std::to_string(count.wanted) + " of at most " + std::to_string(count.most));
      const CountedOutcome one_by_one = skip_counted(content, count.wanted, count.most, false);
      const CountedOutcome at_once = skip_counted(content, count.wanted, count.most, true);
      EXPECT_EQ(at_once.next, one_by_one.next);
      EXPECT_EQ(at_once.error, one_by_one.error);
      EXPECT_EQ(at_once.calls, one_by_one.calls);
    }
  }
  // The cases reach what they are for: a stop mid-file, a count never reached, a long line.
  EXPECT_EQ(skip_counted(contents[0], 2, 5, true).next, "#2");
  // The count stays at 1, so the skip passes all the separators and runs into the end of the text.
  EXPECT_EQ(skip_counted(contents[0], 2, 1, true).error, 62u);
  EXPECT_EQ(skip_counted(contents[3], 2, 5, true).error, 15u);
}

TEST(ReadLine, ReadFailureRaisesMappedNumber) {
  MemoryFileSystem fs;
  // Without a line end, 200 bytes need a second block, so read_line still has a read to make after
  // the file is open and meets the fault there.
  fs.add_file("in", std::string(200, 'a'));
  FileTable files(fs);
  TextReader& reader = files.open_input(1, "in", TEST_HERE);
  fs.fail(Fault{Call::read, 1, 30});  // read fault
  EXPECT_EQ(error_of([&] { reader.read_line(TEST_HERE); }), 72u);
}

// The contents are taken while the file is still open, so these tests also depend on output
// reaching the file system without a close.
std::string written(const std::function<void(TextWriter&)>& write) {
  MemoryFileSystem fs;
  FileTable files(fs);
  write(files.open_output(2, "out", TEST_HERE));
  return fs.contents("out");
}

TEST(WriteLine, TemplatesPassEveryByteUnchanged) {
  EXPECT_EQ(written([](TextWriter& w) { w.write_line("&", "", TEST_HERE); }), "\r\n");
  EXPECT_EQ(written([](TextWriter& w) { w.write_line("&&", "", "", TEST_HERE); }), "\r\n");
  EXPECT_EQ(written([](TextWriter& w) { w.write_line("&", "&_!\\#", TEST_HERE); }), "&_!\\#\r\n");
  EXPECT_EQ(written([](TextWriter& w) { w.write_line("&&", "\x1b[1m", "T", TEST_HERE); }),
            "\x1b[1mT\r\n");
  // Each text fills one "&", in order, between the template's own bytes; a template with
  // more or fewer marks than texts does not compile (tests/compile_probes).
  EXPECT_EQ(written([](TextWriter& w) { w.write_line("<&|&>", "a", "b", TEST_HERE); }),
            "<a|b>\r\n");
  const std::string every_byte = [] {
    std::string bytes;
    // The counter is an int because an unsigned char would wrap from 255 to 0 and never reach 256.
    for (int b = 0; b < 256; ++b) {
      bytes.push_back(static_cast<char>(b));
    }
    return bytes;
  }();
  EXPECT_EQ(written([&](TextWriter& w) { w.write_line("&", every_byte, TEST_HERE); }),
            every_byte + "\r\n");
  // With "|15" in front, the line is three bytes longer than the longest that can be read back,
  // yet it is written whole.
  const std::string long_text(MAX_LINE_LENGTH, 'L');
  EXPECT_EQ(written([&](TextWriter& w) { w.write_line("&&", "|15", long_text, TEST_HERE); }),
            "|15" + long_text + "\r\n");
}

TEST(WriteLine, EachPieceIsOneWriteAndInTheFileAtOnce) {
  MemoryFileSystem fs;
  FileTable files(fs);
  TextWriter& writer = files.open_output(2, "out", TEST_HERE);
  writer.write_line("&&", "AB", "", TEST_HERE);
  EXPECT_EQ(fs.contents("out"), "AB\r\n");
  writer.write_line("&&", "C", "D", TEST_HERE);
  EXPECT_EQ(fs.contents("out"), "AB\r\nCD\r\n");
  std::vector<std::size_t> writes;
  for (const auto& record : fs.calls()) {
    if (record.call == Call::write) {
      writes.push_back(record.size);
    }
  }
  // "AB" and its CR LF make 2 and 2, and the empty text makes no write at all; "C", "D" and CR LF
  // make 1, 1 and 2.
  EXPECT_EQ(writes, (std::vector<std::size_t>{2, 2, 1, 1, 2}));
}

TEST(WriteLine, ShortWriteRaises61AndKeepsWhatWasTaken) {
  MemoryFileSystem fs;
  FileTable files(fs);
  TextWriter& writer = files.open_output(2, "out", TEST_HERE);
  writer.write_line("&", "first", TEST_HERE);
  // The fault counts writes from the moment it is set, so the two made for "first" do not matter:
  // "|14" goes through and "second" is the write that fails. Its code is 0, so error 61 comes from
  // the missing bytes and not from a code. The CR LF is not attempted afterwards.
  fs.fail(Fault{Call::write, 2, 0, false, 0});
  EXPECT_EQ(error_of([&] { writer.write_line("&&", "|14", "second", TEST_HERE); }), 61u);
  EXPECT_EQ(fs.contents("out"), "first\r\n|14");
}

TEST(WriteLine, FailingWriteRaisesMappedNumber) {
  // Codes 4 and 5 give the same numbers here as for a refused open below.
  const struct {
    int code;
    std::uint32_t number;
  } cases[] = {{19, 70}, {29, 72}, {5, 75}, {31, 57}, {4, 67}};
  for (const auto& c : cases) {
    MemoryFileSystem fs;
    FileTable files(fs);
    TextWriter& writer = files.open_output(2, "out", TEST_HERE);
    fs.fail(Fault{Call::write, 1, c.code});
    EXPECT_EQ(error_of([&] { writer.write_line("&", "x", TEST_HERE); }), c.number)
        << "code " << c.code;
  }
}

TEST(FileTable, OpeningErrors) {
  MemoryFileSystem fs;
  fs.add_file("in", "A\r\n");
  fs.add_file("locked", "old", /*read_only=*/true);
  FileTable files(fs);
  // An empty name and names with "*" or "?" raise 64, unlike a plain name that is not found, which
  // raises 53.
  EXPECT_EQ(error_of([&] { files.open_input(1, "", TEST_HERE); }), 64u);
  EXPECT_EQ(error_of([&] { files.open_input(1, "f*.dat", TEST_HERE); }), 64u);
  EXPECT_EQ(error_of([&] { files.open_output(1, "what?", TEST_HERE); }), 64u);
  EXPECT_EQ(error_of([&] { files.open_input(1, "missing", TEST_HERE); }), 53u);
  EXPECT_FALSE(files.is_open(1));
  EXPECT_EQ(error_of([&] { files.open_output(2, "locked", TEST_HERE); }), 75u);
  // A refused open for output must not have emptied the file.
  EXPECT_EQ(fs.contents("locked"), "old");

  files.open_input(1, "in", TEST_HERE);
  EXPECT_EQ(error_of([&] { files.open_input(1, "in", TEST_HERE); }), 55u);
  EXPECT_EQ(error_of([&] { files.open_output(1, "new", TEST_HERE); }), 55u);
  // The file number is checked before the disk is touched; otherwise the refused call would have
  // created "new".
  EXPECT_FALSE(fs.exists("new"));
  files.close_file(1, TEST_HERE);
  EXPECT_EQ(files.open_input(1, "in", TEST_HERE).read_line(TEST_HERE), "A");
}

TEST(FileTable, ReaderAndWriterCheckTheNumber) {
  MemoryFileSystem fs;
  fs.add_file("in", "A");
  FileTable files(fs);
  files.open_input(1, "in", TEST_HERE);
  files.open_output(2, "out", TEST_HERE);
  // Error 52 means that the number is not open, 54 that it is open for the other direction.
  EXPECT_EQ(error_of([&] { files.reader(3, TEST_HERE); }), 52u);
  EXPECT_EQ(error_of([&] { files.writer(3, TEST_HERE); }), 52u);
  EXPECT_EQ(error_of([&] { files.writer(1, TEST_HERE); }), 54u);
  EXPECT_EQ(error_of([&] { files.reader(2, TEST_HERE); }), 54u);
  EXPECT_EQ(files.reader(1, TEST_HERE).read_line(TEST_HERE), "A");
}

TEST(FileTable, OpeningForOutputCreatesOrEmpties) {
  MemoryFileSystem fs;
  fs.add_file("old", std::string(1000, 'o'));
  FileTable files(fs);
  files.open_output(2, "new", TEST_HERE);
  EXPECT_EQ(fs.contents("new"), "");
  files.open_output(3, "old", TEST_HERE);
  // The old bytes go at opening, before anything is written, and closing does not bring them back.
  EXPECT_EQ(fs.contents("old"), "");
  files.close_file(3, TEST_HERE);
  EXPECT_EQ(fs.contents("old"), "");
}

TEST(FileTable, ClosingFreeNumbersAndEverything) {
  MemoryFileSystem fs;
  fs.add_file("in", "A");
  FileTable files(fs);
  // Closing a number that is not open raises nothing and, as the list of closes below shows,
  // reaches no file.
  files.close_file(4, TEST_HERE);
  files.open_input(1, "in", TEST_HERE);
  files.open_output(2, "out", TEST_HERE);
  files.close_file(1, TEST_HERE);
  files.close_file(1, TEST_HERE);
  EXPECT_FALSE(files.is_open(1));
  files.open_input(3, "in", TEST_HERE);
  files.close_all_files();
  EXPECT_EQ(fs.open_handles(), 0u);
  // Newest first: file 3, then file 2.
  std::vector<std::string> closed;
  for (const auto& record : fs.calls()) {
    if (record.call == Call::close) {
      closed.push_back(record.name);
    }
  }
  // The first "in" is the explicit close of file 1. Closing in the order of the numbers would have
  // given "in", "out", "in".
  EXPECT_EQ(closed, (std::vector<std::string>{"in", "in", "out"}));
}

TEST(FileTable, FailingCloseRaisesButFreesTheNumber) {
  MemoryFileSystem fs;
  fs.add_file("in", "A");
  FileTable files(fs);
  files.open_input(1, "in", TEST_HERE);
  fs.fail(Fault{Call::close, 1, 6});
  EXPECT_EQ(error_of([&] { files.close_file(1, TEST_HERE); }), 51u);
  // The number is released even though the close raised, so it can be opened again.
  EXPECT_FALSE(files.is_open(1));
}

TEST(FileTable, FailingFirstReadLeavesTheNumberFree) {
  MemoryFileSystem fs;
  fs.add_directory("dir");
  FileTable files(fs);
  EXPECT_EQ(error_of([&] { files.open_input(1, "dir", TEST_HERE); }), 75u);
  EXPECT_EQ(error_of([&] { files.open_output(2, "dir", TEST_HERE); }), 75u);
  EXPECT_FALSE(files.is_open(1));
  // Whichever step refuses the directory, no handle may be left open behind the error.
  EXPECT_EQ(fs.open_handles(), 0u);
}

// What the report says when the disk refuses to open a board's file, for the refusals a
// sysop meets: the number tells a missing file from a missing directory, a file without
// access from one that another program holds locked, and a disk that is not there at all.
TEST(FileTable, RefusedOpenReportsWhatWentWrong) {
  // The refusal text only labels a failed check; the code alone decides the number.
  const struct {
    const char* refusal;
    int code;
    std::uint32_t number;
  } cases[] = {
      {"no such file", CODE_FILE_NOT_FOUND, 53},
      {"no such directory", CODE_PATH_NOT_FOUND, 76},
      {"too many open files", 4, 67},
      {"access denied", 5, 75},
      {"locked by another program", 32, 70},
      {"drive not ready", 21, 71},
      {"a device, FIFO or socket", CODE_NOT_A_FILE, 68},
      {"a link another account owns", CODE_LINK_REFUSED, 65},
      {"failed without saying why", FAILED_WITHOUT_CODE, 51},
      {"a code beyond DOS's own", 200, 75},
  };
  for (const auto& c : cases) {
    MemoryFileSystem fs;
    // The file exists, so an open without the fault would succeed and the error can only come from
    // the planted code.
    fs.add_file("in", "A");
    FileTable files(fs);
    fs.fail(Fault{Call::open_read, 1, c.code});
    EXPECT_EQ(error_of([&] { files.open_input(1, "in", TEST_HERE); }), c.number) << c.refusal;
    EXPECT_FALSE(files.is_open(1)) << c.refusal;
  }
}

}  // namespace
}  // namespace quorlith
