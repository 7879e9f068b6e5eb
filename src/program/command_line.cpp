#include "program/command_line.h"

#include <algorithm>
#include <array>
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
constexpr std::size_t MOST_HELP_BYTES = 1024;

// The help as it is put together when the program is compiled, so that the program holds only
// its bytes (on DOS every byte of code and data counts).
struct HelpText {
  std::array<char, MOST_HELP_BYTES> bytes{};
  std::size_t size = 0;

  constexpr void append(std::string_view text) {
    for (const char byte : text) {
      bytes.at(size++) = byte;
    }
  }
  constexpr std::string_view view() const { return {bytes.data(), size}; }
};

// "1 and 4": the run modes whose generators read the banner template.
consteval HelpText template_run_modes() {
  HelpText modes;
  std::size_t count = 0;
  for (int mode = LOWEST_RUN_MODE; mode <= HIGHEST_WRITING_RUN_MODE; ++mode) {
    const bool reads = std::any_of(
        DISPLAY_FILES.begin(), DISPLAY_FILES.end(),
        [mode](const DisplayFile& file) { return file.reads_template && writes(mode, file); });
    if (reads) {
      modes.append(count++ == 0 ? "" : " and ");
      modes.append(std::string_view("0123456789").substr(static_cast<std::size_t>(mode), 1));
    }
  }
  return modes;
}
static_assert(HIGHEST_RUN_MODE < 10, "a run mode is one digit in the help");

consteval HelpText files_paragraph() {
  HelpText text;
  text.append("Run in the board's directory, it reads ");
  text.append(CONFIGURATION_FILE);
  text.append(" (the run mode, the header and the frame line), ");
  text.append(FORTUNE_FILE);
  text.append(" (the fortunes) and, for run modes ");
  text.append(template_run_modes().view());
  text.append(", ");
  text.append(BANNER_TEMPLATE_FILE);
  text.append(" (the banner template), and rewrites the display files of the run mode: ");
  for (std::size_t i = 0; i < DISPLAY_FILES.size(); ++i) {
    text.append(i == 0 ? "" : ", ");
    text.append(DISPLAY_FILES[i].name);
  }
  text.append(
      ". The console goes to standard error; the exit status is 0, or 1 after an error "
      "report. See quorlith(1).");
  return text;
}

// The usage, then the paragraph's words filled into lines of at most HELP_WIDTH columns.
consteval HelpText help_text() {
  HelpText text;
  text.append(USAGE);
  const HelpText paragraph = files_paragraph();
  const std::string_view words = paragraph.view();
  std::size_t line_start = text.size;
  std::size_t start = 0;
  while (start < words.size()) {
    const std::size_t end = std::min(words.find(' ', start), words.size());
    const std::string_view word = words.substr(start, end - start);
    if (text.size > line_start) {
      const bool fits = text.size - line_start + 1 + word.size() <= HELP_WIDTH;
      text.append(fits ? " " : "\n");
      line_start = fits ? line_start : text.size;
    }
    text.append(word);
    start = end + 1;
  }
  text.append("\n");
  return text;
}

constexpr std::size_t HELP_SIZE = help_text().size;
constexpr std::array<char, HELP_SIZE> HELP = [] {
  std::array<char, HELP_SIZE> bytes{};
  const HelpText text = help_text();
  std::copy(text.bytes.begin(), text.bytes.begin() + HELP_SIZE, bytes.begin());
  return bytes;
}();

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
    return std::string(HELP.data(), HELP.size());
  }
  if (args[0] == "--version") {
    return version_text(PROGRAM_NAME);
  }
  return std::nullopt;
}

}  // namespace quorlith
