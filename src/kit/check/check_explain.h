// quorlith-check --explain: what a report "Error N at pgm-ctr: L" of the program means, for
// the sysop who found it in a log: the file and step that failed, the error in words and the
// usual remedy for that error at that kind of step.
#pragma once

#include <string>
#include <string_view>

namespace quorlith {

struct Explanation {
  bool known = false;  // the report names a place of the program and an error it raises there
  std::string text;    // the explanation, or why the report cannot be explained; lines end in "\n"
};

// Explains `report`: a report line as the program prints it, possibly with the text around
// it ("Error 62 at pgm-ctr: 316"), or just the error number and the place ("62 316"); or the
// configuration message, which names no error and no place, as what it means and its remedy.
Explanation explain_report(std::string_view report);

}  // namespace quorlith
