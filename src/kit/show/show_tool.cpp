#include "kit/show/show_tool.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <string>
#include <string_view>

#include "board/board.h"
#include "kit/common/board_input.h"
#include "kit/common/kit_block.h"
#include "kit/common/report_text.h"
#include "kit/common/shortage_words.h"
#include "kit/show/show_screen.h"
#include "program/command_line.h"
#include "runtime/text_files.h"

namespace quorlith {
namespace {

constexpr int EXIT_SHOWN = 0;
constexpr int EXIT_NOT_SHOWN = 1;
constexpr int EXIT_USAGE = 2;
constexpr std::string_view STANDARD_INPUT = "-";
constexpr std::string_view STANDARD_INPUT_NAME = "standard input";
constexpr std::string_view PROGRAM_NAME = "quorlith-show";
constexpr std::string_view USAGE = "usage: quorlith-show [--no-clear] [--width N] [FILE...]";
// --help: the usage, then one line for each option.
constexpr std::string_view OPTIONS =
    "  --no-clear   draw a rule for each clear, keeping earlier screens in view\n"
    "  --width N    mark each line of N columns or more: it wraps on N columns\n"
    "  -h, --help   show this help and exit\n"
    "  --version    show the release and exit\n"
    "  --           end the options; FILE - is standard input\n";

struct Arguments {
  ShowOptions options;
  bool help = false;
  bool version = false;
  std::vector<std::string> files;
  std::string error;  // what is wrong with the command line; empty when nothing is
};

// `text` as a width from 1 to MAX_LINE_LENGTH, or 0 when it is none.
std::size_t width_of(const std::string& text) {
  // Five digits at most keep strtoul's result at 99999 or below, so it cannot overflow; a sign, a
  // space or a sixth digit gives 0, as does a number above MAX_LINE_LENGTH.
  if (text.empty() || text.size() > 5 ||
      text.find_first_not_of("0123456789") != std::string::npos) {
    return 0;
  }
  const auto value = static_cast<std::size_t>(std::strtoul(text.c_str(), nullptr, 10));
  return value <= MAX_LINE_LENGTH ? value : 0;
}

void take_width(const std::string& value, Arguments& parsed) {
  parsed.options.width = width_of(value);
  if (parsed.options.width == 0) {
    parsed.error = "--width takes a whole number from 1 to " + std::to_string(MAX_LINE_LENGTH);
  }
}

Arguments parse_arguments(const std::vector<std::string>& args) {
  constexpr std::string_view WIDTH_IS = "--width=";
  Arguments parsed;
  bool options_end = false;
  // Stops at the first error, which is therefore the one reported; a repeated --width overrides
  // the earlier one.
  for (std::size_t i = 0; i < args.size() && parsed.error.empty(); ++i) {
    const std::string& arg = args[i];
    // A lone - is a file name, not an option, and after -- everything is: "-- --help" asks for a
    // file called --help. An empty argument also lands here.
    if (options_end || arg.empty() || arg[0] != '-' || arg == STANDARD_INPUT) {
      parsed.files.push_back(arg);
    } else if (arg == "--") {
      options_end = true;
    } else if (arg == "-h" || arg == "--help") {
      parsed.help = true;
    } else if (arg == "--version") {
      parsed.version = true;
    } else if (arg == "--no-clear") {
      parsed.options.clear = false;
    } else if (arg == "--width") {
      if (i + 1 == args.size()) {
        parsed.error = "option --width needs a value";
      } else {
        take_width(args[++i], parsed);
      }
    } else if (arg.rfind(WIDTH_IS, 0) == 0) {
      take_width(arg.substr(WIDTH_IS.size()), parsed);
    } else {
      parsed.error = "unknown option " + arg;
    }
  }
  return parsed;
}

void say(Console& console, const std::string& what) {
  console.write_line(std::string(PROGRAM_NAME) + ": " + what);
}

// Standard output readied for the screens on first use and given back however the tool ends.
class ReadiedOutput {
 public:
  explicit ReadiedOutput(OutputConsole& output) : output_(output) {}
  ReadiedOutput(const ReadiedOutput&) = delete;
  ReadiedOutput& operator=(const ReadiedOutput&) = delete;
  ~ReadiedOutput() {
    if (ready_) {
      output_.restore();
    }
  }

  // The options for the terminal standard output leads to.
  ShowOptions options_for(ShowOptions options) {
    // The call for the first file prepares the output; later ones reuse kind_, so the destructor's
    // single restore matches a single prepare.
    if (!ready_) {
      kind_ = output_.prepare();
      ready_ = true;
    }
    options.escapes = kind_ != OutputKind::plain_console;
    return options;
  }

