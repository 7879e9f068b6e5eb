// What each tool of the kit says when memory runs out, and the exit status it then ends with:
// one fixed text each, so that saying it needs no memory. The tools say it where they catch the
// shortage; their mains, where it strikes before a tool can catch it.
#pragma once

#include <string_view>

namespace quorlith {

inline constexpr int EXIT_SHORT_OF_MEMORY = 2;
inline constexpr std::string_view CHECK_OUT_OF_MEMORY =
    "quorlith-check: out of memory; the check did not finish";
inline constexpr std::string_view IMPORT_OUT_OF_MEMORY =
    "quorlith-import: out of memory; nothing is written";
inline constexpr std::string_view SHOW_OUT_OF_MEMORY =
    "quorlith-show: out of memory; the show did not finish";

}  // namespace quorlith
