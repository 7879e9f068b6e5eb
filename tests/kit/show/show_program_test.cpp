// The built quorlith-show on what never ends: a device and a FIFO, which could hold the
// show (a FIFO written for ever, a serial port) or feel the open (a terminal), are refused
// without a wait; standard input longer than any screen stops at the limit with a message,
// in the memory of a small file.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "support/run_binary.h"
#include "support/temporary_directory.h"

#ifndef _WIN32
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace quorlith::testing {
namespace {

#ifndef _WIN32

constexpr std::size_t SHOWN_LIMIT = std::size_t{16} * 1024 * 1024;

// The run of `name`, with its peak memory in kilobytes when /usr/bin/time can tell it (or 0).
struct Measured {
  ProcessRun run;
  long peak_kilobytes = 0;
};

Measured show(const TemporaryDirectory& board, const std::string& name, std::string input = {}) {
  RunOptions options;
  options.input = std::move(input);
  const bool timed = cross_emulator().empty() && !find_program("/usr/bin/time").empty();
  if (timed) {
    options.launcher = {"/usr/bin/time", "-f", "%M", "-o", board.path("peak")};
  }
  Measured measured{
      run_process(board.path().string(), {QUORLITH_SHOW_BINARY, name}, board.path("run"), options)};
  if (timed) {
    // After a failing status, time says so on a line of its own before the figure.
    std::string figure = read_file(board.path("peak"));
    figure.erase(0, figure.find_last_of('\n', figure.size() - 2) + 1);
    measured.peak_kilobytes = std::atol(figure.c_str());
  }
  return measured;
}

std::string stopped(const std::string& name) {
  return "quorlith-show: stopped " + name +
         " after 16,777,216 bytes: no display file is that long\n";
}

TEST(ShowProgram, InputPastTheLimitStopsThereInTheMemoryOfASmallFile) {
  const TemporaryDirectory board("show");
  board.write("small", "A small screen\r\n");
  const Measured small = show(board, "small");
  ASSERT_EQ(small.run.status, 0) << small.run.err;

  const Measured zero = show(board, "-", std::string(SHOWN_LIMIT + 4096, '\0'));
  EXPECT_EQ(zero.run.status, 1);
  EXPECT_EQ(zero.run.err, stopped("standard input"));
  // Each zero byte is an empty cell.
  EXPECT_EQ(zero.run.out, std::string(SHOWN_LIMIT, ' ') + "\n\x1b[0m");
  EXPECT_LE(zero.peak_kilobytes, 2 * small.peak_kilobytes + 1024)
      << "small file: " << small.peak_kilobytes << " KB";
}

// Each is refused at once, by what it is, and nothing reaches the terminal: a device that
// never ends, a terminal (a pty the test holds), and a FIFO that a writer holds open and
// writes for ever.
TEST(ShowProgram, RefusesDevicesAndFifosNamedWithoutWaiting) {
  const TemporaryDirectory board("show");
  const std::string fifo = board.path("endless");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int end = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(end, 0);
  std::atomic<bool> done{false};
  std::thread writer([end, &done] {
    const std::string screen = "\x1b[1;33mOnce more\x1b[6n\r\n";
    while (!done.load()) {
      if (::write(end, screen.data(), screen.size()) < 0) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    }
  });
  const int pty = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(pty, 0);
  ASSERT_EQ(::grantpt(pty), 0);
  ASSERT_EQ(::unlockpt(pty), 0);
  const std::string terminal = ::ptsname(pty);
  const struct {
    std::string name;
    std::string err;
  } cases[] = {
      {"/dev/zero", "quorlith-show: /dev/zero is a device; it is not shown\n"},
      {"/dev/ptmx", "quorlith-show: /dev/ptmx is a device; it is not shown\n"},
      {terminal, "quorlith-show: " + terminal + " is a device; it is not shown\n"},
      {"endless", "quorlith-show: endless is a FIFO (named pipe); it is not shown\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Measured refused = show(board, c.name);
    EXPECT_EQ(refused.run.status, 1);
    EXPECT_EQ(refused.run.err, c.err);
    EXPECT_EQ(refused.run.out, "");
  }
  done.store(true);
  writer.join();
  ::close(end);
  ::close(pty);
}

#endif

}  // namespace
}  // namespace quorlith::testing
