// The check's sentences on what a board shares with other accounts: a screen that has a
// second name, and the screens' lock file.
#pragma once

#include <string>

#include "kit/check/check_findings.h"

namespace quorlith {

// The sentence of a finding of kind display_has_other_names, lock_file_refused or
// lock_file_readable.
std::string sharing_sentence(const Finding& finding);

}  // namespace quorlith
