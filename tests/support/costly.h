// The guard of a costly case: one that takes seconds or moves a hundred megabytes. Such a
// case runs as a ctest entry of its own (quorlith_add_costly_test in tests/CMakeLists.txt),
// which sets QUORLITH_COSTLY_TESTS; the quick loop lists no entry for it at all. Run by hand
// without the variable, the case skips and says how to run it.
#pragma once

namespace quorlith::testing {

// Whether this run asked for costly cases.
bool costly_cases_wanted();

}  // namespace quorlith::testing

#define QUORLITH_COSTLY_CASE()                                                      \
  if (!::quorlith::testing::costly_cases_wanted())                                  \
  GTEST_SKIP() << "a costly case: it runs as its own ctest entry (labels long and " \
                  "slow), or by hand with QUORLITH_COSTLY_TESTS=1"
