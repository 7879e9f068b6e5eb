// A line as a reader hands it out (LineText), and a line the program keeps past its reader's
// next read (HeldLine). Where the data segment cannot hold the longest lines, their bytes lie
// outside it (platform/dos/far_line.h); the operations on lines in text_files.h and the
// number rules take either kind.
#pragma once

#if defined(QUORLITH_FAR_LINES)
#include "platform/dos/far_line.h"
#else
#include <string>
#include <string_view>
#endif

namespace quorlith {

#if defined(QUORLITH_FAR_LINES)
using LineText = FarText;
using HeldLine = FarLine;
using LineRead = FarText;
#else
using LineText = std::string_view;
using HeldLine = std::string;
using LineRead = const std::string&;
#endif

}  // namespace quorlith
