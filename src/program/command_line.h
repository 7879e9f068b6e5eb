// The program's command line, and the --version text of every program of the release.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "board/board.h"

namespace quorlith {

// What every program of the release prints for --version: "quorlith-check 1.0" and a line end.
std::string version_text(std::string_view program);

// What quorlith prints for the command line `args` (without the program's name) before it
// would run: its usage for a lone "--help", its version for a lone "--version". Any other
// command line, none included, gives nothing, and the program runs, ignoring its arguments.
std::optional<std::string> command_line_answer(const std::vector<std::string>& args);

}  // namespace quorlith
