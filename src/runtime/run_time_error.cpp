#include "runtime/run_time_error.h"

#include "board/board.h"

namespace quorlith {

void raise_shortage(Location where) {
  raise_error(ERROR_OUT_OF_MEMORY, where);
}

#if defined(__cpp_exceptions)

void raise_error(std::uint32_t number, Location where) {
  throw RunTimeError{number, where.number};
}

bool run_guarded(void (*step)(void* context), void* context, RunTimeError& error) {
  try {
    step(context);
    return true;
  } catch (const RunTimeError& raised) {
    error = raised;
    return false;
  }
}

#else

namespace {

// One guard's frame: where raise_error jumps back to, and the error it carries there.
struct Guard {
  void* jump[5];  // the frame, stack and resume address that __builtin_setjmp keeps
  Guard* outer;
  RunTimeError error;
};

Guard* innermost_guard = nullptr;
Location shortage_location{0};

}  // namespace

void raise_error(std::uint32_t number, Location where) {
  Guard* const guard = innermost_guard;
  guard->error = RunTimeError{number, where.number};
  __builtin_longjmp(guard->jump, 1);
}

bool run_guarded(void (*step)(void* context), void* context, RunTimeError& error) {
  Guard guard{};
  guard.outer = innermost_guard;
  innermost_guard = &guard;
  if (__builtin_setjmp(guard.jump) == 0) {
    step(context);
    innermost_guard = guard.outer;
    return true;
  }
  innermost_guard = guard.outer;
  error = guard.error;
  return false;
}

Location shortage_place(Location where) {
  const Location outer = shortage_location;
  shortage_location = where;
  return outer;
}

void raise_shortage_here() {
  raise_shortage(shortage_location);
}

#endif

}  // namespace quorlith
