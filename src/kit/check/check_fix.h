// quorlith-check --fix: the remedies that need no judgement, carried out on the board's input
// files by the kit itself, the same on every platform. A mended file is replaced in one
// rename, keeping its permissions, and its original is kept beside it as NAME.orig (or
// NAME.orig.1, ... when an earlier mend kept one). Display files are never written, and no
// symbolic link, FIFO or device is followed or opened.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/check/board_check.h"
#include "kit/check/check_findings.h"
#include "kit/check/check_fix_text.h"
#include "platform/platform.h"

namespace quorlith {

// What a mended file's original is kept as: its name with this added.
inline constexpr std::string_view ORIGINAL_SUFFIX = ".orig";

// The largest input file that --fix mends; a larger one is refused by its size, unread.
inline constexpr std::size_t MOST_MENDED_BYTES = std::size_t{64} << 20;

// What fix_board did: one line for each file mended or left unmended, "NAME: Sentence.", and
// whether a file changed while it was mended, which leaves it as the other program made it.
struct FixReport {
  std::vector<std::string> lines;
  bool changed = false;
  // The check of the board that the mends were chosen by, when no file was replaced: it
  // still tells the board as it is, so it need not be made again.
  std::optional<BoardCheck> unmended;
};

// Sets Finding::fix_refused of each finding about an input file that --fix would leave as it
// is whatever its findings: a name that is a symbolic link, or a file larger than
// MOST_MENDED_BYTES, told from the name itself (DirectoryCalls::describe_name).
void note_fix_refusals(KitPlatform& platform, std::vector<Finding>& findings);

// Mends the input files of the board in the current directory of `platform` that the check
// has findings for. A fortune file that is a copied Unix collection, or the index of the
// collection "fortunes" beside it, is made again by the import; a count line that makes
// draws fail is set to the number of entries. Each file is opened as a run opens a board
// file, and replaced only while its name still holds the file read.
FixReport fix_board(KitPlatform& platform);

}  // namespace quorlith
