// Fuzzes the line reader over arbitrary bytes, taken through its 128-byte read block. A file
// system of its own serves the file, in short reads when the input asks for them, and checks
// the reader's calls: every read asks for one block, every refill first sets the position
// to the byte after the old block, and nothing is read once the file has ended. The lines
// are compared with a reference split of the whole file made here by the line rules, and a
// second reader skips every line instead, which must find the same separators, fail alike
// and make the same calls; a third skips to a count of separators in one call.
//
// Input: five control bytes, then the file's bytes.
//   0     bits 0-6, short reads: 0 serves every read whole, any other value cuts reads to
//         varying sizes; bit 7, a run of one byte is inserted into the file, so a small input
//         reaches lines around the longest allowed line
//   1, 2  the length of the run (little-endian, up to 65535)
//   3     where the run goes, as a fraction of the file: position = size x byte / 256
//   4     the byte of the run
#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "board/board.h"
#include "fuzz_check.h"
#include "platform/platform.h"
#include "runtime/run_time_error.h"
#include "runtime/text_files.h"

namespace quorlith {
namespace {

constexpr std::size_t CONTROL_BYTES = 5;
constexpr int HANDLE = 7;
constexpr int INVALID_FUNCTION = 1;

// The lines a whole file holds, and the error that the read after the last one raises.
struct Split {
  std::vector<std::string> lines;
  std::uint32_t error = ERROR_READ_PAST_END;
};

bool at_lf(const std::string& text, std::size_t i) {
  return i < text.size() && text[i] == '\n';
}

Split split_lines(const std::string& bytes) {
  Split split;
  const std::string text = bytes.substr(0, bytes.find('\x1a'));
  std::string line;
  bool pending = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      split.lines.push_back(line);
      line.clear();
      pending = false;
      i += at_lf(text, i + 1) ? 1U : 0U;
      continue;
    }
    if (line.size() == MAX_LINE_LENGTH) {
      split.error = ERROR_LINE_TOO_LONG;
      return split;
    }
    line.push_back(text[i]);
    pending = true;
  }
  if (pending) {
    split.lines.push_back(line);
  }
  return split;
}

// One file, served from memory; each call is checked against the reader's obligations.
class CheckingFile : public FileSystem {
 public:
  CheckingFile(std::string bytes, int short_reads)
      : bytes_(std::move(bytes)), short_reads_(static_cast<std::size_t>(short_reads)) {}

