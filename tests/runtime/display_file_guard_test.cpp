// Opening a display file for output on a live board: the run becomes its only writer and
// makes sure it is none of the run's inputs before it empties it, and a refusal leaves the
// file as it was.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "board/board.h"
#include "runtime/run_time_error.h"
#include "runtime/text_files.h"
#include "support/board.h"
#include "support/memory_file_system.h"
#include "support/test_location.h"

namespace quorlith {
namespace {

using testing::error_of;

using testing::Call;
using testing::Fault;
using testing::MemoryFileSystem;
using testing::TEST_HERE;

// Differs from everything the tests write, so an untouched file can be told from an emptied or
// rewritten one.
const std::string OLD_SCREEN = "the screen as the last run left it\r\n";
// The names open_output compares the display file with. The tests open neither of them, so a match
// has to be found by name and identity, not among files already open.
constexpr std::array<std::string_view, 2> TWO_INPUTS = {"fortunes.dat", "info.bbs"};

// Keeps only the kind and order of the calls recorded under `name`, so they compare directly with
// a plain list.
std::vector<Call> calls_on(const MemoryFileSystem& fs, const std::string& name) {
  std::vector<Call> calls;
  for (const auto& record : fs.calls_on(name)) {
    calls.push_back(record.call);
  }
  return calls;
}

TEST(DisplayFileGuard, LockAndIdentityComeBetweenTheOpenAndTheEmptying) {
  for (const bool exists : {true, false}) {
    SCOPED_TRACE(exists ? "an old display file" : "a new display file");
    MemoryFileSystem fs;
    fs.add_file("fortunes.dat", "1\r\n");
    if (exists) {
      fs.add_file("cookie.asc", OLD_SCREEN);
    }
    FileTable files(fs);
    files.open_output(2, "cookie.asc", TEST_HERE, TWO_INPUTS).write_line("&", "new", TEST_HERE);
    files.close_file(2, TEST_HERE);
    std::vector<Call> expected = {Call::open_write};
    // Opening comes first and creating only follows when there is no such file; from there both
    // cases take the same path.
    if (!exists) {
      expected.push_back(Call::create);
    }
    // The first set_length is the emptying. If it came before identify or lock, a refused file
    // would already have lost its contents.
    expected.insert(expected.end(), {Call::identify, Call::lock, Call::set_length, Call::write,
                                     Call::write, Call::set_length, Call::close});
    EXPECT_EQ(calls_on(fs, "cookie.asc"), expected);
    EXPECT_EQ(fs.contents("cookie.asc"), "new\r\n");
  }
}

TEST(DisplayFileGuard, RefusalRaisesItsNumberAndLeavesTheFileAsItWas) {
  const struct {
    const char* what;
    // Sets up one reason to refuse: a fault at the first call of a kind, or two names that lead to
    // one file.
    std::function<void(MemoryFileSystem&)> arrange;
    // A failed identify refuses too, because a file that cannot be told apart might be one of the
    // inputs.
    std::uint32_t error;
  } cases[] = {
      {"another run keeps the file past the wait",
       [](MemoryFileSystem& fs) { fs.fail(Fault(Call::lock, 1, CODE_SHARING_VIOLATION)); }, 70},
      {"the file is the fortune file under another name",
       [](MemoryFileSystem& fs) { fs.same_file("cookie.asc", "fortunes.dat"); }, 70},
      {"the file is an input the run opens later",
       [](MemoryFileSystem& fs) { fs.same_file("cookie.asc", "info.bbs"); }, 70},
      {"the name is a link another account owns",
       [](MemoryFileSystem& fs) { fs.fail(Fault(Call::open_write, 1, CODE_LINK_REFUSED)); }, 65},
      {"the name leads to a device, FIFO or socket",
       [](MemoryFileSystem& fs) { fs.fail(Fault(Call::open_write, 1, CODE_NOT_A_FILE)); }, 68},
      {"the file cannot be told apart",
       [](MemoryFileSystem& fs) { fs.fail(Fault(Call::identify, 1, 5)); }, 75},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryFileSystem fs;
    fs.add_file("fortunes.dat", "1\r\n");
    fs.add_file("info.bbs", "*\r\n");
    fs.add_file("cookie.asc", OLD_SCREEN);
    // Has to come before the open below, whose calls are the ones meant to meet the fault.
    c.arrange(fs);
    FileTable files(fs);
    EXPECT_EQ(error_of([&] { files.open_output(2, "cookie.asc", TEST_HERE, TWO_INPUTS); }),
              c.error);
    // All three files are compared because in the same_file cases emptying the display file would
    // empty an input.
    EXPECT_EQ(fs.contents("cookie.asc"), OLD_SCREEN);
    EXPECT_EQ(fs.contents("fortunes.dat"), "1\r\n");
    EXPECT_EQ(fs.contents("info.bbs"), "*\r\n");
    // Some refusals come after the open has succeeded, as with lock and identify, so the handle
    // must be closed again and number 2 left free.
    EXPECT_FALSE(files.is_open(2));
    EXPECT_EQ(fs.open_handles(), 0u);
    // Looks at the calls as well as the contents, so that a file emptied and then filled again
    // would not pass.
    for (const Call call : calls_on(fs, "cookie.asc")) {
      EXPECT_NE(call, Call::set_length);
    }
  }
}

// An input that is not there cannot be harmed; its own open reports it later.
TEST(DisplayFileGuard, MissingInputIsNoReasonToRefuse) {
  // Nothing is added to the file system, so every name in INPUT_FILES is missing and cookie.asc
  // itself has to be created.
  MemoryFileSystem fs;
  FileTable files(fs);
  files.open_output(2, "cookie.asc", TEST_HERE, INPUT_FILES).write_line("&", "x", TEST_HERE);
  files.close_file(2, TEST_HERE);
  EXPECT_EQ(fs.contents("cookie.asc"), "x\r\n");
}

}  // namespace
}  // namespace quorlith
