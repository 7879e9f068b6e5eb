#include "runtime/run_time_error.h"

#include "board/board.h"

#if !defined(__cpp_exceptions)
#include <string>  // declares the C++ library's throw points, defined below
#endif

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

void raise_internal_error_here() {
  raise_error(ERROR_INTERNAL, shortage_location);
}

#endif

}  // namespace quorlith

#if !defined(__cpp_exceptions)
// Where the C++ library would throw, without exceptions: a request for more memory than can
// be had is a shortage, raised at the innermost with_memory's place; the others cannot happen
// in the program (an index out of range, a call of an empty function), and are its own fault.
namespace std {
void __throw_bad_alloc() {
  quorlith::raise_shortage_here();
}
void __throw_bad_array_new_length() {
  quorlith::raise_shortage_here();
}
void __throw_length_error(const char*) {
  quorlith::raise_shortage_here();
}
void __throw_logic_error(const char*) {
  quorlith::raise_internal_error_here();
}
void __throw_out_of_range_fmt(const char*, ...) {
  quorlith::raise_internal_error_here();
}
void __throw_bad_function_call() {
  quorlith::raise_internal_error_here();
}
}  // namespace std
#endif
