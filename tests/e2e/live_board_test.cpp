// The built programs on a live multi-node board: runs that start at the same moment and
// rewrite the same display file, display files linked to the board's own inputs, a console
// pipe nobody reads, a file-size limit, closed standard descriptors and FIFOs among the
// board's files. Each run must end by itself, with its report where a report is due, and
// leave every display file as one run wrote it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "runtime/program_entry.h"
#include "support/costly.h"
#include "support/run_binary.h"

namespace quorlith {
namespace {

using testing::read_file;

const std::string HEADER_AND_FRAME = "Proverb of the day\r\n~~~~\r\n";
const std::string SHORT_FORTUNES = "1\r\n*\r\n#1\r\nWell begun is half done.\r\n*\r\n";
const std::string SHORT_COOKIE = HEADER_AND_FRAME + "Well begun is half done.\r\n~~~~\r\n";
const std::string BANNER_TEMPLATE = "The harbour board\r\n*\r\n";

// A count of 1 draws entry 1 whatever the clock says; its text is `lines` lines long.
std::string long_fortunes(int lines) {
  std::string text = "1\r\n*\r\n#1\r\n";
  for (int i = 1; i <= lines; ++i) {
    text += "Many hands make light work, says line " + std::to_string(i) + ".\r\n";
  }
  return text + "*\r\n";
}

std::string long_cookie(int lines) {
  std::string text = HEADER_AND_FRAME;
  for (int i = 1; i <= lines; ++i) {
    text += "Many hands make light work, says line " + std::to_string(i) + ".\r\n";
  }
  return text + "~~~~\r\n";
}

bool reports_error(const std::string& console, int number) {
  const std::string report = "\nError " + std::to_string(number) + " at pgm-ctr: ";
  const std::size_t at = console.rfind(report);
  return at != std::string::npos && console.size() > at + report.size() &&
         console.find_first_not_of("0123456789", at + report.size()) == std::string::npos;
}

// ---- Running a program with chosen standard descriptors ---------------------------------

enum class Stream {
  null_device,
  closed,
  captured,     // a pipe this process reads; at most one stream of a run is captured
  broken_pipe,  // a pipe whose reading end is closed before the program starts
};

struct Launch {
  std::string directory;
  std::vector<std::string> command;  // command[0] is searched on PATH
  Stream input = Stream::null_device;
  Stream output = Stream::null_device;
  Stream error = Stream::captured;
  int barrier = -1;  // when set, the child reads one byte from it before it starts the program
};

struct Running {
  pid_t pid = -1;
  int captured = -1;
};

struct Ended {
  int status = -1;       // the exit status; -1 when it did not exit by itself
  int signal = 0;        // the signal that ended it
  bool blocked = false;  // still running at the time limit, and killed then
  std::string captured;
};

// A program of this build, behind the emulator of a cross build, followed by `arguments`.
std::vector<std::string> built(const char* binary, std::vector<std::string> arguments = {}) {
  std::vector<std::string> command = testing::cross_emulator();
  command.push_back(binary);
  command.insert(command.end(), arguments.begin(), arguments.end());
  return command;
}

Running start(const Launch& launch) {
  std::vector<std::string> words = launch.command;
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (std::string& word : words) {
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);
  int capture[2] = {-1, -1};
  int broken[2] = {-1, -1};
  if (::pipe2(capture, O_CLOEXEC) != 0 || ::pipe2(broken, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "no pipe";
    return Running{};
  }
  ::close(broken[0]);
  const Stream streams[3] = {launch.input, launch.output, launch.error};
  const pid_t child = ::fork();
  if (child == 0) {
    // Only async-signal-safe calls between fork and exec.
    char byte = 0;
    if (launch.barrier >= 0) {
      while (::read(launch.barrier, &byte, 1) < 0 && errno == EINTR) {
      }
    }
    if (::chdir(launch.directory.c_str()) != 0) {
      ::_exit(126);
    }
    for (int fd = 0; fd < 3; ++fd) {
      int source = -1;
      if (streams[fd] == Stream::null_device) {
        source = ::open("/dev/null", O_RDWR | O_CLOEXEC);
      } else if (streams[fd] == Stream::captured) {
        source = capture[1];
      } else if (streams[fd] == Stream::broken_pipe) {
        source = broken[1];
      }
      if (source >= 0 && ::dup2(source, fd) < 0) {
        ::_exit(126);
      }
    }
    for (int fd = 0; fd < 3; ++fd) {
      if (streams[fd] == Stream::closed) {
        ::close(fd);
      }
    }
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(capture[1]);
  ::close(broken[1]);
  if (child < 0) {
    ::close(capture[0]);
    ADD_FAILURE() << "could not start " << launch.command.front();
    return Running{};
  }
  return Running{child, capture[0]};
}

// Waits for the run to end, `seconds` at most, reading what it writes to its captured stream.
Ended finish(const Running& running, int seconds) {
  Ended ended;
  if (running.pid < 0) {
    return ended;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  const auto left_ms = [&deadline] {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
  };
  bool open = true;
  while (open && left_ms() > 0) {
    struct pollfd wanted = {running.captured, POLLIN, 0};
    if (::poll(&wanted, 1, left_ms()) <= 0) {
      continue;
    }
    char buffer[4096];
    const ssize_t got = ::read(running.captured, buffer, sizeof buffer);
    if (got > 0) {
      ended.captured.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      open = false;
    }
  }
  ::close(running.captured);
  int wait_status = 0;
  pid_t done = 0;
  while ((done = ::waitpid(running.pid, &wait_status, WNOHANG)) == 0 && left_ms() > 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (done == 0) {
    ended.blocked = true;
    ::kill(running.pid, SIGKILL);
    done = ::waitpid(running.pid, &wait_status, 0);
  }
  if (done != running.pid) {
    ADD_FAILURE() << "lost the child " << running.pid;
    return ended;
  }
  if (WIFEXITED(wait_status)) {
    ended.status = WEXITSTATUS(wait_status);
  } else if (WIFSIGNALED(wait_status)) {
    ended.signal = WTERMSIG(wait_status);
  }
  return ended;
}

// Far beyond what any run here needs; reached only by a run that blocks.
constexpr int RUN_LIMIT_SECONDS = 30;

Ended run(const Launch& launch) {
  return finish(start(launch), RUN_LIMIT_SECONDS);
}

// ---- The board ---------------------------------------------------------------------------

class LiveBoard : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/quorlith-live-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

  // A fresh node directory under the root with its three input files.
  std::string node(const std::string& name, int run_mode, const std::string& fortunes) const {
    std::string directory = root_ + "/" + name;
    std::filesystem::remove_all(directory);
    std::filesystem::create_directory(directory);
    write(directory + "/vpq.txt", std::to_string(run_mode) + "\r\n" + HEADER_AND_FRAME);
    write(directory + "/fortunes.dat", fortunes);
    write(directory + "/info.bbs", BANNER_TEMPLATE);
    return directory;
  }
  static void write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static Launch program(const std::string& directory) {
    return Launch{directory, built(QUORLITH_BINARY)};
  }

  std::string root_;
};

// ---- One writer at a time ----------------------------------------------------------------

// Two nodes share one screen: node 2's cookie.asc is a link to node 1's. Node 1 writes a
// one-line proverb and node 2 a 200-line one, so every round mixes a short and a long writer
// whatever the clock draws. Without one writer at a time the short run empties the file
// while the long one goes on at its own offset, which leaves a hole of NUL bytes.
TEST_F(LiveBoard, SimultaneousRunsLeaveOneRunsWholeOutput) {
  constexpr int ROUNDS = 8;
  constexpr int RUNS = 30;
  constexpr int LONG_LINES = 200;
  const std::string short_node = node("node1", 3, SHORT_FORTUNES);
  const std::string long_node = node("node2", 3, long_fortunes(LONG_LINES));
  std::filesystem::create_symlink(short_node + "/cookie.asc", long_node + "/cookie.asc");
  const std::string long_output = long_cookie(LONG_LINES);
  for (int round = 0; round < ROUNDS; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    int barrier[2] = {-1, -1};
    ASSERT_EQ(::pipe2(barrier, O_CLOEXEC), 0);
    std::vector<Running> runs;
    for (int i = 0; i < RUNS; ++i) {
      Launch launch = program(i % 2 == 0 ? short_node : long_node);
      launch.error = Stream::null_device;
      launch.barrier = barrier[0];
      runs.push_back(start(launch));
    }
    // One write releases every run at once.
    const std::string go(RUNS, 'g');
    ASSERT_EQ(::write(barrier[1], go.data(), go.size()), static_cast<ssize_t>(go.size()));
    ::close(barrier[0]);
    ::close(barrier[1]);
    for (const Running& running : runs) {
      const Ended ended = finish(running, RUN_LIMIT_SECONDS);
      EXPECT_EQ(ended.status, EXIT_NORMAL) << "signal " << ended.signal;
    }
    const std::string screen = read_file(short_node + "/cookie.asc");
    EXPECT_EQ(screen.find('\0'), std::string::npos) << "a hole in the file";
    EXPECT_TRUE(screen == SHORT_COOKIE || screen == long_output)
        << screen.size() << " bytes, neither run's output";
  }
}

// Holds the write lock a run takes on a display file, as a run on another node would.
class LockHolder {
 public:
  explicit LockHolder(const std::string& path)
      : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
    EXPECT_GE(fd_, 0) << path;
    struct flock whole_file {};
    whole_file.l_type = F_WRLCK;
    whole_file.l_whence = SEEK_SET;
    EXPECT_EQ(::fcntl(fd_, F_OFD_SETLKW, &whole_file), 0);
  }
  ~LockHolder() { release(); }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;
  void release() {
    if (fd_ >= 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }

 private:
  int fd_;
};

const std::string HOLDERS_OUTPUT = "written by the run on another node\r\n";

TEST_F(LiveBoard, RunWaitsForTheRunThatHasTheDisplayFile) {
  const std::string board = node("node1", 3, SHORT_FORTUNES);
  const std::string cookie = board + "/cookie.asc";
  write(cookie, HOLDERS_OUTPUT);
  LockHolder holder(cookie);
  const Running running = start(program(board));
  // However long this pause, the run may not touch the file before the holder lets go; on a
  // slow machine the run may not even have reached the file yet, which passes just as well.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(read_file(cookie), HOLDERS_OUTPUT);
  int wait_status = 0;
  EXPECT_EQ(::waitpid(running.pid, &wait_status, WNOHANG), 0) << "the run did not wait";
  holder.release();
  const Ended ended = finish(running, RUN_LIMIT_SECONDS);
  EXPECT_EQ(ended.status, EXIT_NORMAL) << ended.captured;
  EXPECT_EQ(read_file(cookie), SHORT_COOKIE);
}

// Waits out the whole limit, so it runs only with the long tests.
TEST_F(LiveBoard, RunThatCannotGetTheDisplayFileInTimeReports70) {
  QUORLITH_COSTLY_CASE();
  const std::string board = node("node1", 3, SHORT_FORTUNES);
  const std::string cookie = board + "/cookie.asc";
  write(cookie, HOLDERS_OUTPUT);
  LockHolder holder(cookie);
  const auto before = std::chrono::steady_clock::now();
  const Ended ended = run(program(board));
  const auto waited = std::chrono::steady_clock::now() - before;
  EXPECT_EQ(ended.status, EXIT_FAILED);
  EXPECT_TRUE(reports_error(ended.captured, 70)) << ended.captured;
  EXPECT_GE(waited, std::chrono::seconds(10));
  EXPECT_EQ(read_file(cookie), HOLDERS_OUTPUT);
}

// ---- Display files that are the board's own inputs ---------------------------------------

TEST_F(LiveBoard, DisplayFileLinkedToAnInputIsRefusedAndNothingChanges) {
  const struct {
    const char* display;
    int run_mode;
  } displays[] = {{"cookie.ans", 2}, {"cookie.asc", 3}, {"banner.txt", 4}, {"ren.asc", 5}};
  for (const auto& display : displays) {
    for (const char* input : {"vpq.txt", "fortunes.dat", "info.bbs"}) {
      for (const bool hard : {false, true}) {
        SCOPED_TRACE(std::string(display.display) + (hard ? " hard link to " : " symlink to ") +
                     input);
        const std::string board = node("node1", display.run_mode, SHORT_FORTUNES);
        const std::string link = board + "/" + display.display;
        if (hard) {
          std::filesystem::create_hard_link(board + "/" + input, link);
        } else {
          std::filesystem::create_symlink(input, link);
        }
        const std::string inputs[3] = {read_file(board + "/vpq.txt"),
                                       read_file(board + "/fortunes.dat"),
                                       read_file(board + "/info.bbs")};
        const Ended ended = run(program(board));
        EXPECT_EQ(ended.status, EXIT_FAILED);
        EXPECT_TRUE(reports_error(ended.captured, 70)) << ended.captured;
        EXPECT_EQ(read_file(board + "/vpq.txt"), inputs[0]);
        EXPECT_EQ(read_file(board + "/fortunes.dat"), inputs[1]);
        EXPECT_EQ(read_file(board + "/info.bbs"), inputs[2]);
        EXPECT_EQ(std::filesystem::is_symlink(link), !hard);
      }
    }
  }
}

// ---- The process and its standard descriptors --------------------------------------------

// A console whose reader has gone, as in "quorlith 2>&1 | logger" after logger has ended:
// the console lines are lost, the run is not.
TEST_F(LiveBoard, ConsolePipeWithoutReaderDoesNotStopTheRun) {
  const std::string board = node("node1", 3, SHORT_FORTUNES);
  Launch launch = program(board);
  launch.error = Stream::broken_pipe;
  const Ended ended = run(launch);
  EXPECT_EQ(ended.signal, 0);
  EXPECT_EQ(ended.status, EXIT_NORMAL);
  EXPECT_EQ(read_file(board + "/cookie.asc"), SHORT_COOKIE);

  // The check writes its findings to standard output.
  Launch check{board, built(QUORLITH_CHECK_BINARY)};
  check.output = Stream::broken_pipe;
  check.error = Stream::broken_pipe;
  const Ended checked = run(check);
  EXPECT_EQ(checked.signal, 0);
  EXPECT_EQ(checked.status, EXIT_NORMAL);
}

std::string prlimit_path() {
  for (const char* candidate : {"/usr/bin/prlimit", "/bin/prlimit"}) {
    if (::access(candidate, X_OK) == 0) {
      return candidate;
    }
  }
  return "";
}

TEST_F(LiveBoard, FileSizeLimitEndsTheRunWithItsReport) {
  const std::string prlimit = prlimit_path();
  if (prlimit.empty()) {
    GTEST_SKIP() << "prlimit (util-linux) is not installed";
  }
  constexpr std::size_t LIMIT = 40;  // in the middle of the cookie's third line
  const std::string board = node("node1", 3, SHORT_FORTUNES);
  Launch launch = program(board);
  launch.command.insert(launch.command.begin(),
                        {prlimit, "--fsize=" + std::to_string(LIMIT), "--"});
  const Ended ended = run(launch);
  EXPECT_EQ(ended.signal, 0);
  EXPECT_EQ(ended.status, EXIT_FAILED);
  EXPECT_TRUE(reports_error(ended.captured, 61)) << ended.captured;
  EXPECT_EQ(read_file(board + "/cookie.asc"), SHORT_COOKIE.substr(0, LIMIT));

  // The import under the same limit says it failed and takes its temporary file away.
  const std::string scratch = root_ + "/import";
  std::filesystem::create_directory(scratch);
  std::string proverbs;
  for (int i = 1; i <= 100; ++i) {
    proverbs += "Still waters run deep, says proverb " + std::to_string(i) + ".\n%\n";
  }
  write(scratch + "/proverbs.txt", proverbs);
  Launch import = Launch{scratch, built(QUORLITH_IMPORT_BINARY, {"proverbs.txt"})};
  import.command.insert(import.command.begin(),
                        {prlimit, "--fsize=" + std::to_string(LIMIT), "--"});
  const Ended imported = run(import);
  EXPECT_EQ(imported.signal, 0);
  EXPECT_NE(imported.status, EXIT_NORMAL);
  EXPECT_FALSE(imported.captured.empty());
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(scratch)) {
    left.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(left, std::vector<std::string>{"proverbs.txt"});
}

// With standard input and error closed, the first files the run opens would take
// descriptors 0 and 2, and the report would go into the display file. The display file here
// is a FIFO that feeds a node's screen, which a run refuses without opening it (68): nothing
// reaches its reader, neither the screen nor the report.
TEST_F(LiveBoard, ClosedStandardDescriptorsKeepTheReportOutOfTheDisplayFile) {
  // The entry has no closing separator, so the run ends with a report after its lines.
  const std::string board = node("node1", 3, "1\r\n*\r\n#1\r\nNo closing line.\r\n");
  const std::string screen = board + "/cookie.asc";
  ASSERT_EQ(::mkfifo(screen.c_str(), 0644), 0);
  const int reader = ::open(screen.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  Launch launch = program(board);
  launch.input = Stream::closed;
  launch.error = Stream::closed;
  const Ended ended = run(launch);
  std::string shown;
  char buffer[4096];
  ssize_t got = 0;
  while ((got = ::read(reader, buffer, sizeof buffer)) > 0) {
    shown.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(reader);
  EXPECT_EQ(ended.status, EXIT_FAILED);
  EXPECT_EQ(shown, "");
}

// ---- FIFOs among the board's files -------------------------------------------------------

TEST_F(LiveBoard, NoOpenWaitsForAFifo) {
  const struct {
    const char* fifo;
    int run_mode;
    int error;  // a FIFO is no file, whichever of the board's files it stands for
  } cases[] = {
      {"vpq.txt", 3, 68},    {"fortunes.dat", 3, 68}, {"info.bbs", 4, 68},
      {"cookie.asc", 3, 68}, {"banner.txt", 4, 68},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fifo);
    const std::string board = node("node1", c.run_mode, SHORT_FORTUNES);
    const std::string fifo = board + "/" + c.fifo;
    std::filesystem::remove(fifo);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const Ended ended = run(program(board));
    EXPECT_FALSE(ended.blocked);
    EXPECT_EQ(ended.status, EXIT_FAILED);
    EXPECT_TRUE(reports_error(ended.captured, c.error)) << ended.captured;
  }

  // The check reads the board's files through the same calls.
  const std::string board = node("node1", 3, SHORT_FORTUNES);
  std::filesystem::remove(board + "/fortunes.dat");
  ASSERT_EQ(::mkfifo((board + "/fortunes.dat").c_str(), 0644), 0);
  EXPECT_FALSE(run(Launch{board, built(QUORLITH_CHECK_BINARY)}).blocked);
}

}  // namespace
}  // namespace quorlith
