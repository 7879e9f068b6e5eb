// The built programs under an address-space limit (ulimit -v) at every size from where the
// loader first manages to start them up to where they run to the end: each either never
// starts (the loader's own refusal), says it is short of memory and ends with its status, or
// runs; none aborts. The limit is stepped by 8 KiB across that range, a few hundred runs of a
// few milliseconds each.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_binary.h"
#include "support/temporary_directory.h"

namespace quorlith {
namespace {

struct Subject {
  const char* binary;
  std::vector<std::string> arguments;
  // What the program says, on standard output or the console, one of these; and the status it
  // ends with. The program refuses to start, or reports error 7 at its place once it runs.
  std::vector<std::string> shortages;
  int status;
};

// A limit well below what any of the programs needs, and well above.
constexpr int FLOOR_KIB = 512;
constexpr int CEILING_KIB = 64 * 1024;
constexpr int COARSE_STEP_KIB = 256;
constexpr int FINE_STEP_KIB = 8;

[[maybe_unused]] testing::ProcessRun run_limited(const testing::TemporaryDirectory& board,
                                                 const Subject& subject, int kib) {
  std::vector<std::string> command{"/bin/sh", "-c",
                                   "ulimit -v " + std::to_string(kib) + " && exec \"$0\" \"$@\"",
                                   subject.binary};
  command.insert(command.end(), subject.arguments.begin(), subject.arguments.end());
  return testing::run_host_program(board.path().string(), command, board.path("run"));
}

// The program never ran: the loader refused it with its own message, or the kernel, which
// could not map it, ended the process silently before any of its code ran. An abort of the
// program says "terminate called ..." first.
[[maybe_unused]] bool never_started(const testing::ProcessRun& run) {
  const bool loader_refused =
      run.status == 127 &&
      (run.err.find("error while loading shared libraries") != std::string::npos ||
       run.err.find("cannot allocate") != std::string::npos);
  return loader_refused || (run.status == -1 && run.out.empty() && run.err.empty());
}

TEST(MemoryLimit, NoProgramAbortsWhereverTheLimitFallsAtItsStart) {
#if defined(_WIN32)
  GTEST_SKIP() << "ulimit -v is POSIX";
#elif defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "a sanitized program's address space is mostly the sanitizer's";
#else
  if (!testing::cross_emulator().empty()) {
    GTEST_SKIP() << "an emulator's own address space would be limited with the program's";
  }
  const Subject subjects[] = {
      {QUORLITH_BINARY, {}, {"Program too big", "\nError 7 at pgm-ctr: "}, 1},
      {QUORLITH_BINARY, {"--help"}, {"Program too big"}, 1},
      {QUORLITH_CHECK_BINARY,
       {"--help"},
       {"quorlith-check: out of memory; the check did not finish\n"},
       2},
      {QUORLITH_IMPORT_BINARY,
       {"--help"},
       {"quorlith-import: out of memory; nothing is written\n"},
       2},
      {QUORLITH_SHOW_BINARY, {"-"}, {"quorlith-show: out of memory; the show did not finish\n"}, 2},
  };
  const testing::TemporaryDirectory board("memory-limit");
  for (const char* name : {"vpq.txt", "fortunes.dat", "info.bbs"}) {
    board.write(name,
                testing::read_file(std::string(QUORLITH_SOURCE_DIR) + "/examples/bbs/" + name));
  }
  for (const Subject& subject : subjects) {
    const std::string what =
        std::string(subject.binary) + (subject.arguments.empty() ? "" : " " + subject.arguments[0]);
    SCOPED_TRACE(what);
    // The first limit at which the program itself starts, to the coarse step.
    int start = FLOOR_KIB;
    while (start < CEILING_KIB && never_started(run_limited(board, subject, start))) {
      start += COARSE_STEP_KIB;
    }
    ASSERT_LT(start, CEILING_KIB) << "never started";
    int shortages = 0;
    bool ran = false;
    for (int kib = start - COARSE_STEP_KIB; kib < CEILING_KIB && !ran; kib += FINE_STEP_KIB) {
      const testing::ProcessRun run = run_limited(board, subject, kib);
      if (never_started(run)) {
        continue;
      }
      ASSERT_NE(run.status, -1) << "ended by a signal at " << kib << " KiB:\n" << run.err;
      if (run.status == 0) {
        ran = true;
        continue;
      }
      ++shortages;
      EXPECT_EQ(run.status, subject.status) << kib << " KiB:\n" << run.out << run.err;
      const std::string said = run.out + run.err;
      bool told = false;
      for (const std::string& shortage : subject.shortages) {
        told = told || said.find(shortage) != std::string::npos;
      }
      EXPECT_TRUE(told) << kib << " KiB:\n" << said;
    }
    EXPECT_TRUE(ran) << "never ran to its end";
    EXPECT_GT(shortages, 0) << "no limit fell between the loader's start and the program's end";
  }
#endif
}

}  // namespace
}  // namespace quorlith
