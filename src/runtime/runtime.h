// What one run of the program works with: its file table, its console, its clock and the
// state of its random generator. One exists per run; every step of the program takes it.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "runtime/text_files.h"

namespace quorlith {

struct Runtime {
  FileTable& files;
  Console& console;
  TickSource& clock;
  std::uint32_t random_state = 0;
};

}  // namespace quorlith
