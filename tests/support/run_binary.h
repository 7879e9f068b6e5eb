// Runs programs as processes of their own, for the end-to-end tests: the programs of this
// build (behind the emulator of a cross build, when there is one) and the host's own tools.
// Nothing goes through a shell, so no word of a command is ever re-read.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "support/temporary_directory.h"  // read_file, for what a run leaves

namespace quorlith::testing {

struct ProcessRun {
  int status;       // the exit status, or -1 when it did not exit by itself or could not run
  std::string out;  // what it wrote to standard output
  std::string err;  // what it wrote to standard error: the console
};

struct RunOptions {
  // The bytes on the program's standard input; it sees the end of its input after them.
  std::string input;
  // Variables set (or replaced) for the program; the rest of this process's environment
  // stays as it is.
  std::vector<std::pair<std::string, std::string>> environment;
  // Host programs that start the program of this build, such as faketime or /usr/bin/time,
  // with their arguments. They come before the emulator: a host program cannot run under it.
  std::vector<std::string> launcher;
};

// Runs `command`, whose first word is a program of this build, in `directory`. Standard
// input, output and error are the files `capture` + ".in", ".out" and ".err".
ProcessRun run_process(const std::string& directory, std::vector<std::string> command,
                       const std::string& capture, const RunOptions& options = {});

// Runs `command` exactly as given, its first word searched on PATH: for the host's tools
// (cmake, groff, a probe of the account), which no emulator may stand in front of.
// Options and files as run_process; `options.launcher` comes first here too.
ProcessRun run_host_program(const std::string& directory, std::vector<std::string> command,
                            const std::string& capture, const RunOptions& options = {});

// The words that a cross build puts in front of each of its programs: the emulator and its
// arguments. Empty for a native build.
const std::vector<std::string>& cross_emulator();

// The path of the program `name` found on PATH, or "" when it is not there. A name with a
// directory in it is taken as it is, when that file exists.
std::string find_program(const std::string& name);

}  // namespace quorlith::testing
