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

}  // namespace quorlith
