// The one error that ends the program: every failing operation raises it, and only
// program_entry catches it.
#pragma once

#include <cstdint>

namespace quorlith {

// A place in the program: the number that a report shows after "pgm-ctr:". Every operation
// that can fail takes the place it is called from; the program's places and their fixed
// numbers are listed in program/locations.h.
struct Location {
  std::uint32_t number;
};

// For the sysop's tools, which report an error by its number alone: no report of the program
// ever shows it.
inline constexpr Location UNREPORTED{0};

struct RunTimeError {
  std::uint32_t number;    // 1 to 255
  std::uint32_t location;  // the place in the program; always > 0 in a run of the program
};

// Raises RunTimeError `number` at `where`.
[[noreturn]] void raise_error(std::uint32_t number, Location where);

}  // namespace quorlith
