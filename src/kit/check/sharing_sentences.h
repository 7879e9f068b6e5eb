// The check's sentences on what a board shares with other accounts: a screen that has a
// second name, and the screens' lock file. Each is the sentence of one kind of finding, from
// the values that its kind fills.
#pragma once

#include <string>

#include "kit/check/check_findings.h"

namespace quorlith::sentences {

std::string display_has_other_names(const found::RunEndCounting& values);
std::string lock_file_refused(const found::RunEndByName& values);
std::string lock_file_readable(const found::LockBits& values);

}  // namespace quorlith::sentences
