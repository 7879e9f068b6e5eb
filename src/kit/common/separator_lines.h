// The separator line of a fortune file and the lines that look like one: the rules that
// quorlith-check reports by and quorlith-import writes by, so the two never disagree.
#pragma once

#include <string_view>

namespace quorlith {

// True for the separator line "*".
bool is_separator(std::string_view line);

// "* " or " *": a separator typed with a stray blank. More blanks before it make an indented
// asterisk, which is decoration rather than a slip.
bool looks_like_separator(std::string_view line);

}  // namespace quorlith
