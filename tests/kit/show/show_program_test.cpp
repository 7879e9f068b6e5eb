// The built quorlith-show on what never ends: a device and a FIFO that is written for ever
// stop at the limit with a message, in the memory of a small file.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "support/run_binary.h"
#include "support/temporary_directory.h"

#ifndef _WIN32
#include <fcntl.h>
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

Measured show(const TemporaryDirectory& board, const std::string& name) {
  RunOptions options;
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

TEST(ShowProgram, AnEndlessDeviceStopsAtTheLimitInTheMemoryOfASmallFile) {
  const TemporaryDirectory board("show");
  board.write("small", "A small screen\r\n");
  const Measured small = show(board, "small");
  ASSERT_EQ(small.run.status, 0) << small.run.err;

  const Measured zero = show(board, "/dev/zero");
  EXPECT_EQ(zero.run.status, 1);
  EXPECT_EQ(zero.run.err, stopped("/dev/zero"));
  // Each zero byte is an empty cell.
  EXPECT_EQ(zero.run.out, std::string(SHOWN_LIMIT, ' ') + "\n\x1b[0m");
  EXPECT_LE(zero.peak_kilobytes, 2 * small.peak_kilobytes + 1024)
      << "small file: " << small.peak_kilobytes << " KB";
}

TEST(ShowProgram, AFifoWrittenForEverStopsAtTheLimit) {
  const TemporaryDirectory board("show");
  const std::string fifo = board.path("endless");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Held open for reading too, so the show finds a writer whenever it opens, and the writer
  // never blocks for good once the show has gone.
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
  const Measured endless = show(board, "endless");
  done.store(true);
  writer.join();
  ::close(end);
  EXPECT_EQ(endless.run.status, 1);
  EXPECT_EQ(endless.run.err, stopped("endless"));
  EXPECT_EQ(endless.run.out.find("\x1b[6n"), std::string::npos);
}

#endif

}  // namespace
}  // namespace quorlith::testing
