// The place that unit tests pass to the runtime's operations: any fixed number above 0 does.
#pragma once

#include "runtime/run_time_error.h"

namespace quorlith::testing {

inline constexpr Location TEST_HERE{1};

}  // namespace quorlith::testing
