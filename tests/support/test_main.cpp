// The tests' main. Its exit status is what ctest reads, so that a failure never reads as a
// skip: 1 when a case failed, even one that skipped after failing; SKIPPED_STATUS when no
// case failed and one skipped (every ctest entry runs one case); 1 as well when the filter
// matched no case, so that an entry naming a case that is gone does not pass on nothing.
#include <gtest/gtest.h>

#include <cstdio>

namespace {

// ctest's SKIP_RETURN_CODE for every entry of the test binary (tests/CMakeLists.txt).
constexpr int SKIPPED_STATUS = QUORLITH_SKIPPED_STATUS;

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const int status = RUN_ALL_TESTS();
  if (status != 0 || GTEST_FLAG_GET(list_tests)) {
    return status;
  }
  const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
  if (unit.test_to_run_count() == 0) {
    std::fputs("no test case matches the filter\n", stderr);
    return 1;
  }
  return unit.skipped_test_count() > 0 ? SKIPPED_STATUS : 0;
}