 private:
  OutputConsole& output_;
  OutputKind kind_ = OutputKind::redirected;
  bool ready_ = false;
};

// cut is set only after a read that succeeded, and it ends the loop at once, so a cut file has
// code 0.
struct FileOutcome {
  int code = 0;      // 0, or the DOS extended error code of the open or read that failed
  bool cut = false;  // SHOW_LIMIT bytes were shown and more were there
};

// Shows the file `name`, standard input for "-", a block at a time, after the line `title`.
FileOutcome show_file(KitPlatform& platform, const std::string& name, const ShowOptions& options,
                      std::string& block, const std::string& title) {
  const bool standard_input = name == STANDARD_INPUT;
  int handle = -1;
  FileOutcome outcome;
  if (!standard_input) {
    if (outcome.code = open_input(platform.files, name, handle); outcome.code != 0) {
      return outcome;
    }
  }
  // The title goes out with the screen's first bytes, so that a file that fails before any
  // of it is shown leaves no title either.
  bool titled = title.empty();
  ScreenState screen = start_screen(options, [&platform, &title, &titled](std::string_view text) {
    if (!titled) {
      platform.process.write_output(title);
      titled = true;
    }
    platform.process.write_output(text);
  });
  auto* bytes = reinterpret_cast<unsigned char*>(block.data());
  std::uint64_t taken = 0;
  while (!screen.ended && !outcome.cut) {
    std::size_t got = 0;
    outcome.code = standard_input ? platform.process.read_input(bytes, block.size(), got)
                                  : platform.files.read(handle, bytes, block.size(), got);
    if (outcome.code != 0 || got == 0) {
      break;
    }
    const auto room = static_cast<std::size_t>(std::min<std::uint64_t>(got, SHOW_LIMIT - taken));
    outcome.cut = room < got;
    show_bytes(screen, std::string_view(block.data(), room));
    taken += room;
  }
  if (!standard_input) {
    platform.files.close(handle);
  }
  // A file that failed before any of it was shown leaves the terminal untouched.
  if (outcome.code == 0 || taken > 0) {
    finish_screen(screen);
  }
  return outcome;
}

int show_with(KitPlatform& platform, OutputConsole& output, const std::vector<std::string>& args) {
  const Arguments arguments = parse_arguments(args);
  if (!arguments.error.empty()) {
    say(platform.console, arguments.error);
    platform.console.write_line(USAGE);
    return EXIT_USAGE;
  }
  if (arguments.help) {
    platform.process.write_output(std::string(USAGE) + "\n" + std::string(OPTIONS));
    return EXIT_SHOWN;
  }
  if (arguments.version) {
    platform.process.write_output(version_text(PROGRAM_NAME));
    return EXIT_SHOWN;
  }
  const bool chosen = !arguments.files.empty();
  std::vector<std::string> names = arguments.files;
  if (!chosen) {
    for (const DisplayFile& display : DISPLAY_FILES) {
      names.emplace_back(display.name);
    }
  }
  ReadiedOutput readied(output);
  std::string block(KIT_BLOCK, '\0');
  int status = EXIT_SHOWN;
  bool shown = false;
  for (const std::string& name : names) {
    const std::string called = name == STANDARD_INPUT ? std::string(STANDARD_INPUT_NAME) : name;
    // Several screens one after another are told apart by their names.
    const std::string title = names.size() > 1 ? "==> " + called + " <==\n" : std::string();
    const FileOutcome outcome =
        show_file(platform, name, readied.options_for(arguments.options), block, title);
    // Of the display files looked for, only those a run has written are shown.
    if (!chosen && outcome.code == CODE_FILE_NOT_FOUND) {
      continue;
    }
    if (const std::string refusal = refusal_text(platform.files, name, outcome.code);
        !refusal.empty()) {
      say(platform.console, refusal + "; it is not shown");
      status = EXIT_NOT_SHOWN;
      continue;
    }
    if (outcome.code != 0) {
      say(platform.console,
          "cannot read " + called + ": " + error_phrase(error_number_for_code(outcome.code)));
      status = EXIT_NOT_SHOWN;
      continue;
    }
    if (outcome.cut) {
      say(platform.console, "stopped " + called + " after " + grouped(SHOW_LIMIT) +
                                " bytes: no display file is that long");
      status = EXIT_NOT_SHOWN;
    }
    shown = true;
  }
  if (!chosen && !shown && status == EXIT_SHOWN) {
    say(platform.console, "no display file here to show");
    return EXIT_NOT_SHOWN;
  }
  return status;
}

}  // namespace

int show_tool(KitPlatform& platform, OutputConsole& output, const std::vector<std::string>& args) {
  // Whatever runs out of memory, the tool says so, with the terminal given back first.
  try {
    return show_with(platform, output, args);
  } catch (const std::bad_alloc&) {
    platform.console.write_line(SHOW_OUT_OF_MEMORY);
    return EXIT_SHORT_OF_MEMORY;
  }
}

int show_tool(KitPlatform& platform, const std::vector<std::string>& args) {
  return show_tool(platform, host_output_console(), args);
}

int show_tool(KitPlatform& platform, OutputConsole& output, int argc, const char* const* argv) {
  try {
    return show_tool(platform, output, std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::bad_alloc&) {
    platform.console.write_line(SHOW_OUT_OF_MEMORY);
    return EXIT_SHORT_OF_MEMORY;
  }
}

}  // namespace quorlith
