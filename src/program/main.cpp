// quorlith: writes a fortune into the display files of a bulletin board, in the current
// directory. Its arguments are ignored, but for a lone --help or --version, which it answers
// on standard output without touching a file.
#include <string>
#include <vector>

#include "platform/host_platform.h"
#include "program/command_line.h"
#include "program/run_program.h"
#include "runtime/program_entry.h"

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
