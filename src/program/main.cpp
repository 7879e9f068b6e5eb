// quorlith: writes a fortune into the display files of a bulletin board, in the current
// directory. It takes no arguments.
#include "platform/host_platform.h"
#include "program/run_program.h"
#include "runtime/program_entry.h"

int main() {
  quorlith::prepare_host_process();
  quorlith::FileTable files(quorlith::host_file_system());
  quorlith::Runtime runtime{files, quorlith::host_console(), quorlith::host_clock()};
  return quorlith::program_entry(runtime, quorlith::run_program);
}
