// Whole inputs of the sysop's tools, read through the platform seam.
#pragma once

#include <string>

#include "platform/platform.h"

namespace quorlith {

// All bytes of the file `name`; returns 0 or the DOS extended error code.
int read_whole_file(FileSystem& fs, const std::string& name, std::string& bytes);

// All bytes of the process's standard input; returns 0 or the DOS extended error code.
int read_standard_input(Process& process, std::string& bytes);

}  // namespace quorlith
