// quorlith: writes a fortune into the display files of a bulletin board, in the current
// directory. It takes no arguments.
#include "services/posix_platform.h"
#include "services/program_entry.h"

int main() {
  quorlith::PosixFileSystem file_system;
  quorlith::StderrConsole console;
  quorlith::LocalClock clock;
  quorlith::FileTable files(file_system);
  quorlith::Runtime runtime{files, console, clock};
  return quorlith::program_entry(runtime);
}
