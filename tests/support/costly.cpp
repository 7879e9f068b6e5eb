/*
 * Reads one environment variable, whose mere presence, even empty, asks for costly cases.
 */
#include "support/costly.h"

#include <cstdlib>

namespace quorlith::testing {

bool costly_cases_wanted() {
  return std::getenv("QUORLITH_COSTLY_TESTS") != nullptr;
}

}  // namespace quorlith::testing
