// Failures planted on purpose, one kind of entry at a time, for planted_failures.sh: built
// only into a scratch build configured with QUORLITH_PLANTED_FAILURE. Each case fails in the
// way that once read as a pass or a skip.
#include <gtest/gtest.h>

#include "support/costly.h"

#ifdef QUORLITH_PLANTED_test
// A discovered entry whose case fails and then skips: GoogleTest prints both.
TEST(PlantedFailure, CaseFailsAndThenSkips) {
  ADD_FAILURE() << "planted failure";
  GTEST_SKIP() << "planted skip after the failure";
}
#endif

#ifdef QUORLITH_PLANTED_skip
// A skip that no line of skips.allowed names.
TEST(PlantedFailure, CaseSkipsUnlisted) {
  GTEST_SKIP() << "planted skip";
}
#endif

// The costly entry planted.costly runs this case; it is listed in every planted build, so
// that it fails only where the costly kind is planted.
TEST(PlantedFailure, CostlyCaseFailsAndThenSkips) {
  QUORLITH_COSTLY_CASE();
#ifdef QUORLITH_PLANTED_costly
  ADD_FAILURE() << "planted failure in a costly case";
  GTEST_SKIP() << "planted skip after the failure";
#endif
}
