#include "kit/show/show_tool.h"

#include <cstdlib>
#include <string>
#include <string_view>

#include "board/board.h"
#include "kit/common/report_text.h"
#include "kit/common/whole_file.h"
#include "kit/show/show_screen.h"
#include "program/command_line.h"
#include "runtime/text_files.h"

namespace quorlith {
namespace {

constexpr int EXIT_SHOWN = 0;
constexpr int EXIT_NOT_SHOWN = 1;
constexpr int EXIT_USAGE = 2;
constexpr std::string_view PROGRAM_NAME = "quorlith-show";
constexpr std::string_view USAGE = "usage: quorlith-show [--no-clear] [--width N] [FILE...]";

struct Arguments {
  ShowOptions options;
  bool help = false;
  bool version = false;
  std::vector<std::string> files;
  std::string error;  // what is wrong with the command line; empty when nothing is
};

// `text` as a width from 1 to MAX_LINE_LENGTH, or 0 when it is none.
std::size_t width_of(const std::string& text) {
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
  for (std::size_t i = 0; i < args.size() && parsed.error.empty(); ++i) {
    const std::string& arg = args[i];
    if (options_end || arg.empty() || arg[0] != '-' || arg == "-") {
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

}  // namespace

int show_tool(KitPlatform& platform, const std::vector<std::string>& args) {
  const Arguments arguments = parse_arguments(args);
  if (!arguments.error.empty()) {
    say(platform.console, arguments.error);
    platform.console.write_line(USAGE);
    return EXIT_USAGE;
  }
  if (arguments.help) {
    platform.process.write_output(std::string(USAGE) + "\n");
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
  int status = EXIT_SHOWN;
  bool shown = false;
  for (const std::string& name : names) {
    std::string bytes;
    if (const int code = read_whole_file(platform.files, name, bytes); code != 0) {
      // Of the display files looked for, only those a run has written are shown.
      if (!chosen && code == CODE_FILE_NOT_FOUND) {
        continue;
      }
      say(platform.console,
          "cannot read " + name + ": " + error_phrase(error_number_for_code(code)));
      status = EXIT_NOT_SHOWN;
      continue;
    }
    platform.process.write_output(show_screen(bytes, arguments.options));
    shown = true;
  }
  if (!chosen && !shown && status == EXIT_SHOWN) {
    say(platform.console, "no display file here to show");
    return EXIT_NOT_SHOWN;
  }
  return status;
}

}  // namespace quorlith
