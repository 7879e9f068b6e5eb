// The run-time error's path without exceptions, as the DOS build takes it, built for the host
// with -fno-exceptions (cmake/dos_guard_tests.cmake): raise_error jumps back to the innermost
// guard, with_memory names the place of a shortage, and the C++ library's bad_alloc hook
// raises 7 there.
#include <gtest/gtest.h>

#include <new>

#include "runtime/run_time_error.h"

#if defined(__cpp_exceptions)
#error "these tests are of the build without exceptions"
#endif

namespace quorlith {
namespace {

TEST(JumpGuard, AStepThatReturnsIsNoError) {
  RunTimeError error{1, 2};
  int steps = 0;
  EXPECT_TRUE(guarded([&] { ++steps; }, error));
  EXPECT_EQ(steps, 1);
  EXPECT_EQ(error.number, 1U);
}

TEST(JumpGuard, TheInnermostGuardEndsItsStepAndTheOuterGoesOn) {
  RunTimeError outer_error{};
  RunTimeError inner_error{};
  int after_raise = 0;
  int after_inner = 0;
  const bool outer = guarded(
      [&] {
        const bool inner = guarded(
            [&] {
              raise_error(53, Location{103});
              ++after_raise;
            },
            inner_error);
        EXPECT_FALSE(inner);
        ++after_inner;
      },
      outer_error);
  EXPECT_TRUE(outer);
  EXPECT_EQ(after_raise, 0);
  EXPECT_EQ(after_inner, 1);
  EXPECT_EQ(inner_error.number, 53U);
  EXPECT_EQ(inner_error.location, 103U);
}

// A step that holds something cleans up in its own guard and raises the error again, which
// reaches the outer guard as it was raised.
TEST(JumpGuard, AnErrorRaisedAgainReachesTheOuterGuard) {
  RunTimeError outer_error{};
  int cleaned = 0;
  const bool outer = guarded(
      [&] {
        RunTimeError error{};
        if (!guarded([] { raise_error(6, Location{110}); }, error)) {
          ++cleaned;
          raise_again(error);
        }
      },
      outer_error);
  EXPECT_FALSE(outer);
  EXPECT_EQ(cleaned, 1);
  EXPECT_EQ(outer_error.number, 6U);
  EXPECT_EQ(outer_error.location, 110U);
  // The guards are unwound: a later error reaches a new guard, not a stale one.
  RunTimeError later{};
  EXPECT_FALSE(guarded([] { raise_error(62, Location{7}); }, later));
  EXPECT_EQ(later.number, 62U);
}

TEST(JumpGuard, AShortageIsRaisedAtTheInnermostPlaceThatAskedForMemory) {
  RunTimeError error{};
  EXPECT_FALSE(guarded(
      [] {
        with_memory(Location{202}, [] {
          with_memory(Location{318}, [] {});  // done: its place is given back
          std::__throw_bad_alloc();
        });
      },
      error));
  EXPECT_EQ(error.number, 7U);
  EXPECT_EQ(error.location, 202U);
  EXPECT_FALSE(
      guarded([] { with_memory(Location{418}, [] { std::__throw_length_error("x"); }); }, error));
  EXPECT_EQ(error.number, 7U);
  EXPECT_EQ(error.location, 418U);
}

}  // namespace
}  // namespace quorlith
