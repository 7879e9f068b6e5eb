// The real platform of the host the build is for. The implementation is chosen when the
// project is configured: platform/posix/ on Linux and other POSIX systems, platform/win32/ on
// Windows.
#pragma once

#include <cstddef>
#include <string_view>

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
// - No failure waits for someone at the screen: on Windows a drive with no disk in it or a
//   missing file fails the call instead of opening a box that holds the process
//   (SetErrorMode with SEM_FAILCRITICALERRORS and SEM_NOOPENFILEERRORBOX).
// Nothing else changes; a failure here is ignored, as the program can do no better.
void prepare_host_process();

// Gives a tool its arguments in UTF-8, the form of every name the seam takes: on Windows
// `argc` and `argv` are replaced by the words of the wide command line (GetCommandLineW),
// so a folder name outside the ANSI code page reaches the tool whole; on POSIX they stay as
// they are. Called right after prepare_host_process. When the words cannot be had (memory
// runs out), the arguments stay as they were.
void use_unicode_arguments(int& argc, char**& argv);

// Where the last part of the path `path` begins: right after its last directory separator,
// or 0 when it has none. On POSIX the one separator is "/", as a backslash is an ordinary
// character of a name there; on Windows it is "/" or "\\", and a drive ("C:wisdom") ends
// at its colon. A name without a separator is the same last part on every platform.
std::size_t base_name_start(std::string_view path);

}  // namespace quorlith
