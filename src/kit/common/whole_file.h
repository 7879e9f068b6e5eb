// A whole display file for quorlith-show, read through the platform seam; display files are
// small, and the show tool needs the whole screen at once.
#pragma once

#include <string>

#include "platform/platform.h"

namespace quorlith {

// All bytes of the file `name`; returns 0 or the DOS extended error code.
int read_whole_file(FileSystem& fs, const std::string& name, std::string& bytes);

}  // namespace quorlith
