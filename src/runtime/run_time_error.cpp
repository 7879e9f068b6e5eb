/*
 * Throws errors as C++ exceptions, letting open_input and open_output close their handle before
 * rethrowing.
 */
#include "runtime/run_time_error.h"

namespace quorlith {

void raise_error(std::uint32_t number, Location where) {
  throw RunTimeError{number, where.number};
}

}  // namespace quorlith
