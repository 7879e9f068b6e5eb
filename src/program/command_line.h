// The program's command line, and the release that its banner, its --version and the
// sysop's tools all name.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorlith {

// The first line of the banner, which names the release; part of the console output.
inline constexpr std::string_view BANNER_VERSION_LINE = "Quorlith version 1.0";
// The release alone: "1.0".
inline constexpr std::string_view RELEASE =
    BANNER_VERSION_LINE.substr(BANNER_VERSION_LINE.rfind(' ') + 1);

// What every program of the release prints for --version: "quorlith-check 1.0" and a line end.
std::string version_text(std::string_view program);

// What quorlith prints for the command line `args` (without the program's name) before it
// would run: its usage for a lone "--help", its version for a lone "--version". Any other
// command line, none included, gives nothing, and the program runs, ignoring its arguments.
std::optional<std::string> command_line_answer(const std::vector<std::string>& args);

}  // namespace quorlith
