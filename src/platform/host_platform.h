// The real platform of the host the build is for. The implementation is chosen when the
// project is configured: platform/posix/ on Linux and other POSIX systems, platform/win32/ on
// Windows.
#pragma once

#include "platform/platform.h"

namespace quorlith {

// Each is one object for the whole process, made on first use.
FileSystem& host_file_system();
Console& host_console();   // console lines on standard error
TickSource& host_clock();  // ticks from the local time of day
DirectoryCalls& host_directory_calls();
Process& host_process();

// The first call of each program's main, before anything is opened or written: makes the
// process safe on a live board.
// - A write to a pipe whose reader has gone, or past the file-size limit the process runs
//   under, fails like any other write instead of ending the process (POSIX: SIGPIPE and
//   SIGXFSZ are ignored), so the console stays best effort and a cut file reports a full disk.
// - Each of standard input, output and error that is closed is opened onto the null device
//   (POSIX: /dev/null onto descriptors 0 to 2; Windows: NUL for a missing standard handle), so
//   no file the program opens later takes its place and receives console lines.
// Nothing else changes; a failure here is ignored, as the program can do no better.
void prepare_host_process();

}  // namespace quorlith
