// The one error that ends the program: every failing operation raises it, and only
// program_entry catches it.
#pragma once

#include <cstdint>

namespace quorlith {

// A place in the program's code. As the default argument of an operation that can fail it
// names the place the operation is called from, which is what a report shows.
struct SourcePlace {
  constexpr explicit SourcePlace(const char* file_name = __builtin_FILE(),
                                 std::uint32_t line = __builtin_LINE())
      : file(file_name), line_number(line) {}
  const char* file;
  std::uint32_t line_number;
};

struct RunTimeError {
  std::uint32_t number;    // 1 to 255
  std::uint32_t location;  // the place in the program's own code; always > 0
};

// A fixed number > 0 for a place in the program's code: the unit's code times 10000 plus
// the line. The unit is known by its file's base name, so the number does not depend on
// where the source tree was built.
std::uint32_t location_of(const SourcePlace& where);

// Raises RunTimeError `number` at the place `where`.
[[noreturn]] void raise_error(std::uint32_t number, const SourcePlace& where);

}  // namespace quorlith
