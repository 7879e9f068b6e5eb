// The words of quorlith-import on standard error: what it read, wrote and left out, and what
// the cleaning changed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "kit/import/fortune_import.h"

namespace quorlith {

// The lines of the summary, without their line ends. Every character a line names is shown
// so that a terminal prints it and acts on none.
std::vector<std::string> import_summary(const ImportResult& result, std::string_view target,
                                        const ImportOptions& options);

// A name the sysop gave, as the tool's messages show it: bytes that would move the cursor or
// set a terminal's state (C0 controls, DEL, and C1 controls in UTF-8) become "?".
std::string shown_name(std::string_view name);

}  // namespace quorlith
