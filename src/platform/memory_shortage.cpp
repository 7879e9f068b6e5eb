// The reserve is plain malloc memory: the C++ runtime makes its exception objects with malloc,
// so what the new handler frees is where the std::bad_alloc it raises is made. The handler
// stays in place afterwards, to mark the process short of memory for the terminate handler.
#include "platform/memory_shortage.h"

#include <cstdlib>
#include <exception>
#include <new>

#include "platform/host_platform.h"

namespace quorlith {
namespace {

// Room for the exception object and for what the report of a shortage allocates.
constexpr std::size_t RESERVE_BYTES = std::size_t{16} * 1024;

void* reserve = nullptr;
ShortageEnd shortage_end{};
bool short_of_memory = false;

void show_shortage() {
  if (shortage_end.on_output) {
    host_process().write_output(shortage_end.message);
  } else {
    host_console().write_line(shortage_end.message);
  }
}

// From the terminate handler, where the program's state is whatever the shortage left, so no
// handler of the program's runs.
[[noreturn]] void end_for_shortage() {
  show_shortage();
  std::_Exit(shortage_end.status);
}

void on_allocation_failure() {
  short_of_memory = true;
  std::free(reserve);
  reserve = nullptr;
  throw std::bad_alloc();
}

bool escaped_bad_alloc() {
  const std::exception_ptr escaped = std::current_exception();
  if (!escaped) {
    return false;
  }
  try {
    std::rethrow_exception(escaped);
  } catch (const std::bad_alloc&) {
    return true;
  } catch (...) {
    return false;
  }
}

[[noreturn]] void on_terminate() {
  // With no exception at hand after a failed allocation, the runtime could not make one.
  if (escaped_bad_alloc() || (short_of_memory && !std::current_exception())) {
    end_for_shortage();
  }
  std::abort();
}

}  // namespace

void prepare_for_memory_shortage(const ShortageEnd& end) {
  shortage_end = end;
  std::set_terminate(on_terminate);
  // A grant without room for the reserve has none for the program's own first steps either:
  // it ends here, before the program has shown or opened anything, and by exit, as nothing
  // has begun that its handlers could disturb.
  reserve = std::malloc(RESERVE_BYTES);
  if (reserve == nullptr) {
    show_shortage();
    std::exit(shortage_end.status);
  }
  std::set_new_handler(on_allocation_failure);
}

}  // namespace quorlith
