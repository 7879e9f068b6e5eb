// quorlith: writes a fortune into the display files of a bulletin board, in the current
// directory. Its arguments are ignored, but for a lone --help or --version, which it answers
// on standard output without touching a file.
#include <string>
#include <string_view>
#include <vector>

#include "platform/host_platform.h"
#include "platform/memory_shortage.h"
#include "program/command_line.h"
#include "program/run_program.h"
#include "runtime/program_entry.h"

namespace {

// The program's start-up refusal for a memory grant too small to start in, on standard
// output; a shortage once it runs is its error 7, reported at its place.
constexpr std::string_view PROGRAM_TOO_BIG = "Program too big";

// Made before every other static object of the program, so that a shortage in their set-up
// ends as one at the start does.
__attribute__((init_priority(101)))
const quorlith::ShortageGuard SHORTAGE_GUARD({PROGRAM_TOO_BIG, true, quorlith::EXIT_FAILED});

}  // namespace

int main(int argc, char** argv) {
  quorlith::prepare_host_process();
  if (const auto answer =
          quorlith::command_line_answer(std::vector<std::string>(argv + 1, argv + argc))) {
    quorlith::host_process().write_output(*answer);
    return 0;
  }
  quorlith::FileTable files(quorlith::host_file_system());
  quorlith::Runtime runtime{files, quorlith::host_console(), quorlith::host_clock()};
  return quorlith::program_entry(runtime, quorlith::run_program);
}
