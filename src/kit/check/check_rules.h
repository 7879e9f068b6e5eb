// The rules of quorlith-check for "vpq.txt", "info.bbs" and the display files: what in them
// makes a run fail or shows callers something unexpected. Each rule reads its file through
// board_file_reader.h and adds findings as records; "fortunes.dat" has rules of its own in
// check_fortune_rules.h.
#pragma once

#include "kit/check/check_scans.h"

namespace quorlith {

// Reads line 1 of "vpq.txt" and sets the run modes selected; then its lines 2 and 3.
void check_configuration(Check& check);
void check_template(Check& check);
// An existing display file is opened for writing and closed again: the program empties it
// only later, so the probe changes nothing.
void check_display_files(Check& check);

}  // namespace quorlith
