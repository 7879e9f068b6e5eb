// Runs a built program as its own process, for the end-to-end tests.
#pragma once

#include <string>
#include <vector>

namespace quorlith::testing {

struct ProcessRun {
  int status;       // the exit status, or -1 when it did not exit by itself or could not run
  std::string out;  // what it wrote to standard output
  std::string err;  // what it wrote to standard error: the console
};

// Runs `command` (searched on PATH) in `directory` with no input. Standard output and
// standard error are captured in the files `capture` + ".out" and `capture` + ".err".
ProcessRun run_process(const std::string& directory, std::vector<std::string> command,
                       const std::string& capture);

// The whole content of a file, or "" when it cannot be read.
std::string read_file(const std::string& path);

}  // namespace quorlith::testing
