#include "program/command_line.h"

#include <algorithm>
#include <cstddef>

namespace quorlith {
namespace {

constexpr std::string_view PROGRAM_NAME = "quorlith";
// The usage and one line for each option; then a paragraph on the files a run works on, which
// is all a sysop needs to set a board up.
constexpr std::string_view USAGE =
    "usage: quorlith\n"
    "  --help     show this help and exit, when it is the one argument\n"
    "  --version  show the release and exit, when it is the one argument\n";
// The paragraph's lines are filled up to this many columns.
constexpr std::size_t HELP_WIDTH = 82;

// "1 and 4": the run modes whose generators read the banner template.
std::string template_run_modes() {
  std::vector<std::string> modes;
  for (int mode = LOWEST_RUN_MODE; mode <= HIGHEST_WRITING_RUN_MODE; ++mode) {
    for (const DisplayFile& file : DISPLAY_FILES) {
      if (file.reads_template && writes(mode, file)) {
        modes.push_back(std::to_string(mode));
        break;
      }
    }
  }
  std::string text;
  for (std::size_t i = 0; i < modes.size(); ++i) {
    text += (i == 0 ? "" : i + 1 == modes.size() ? " and " : ", ") + modes[i];
  }
  return text;
}

std::string display_file_names() {
  std::string names;
  for (const DisplayFile& file : DISPLAY_FILES) {
    names += (names.empty() ? "" : ", ") + std::string(file.name);
  }
  return names;
}

std::string files_paragraph() {
  return "Run in the board's directory, it reads " + std::string(CONFIGURATION_FILE) +
         " (the run mode, the header and the frame line), " + std::string(FORTUNE_FILE) +
         " (the fortunes) and, for run modes " + template_run_modes() + ", " +
         std::string(BANNER_TEMPLATE_FILE) +
         " (the banner template), and rewrites the display files of the run mode: " +
         display_file_names() +
         ". The console goes to standard error; the exit status is 0, or 1 after an error "
         "report. See quorlith(1).";
}

// Fills `paragraph`'s words into lines of at most HELP_WIDTH columns, each ending in "\n".
std::string filled(std::string_view paragraph) {
  std::string text;
  std::size_t line_start = 0;
  std::size_t start = 0;
  while (start < paragraph.size()) {
    const std::size_t end = std::min(paragraph.find(' ', start), paragraph.size());
    const std::string_view word = paragraph.substr(start, end - start);
    if (text.size() > line_start && text.size() - line_start + 1 + word.size() > HELP_WIDTH) {
      text += '\n';
      line_start = text.size();
    } else if (text.size() > line_start) {
      text += ' ';
    }
    text += word;
    start = end + 1;
  }
  return text + '\n';
}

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
    return std::string(USAGE) + filled(files_paragraph());
  }
  if (args[0] == "--version") {
    return version_text(PROGRAM_NAME);
  }
  return std::nullopt;
}

}  // namespace quorlith