  int open_read(const std::string&, int& handle) override {
    FUZZ_CHECK(!opened_);
    opened_ = true;
    handle = HANDLE;
    return 0;
  }
  int read(int handle, unsigned char* buffer, std::size_t size, std::size_t& got) override {
    FUZZ_CHECK(handle == HANDLE);
    FUZZ_CHECK(size == READ_BLOCK_SIZE);
    FUZZ_CHECK(reads_ == 0 || sought_);  // a refill sets the position first
    FUZZ_CHECK(!ended_);                 // nothing is read after the data has ended
    sought_ = false;
    ++reads_;
    ++calls;
    got = std::min(size, bytes_.size() - std::min(bytes_.size(), position_));
    if (short_reads_ != 0 && got > 0) {
      got = std::min(got, 1 + short_reads_ * reads_ % READ_BLOCK_SIZE);
    }
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(position_), got, buffer);
    position_ += got;
    ended_ = got == 0;
    return 0;
  }
  int seek(int handle, std::uint64_t offset) override {
    FUZZ_CHECK(handle == HANDLE);
    FUZZ_CHECK(!sought_);
    // The block that follows the old one starts where the last read stopped.
    FUZZ_CHECK(offset == position_);
    sought_ = true;
    ++calls;
    return 0;
  }
  int close(int handle) override {
    FUZZ_CHECK(handle == HANDLE);
    return 0;
  }
  int open_board_file(const std::string& name, BoardOpen how, int& handle) override {
    return open_plainly(name, how, handle);
  }
  int open_write(const std::string&, int&) override { return refuse(); }
  int create(const std::string&, int&) override { return refuse(); }
  int write(int, const unsigned char*, std::size_t, std::size_t&) override { return refuse(); }
  int set_length(int, std::uint64_t) override { return refuse(); }
  int lock_for_writing(int) override { return refuse(); }
  int identify_handle(int, FileId&) override { return refuse(); }
  int identify_name(const std::string&, FileId&) override { return refuse(); }

  int calls = 0;  // reads and seeks so far

 private:
  static int refuse() {
    FUZZ_FAIL("the reader only reads");
    return INVALID_FUNCTION;
  }

  std::string bytes_;
  std::size_t short_reads_;
  std::size_t position_ = 0;
  std::size_t reads_ = 0;
  bool opened_ = false;
  bool sought_ = false;
  bool ended_ = false;
};

}  // namespace
}  // namespace quorlith

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorlith;
  if (size < CONTROL_BYTES) {
    return 0;
  }
  std::string bytes(reinterpret_cast<const char*>(data) + CONTROL_BYTES, size - CONTROL_BYTES);
  if ((data[0] & 0x80) != 0) {
    const std::size_t run_length = data[1] | static_cast<std::size_t>(data[2]) << 8;
    bytes.insert(bytes.size() * data[3] / 256, run_length, static_cast<char>(data[4]));
  }

  const Split expected = split_lines(bytes);
  CheckingFile file(bytes, data[0] & 0x7F);
  FileTable files(file);
  TextReader& reader = files.open_input(1, "fuzz.txt", UNREPORTED);
  std::size_t count = 0;
  std::uint32_t error = 0;
  try {
    for (;;) {
      const std::string& line = reader.read_line(UNREPORTED);
      FUZZ_CHECK(count < expected.lines.size());
      FUZZ_CHECK(line == expected.lines[count]);
      ++count;
    }
  } catch (const RunTimeError& failure) {
    error = failure.number;
  }
  FUZZ_CHECK(count == expected.lines.size());
  FUZZ_CHECK(error == expected.error);
  if (error == ERROR_READ_PAST_END) {
    // The end is never passed: a further read fails alike and asks the file for nothing.
    const int calls = file.calls;
    bool raised = false;
    try {
      reader.read_line(UNREPORTED);
    } catch (const RunTimeError& failure) {
      raised = failure.number == ERROR_READ_PAST_END;
    }
    FUZZ_CHECK(raised);
    FUZZ_CHECK(file.calls == calls);
  }
  files.close_file(1, UNREPORTED);

  CheckingFile skipped_file(bytes, data[0] & 0x7F);
  FileTable skipping(skipped_file);
  TextReader& skipper = skipping.open_input(1, "fuzz.txt", UNREPORTED);
  std::size_t skipped = 0;
  std::uint32_t skip_error = 0;
  try {
    for (;; ++skipped) {
      const bool separator = skipper.skip_line(SEPARATOR_LINE, UNREPORTED);
      FUZZ_CHECK(skipped < expected.lines.size());
      FUZZ_CHECK(separator == (expected.lines[skipped] == SEPARATOR_LINE));
    }
  } catch (const RunTimeError& failure) {
    skip_error = failure.number;
  }
  FUZZ_CHECK(skipped == count);
  FUZZ_CHECK(skip_error == error);
  FUZZ_CHECK(skipped_file.calls == file.calls);
  skipping.close_file(1, UNREPORTED);

  // A third reader skips at once to a count of separators, one beyond them all included: it
  // stops right after the line that brings the count there, or fails where the others did.
  const auto separators = static_cast<std::size_t>(
      std::count(expected.lines.begin(), expected.lines.end(), SEPARATOR_LINE));
  const auto wanted = static_cast<std::uint32_t>(data[3] % (separators + 2));
  std::size_t stop = expected.lines.size();  // the line the count reaches `wanted` on
  for (std::size_t i = 0, seen = 0; i < expected.lines.size() && stop == expected.lines.size();
       ++i) {
    seen += expected.lines[i] == SEPARATOR_LINE ? 1U : 0U;
    stop = seen == wanted ? i : stop;
  }
  CheckingFile counted_file(bytes, data[0] & 0x7F);
  FileTable counting(counted_file);
  TextReader& counter = counting.open_input(1, "fuzz.txt", UNREPORTED);
  std::uint32_t counted_error = 0;
  try {
    counter.skip_until_counted(SEPARATOR_LINE, wanted, LAST_EXACT_WHOLE_SINGLE, UNREPORTED);
  } catch (const RunTimeError& failure) {
    counted_error = failure.number;
  }
  const bool reached = stop < expected.lines.size();
  FUZZ_CHECK(counted_error == (reached ? 0 : error));
  if (!reached) {
    FUZZ_CHECK(counted_file.calls == file.calls);
  } else if (stop + 1 < expected.lines.size()) {
    FUZZ_CHECK(counter.read_line(UNREPORTED) == expected.lines[stop + 1]);
  }
  counting.close_file(1, UNREPORTED);
  return 0;
}
