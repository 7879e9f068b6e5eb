// Shared by the fuzz targets: the invariant check that stops a run at its first violation.
// Each target defines LLVMFuzzerTestOneInput; under clang it links with libFuzzer, and under
// any compiler with replay_main.cpp, which feeds it the files of a corpus.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// The entry point libFuzzer calls, by the name it gives it.
// NOLINTNEXTLINE(readability-identifier-naming)
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace quorlith::fuzzing {

// A violated invariant is a finding: it aborts, so libFuzzer saves the input as a crash and a
// replay fails.
[[noreturn]] inline void violation(const char* what, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: invariant violated: %s\n", file, line, what);
  std::abort();
}

}  // namespace quorlith::fuzzing

#define FUZZ_FAIL(what) ::quorlith::fuzzing::violation(what, __FILE__, __LINE__)

#define FUZZ_CHECK(condition)                                         \
  do {                                                                \
    if (!(condition)) {                                               \
      ::quorlith::fuzzing::violation(#condition, __FILE__, __LINE__); \
    }                                                                 \
  } while (false)
