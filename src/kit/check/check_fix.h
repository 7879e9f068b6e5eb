// quorlith-check --fix: the remedies that need no judgement, carried out on the board's input
// files by the kit itself, the same on every platform. A mended file is replaced in one
// rename, keeping its permissions, and its original is kept beside it as NAME.orig. Display
// files are never written, and no symbolic link, FIFO or device is followed or opened.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "kit/check/check_fix_text.h"
#include "platform/platform.h"

namespace quorlith {

// What a mended file's original is kept as: its name with this added.
inline constexpr std::string_view ORIGINAL_SUFFIX = ".orig";

// The largest input file that --fix takes into memory to mend.
inline constexpr std::size_t MOST_MENDED_BYTES = std::size_t{64} << 20;

// Mends the input files of the board in the current directory of `platform` that the check
// has findings for, and returns one line for each file mended or left unmended, "NAME:
// Sentence.". A fortune file that is a copied Unix collection, or the index of the
// collection "fortunes" beside it, is made again by the import; a count line that makes
// draws fail is set to the number of entries.
std::vector<std::string> fix_board(KitPlatform& platform);

}  // namespace quorlith
