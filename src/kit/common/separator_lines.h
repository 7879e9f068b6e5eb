// The separator line of a fortune file and the lines that look like one: the rules that
// quorlith-check reports by and quorlith-import writes by, so the two never disagree.
#pragma once

#include <string_view>

namespace quorlith {

// True for the separator line "*".
bool is_separator(std::string_view line);

// A separator typed with stray blanks: "*" with blanks or tabs after it, one blank or tab
// before it, or both, such as "* " or " *". Two or more before it make an indented asterisk,
// which is decoration rather than a slip.
bool looks_like_separator(std::string_view line);

}  // namespace quorlith
