#include "program/command_line.h"

namespace quorlith {
namespace {

constexpr std::string_view PROGRAM_NAME = "quorlith";
// The usage, then one line for each option, then the files a run works on, which is all a
// sysop needs to set a board up.
constexpr std::string_view USAGE =
    "usage: quorlith\n"
    "  --help     show this help and exit, when it is the one argument\n"
    "  --version  show the release and exit, when it is the one argument\n"
    "Run in the board's directory, it reads vpq.txt (the run mode, the header and the\n"
    "frame line), fortunes.dat (the fortunes) and, for run modes 1 and 4, info.bbs (the\n"
    "banner template), and rewrites the display files of the run mode: cookie.ans,\n"
    "cookie.asc, banner.txt, ren.asc. The console goes to standard error; the exit\n"
    "status is 0, or 1 after an error report. See quorlith(1).\n";

}  // namespace

std::string version_text(std::string_view program) {
  return std::string(program) + " " + std::string(RELEASE) + "\n";
}

std::optional<std::string> command_line_answer(const std::vector<std::string>& args) {
  // A board's event line may hand the program words of its own; only a lone request is heard,
  // so that no such line stops the screens from being written.
  if (args.size() != 1) {
    return std::nullopt;
  }
  if (args[0] == "--help") {
    return std::string(USAGE);
  }
  if (args[0] == "--version") {
    return version_text(PROGRAM_NAME);
  }
  return std::nullopt;
}

}  // namespace quorlith
