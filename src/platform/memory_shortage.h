// A program's end when memory runs out before it can say so itself: at its start, before the
// loader's grant has room for its first allocations, or when the C++ runtime has no memory left
// for the exception that would report a shortage.
#pragma once

#include <string_view>

namespace quorlith {

// How a program ends for want of memory where it cannot report the shortage its own way.
struct ShortageEnd {
  std::string_view message;  // one line, shown as it stands
  bool on_output;            // on standard output; otherwise as a console line
  int status;                // the exit status
};

// Called before anything else the program does (a main's first static object): keeps a few
// kilobytes aside, which the first allocation that fails gives back before it raises
// std::bad_alloc, so that the exception can be made and the program reports the shortage as
// it reports every other; and sees to it that a shortage that still escapes (a bad_alloc out
// of static set-up, or one whose exception cannot be made) ends the process with `end`
// instead of an abort. When not even the reserve can be had, the process ends with `end` at
// once, before the program begins. Any other reason to terminate aborts as before.
// `end.message` must outlive the process.
void prepare_for_memory_shortage(const ShortageEnd& end);

// Calls prepare_for_memory_shortage when made: a main's first static object, declared
// __attribute__((init_priority(101))) so that it is made before every other.
struct ShortageGuard {
  explicit ShortageGuard(const ShortageEnd& end) { prepare_for_memory_shortage(end); }
};

}  // namespace quorlith
