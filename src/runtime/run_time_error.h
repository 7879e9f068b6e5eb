// The one error that ends the program: every failing operation raises it, and only
// program_entry ends the run on it.
//
// What happens on an error, on every platform: raise_error ends the innermost guarded step
// (run_guarded) at once, and that guard returns the error to its caller, which cleans up what
// it holds and raises the error again or reports it. program_entry's guard is the outermost.
// A compiler with exceptions carries the error as the C++ exception RunTimeError, which the
// sysop's tools also catch; one without (the DOS build) jumps back to the guard's frame,
// leaving the frames between unwound, which is why every step that holds a handle cleans up
// in a guard of its own rather than in a destructor.
#pragma once

#include <cstdint>

#if defined(__cpp_exceptions)
#include <new>
#endif

namespace quorlith {

// A place in the program: the number that a report shows after "pgm-ctr:". Every operation
// that can fail takes the place it is called from; the program's places and their fixed
// numbers are listed in program/locations.h. A number is the stage times STAGE_WIDTH plus the
// step: the stage says what the run was doing, the step what it was doing there.
struct Location {
  static constexpr std::uint32_t STAGE_WIDTH = 100;
  std::uint32_t number;

  constexpr std::uint32_t stage() const { return number / STAGE_WIDTH; }
  constexpr std::uint32_t step() const { return number % STAGE_WIDTH; }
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

// Raises `error` again, as it was raised first.
[[noreturn]] inline void raise_again(const RunTimeError& error) {
  raise_error(error.number, Location{error.location});
}

// Runs `step(context)`; true when it returned, false with `error` set when it raised.
bool run_guarded(void (*step)(void* context), void* context, RunTimeError& error);

template <class Step>
bool guarded(Step&& step, RunTimeError& error) {
  return run_guarded([](void* context) { (*static_cast<Step*>(context))(); },
                     static_cast<void*>(&step), error);
}

// Raises the error of a shortage of memory, 7, at `where`.
[[noreturn]] void raise_shortage(Location where);

#if defined(__cpp_exceptions)
// Runs `step` and returns its result; an allocation in it that fails raises 7 at `where`.
template <class Step>
auto with_memory(Location where, Step&& step) -> decltype(step()) {
  try {
    return step();
  } catch (const std::bad_alloc&) {
    raise_shortage(where);
  }
}
#else
// Makes `where` the place that a failing allocation raises 7 at, and returns the place it
// replaces.
Location shortage_place(Location where);
// Raises 7 at the innermost with_memory's place: what operator new does when memory runs out.
[[noreturn]] void raise_shortage_here();
// Raises 51, the program's own fault, at the same place: what the C++ library's checks do.
[[noreturn]] void raise_internal_error_here();

// Runs `step` and returns its result; an allocation in it that fails raises 7 at `where`.
template <class Step>
auto with_memory(Location where, Step&& step) -> decltype(step()) {
  struct Place {
    Location outer;
    ~Place() { shortage_place(outer); }
  } const place{shortage_place(where)};
  return step();
}
#endif

}  // namespace quorlith
