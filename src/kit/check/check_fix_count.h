// quorlith-check --fix's mend of the fortune file's count line: the count that no draw fails
// with, found by the fortune file's own rules run over the mended file, and the mended file
// written again with that count as its first line.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "kit/check/check_findings.h"
#include "kit/check/check_fix_replace.h"
#include "platform/platform.h"

namespace quorlith {

// The number that the count line of the mended fortune file, open under `mended`, must be
// for no draw to fail, if it is not already; none when no entry can be shown. Only the
// fortune file's rules are run again, for the run modes `modes` of the board.
std::optional<std::size_t> mended_count(FileSystem& fs, int mended, RunModes modes);

// `mended` again with its first line, the count line, made `count`, into a new `made`;
// returns what failed, or "", with the old count line in `old`.
std::string with_count(KitPlatform& platform, const std::string& name, const FileAccess& access,
                       NewFile& mended, std::size_t count, std::string& old, NewFile& made);

}  // namespace quorlith
