#include "kit/import/import_tool.h"

#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "board/board.h"
#include "board/text_format.h"
#include "kit/common/board_input.h"
#include "kit/common/kit_block.h"
#include "kit/common/shortage_words.h"
#include "kit/import/fortune_file_writer.h"
#include "kit/import/fortune_import.h"
#include "kit/import/import_summary.h"
#include "kit/import/strfile_index.h"
#include "platform/host_platform.h"
#include "program/command_line.h"
#include "runtime/text_files.h"

namespace quorlith {
namespace {

constexpr int EXIT_WRITTEN = 0;
constexpr int EXIT_NOT_WRITTEN = 1;
constexpr int EXIT_USAGE = 2;
constexpr std::string_view USAGE =
    "usage: quorlith-import [-o FILE] [--force] [--width N] [--lines N] [--rot13] [FILE...]";
constexpr std::string_view DEFAULT_TARGET = FORTUNE_FILE;
constexpr std::string_view STANDARD_INPUT = "-";
constexpr std::string_view STANDARD_INPUT_NAME = "stdin";

// --help: the usage, then one line for each option, with the defaults the import uses.
std::string options_text() {
  const ImportOptions defaults;
  return "  -o, --output FILE  write FILE instead of " + std::string(DEFAULT_TARGET) +
         "\n"
         "  --force            replace FILE if it exists\n"
         "  --width N          leave out entries wider than N columns (default " +
         std::to_string(defaults.width) +
         ")\n"
         "  --lines N          leave out entries of more than N lines (default " +
         std::to_string(defaults.most_lines) +
         "; 0: any)\n"
         "  --rot13            read every FILE as rotated by 13 letters\n"
         "  -h, --help         show this help and exit\n"
         "  --version          show the release and exit\n"
         "  --                 end the options; FILE - is standard input, as is no FILE\n";
}

std::string terminal_prompt() {
  return "quorlith-import: reading fortunes from the terminal, entries between lines \"" +
         std::string(UNIX_SEPARATOR_LINE) +
         "\"; end with Ctrl-D (on Windows Ctrl-Z, Enter), or give the fortune files to import";
}

// The parsed command line. The defaults stand for options not given, and an empty `files` means
// standard input. The other fields are to be used only when `error` is empty.
struct Arguments {
  std::string target{DEFAULT_TARGET};
  bool force = false;
  bool rot13 = false;
  bool help = false;
  bool version = false;
  ImportOptions options;
  std::vector<std::string> files;
  std::string error;  // what is wrong with the command line; empty when nothing is
};

// A whole number from `low` up to `high`, or 0 when `text` is none.
std::size_t whole_number(const std::string& text, std::size_t low, std::size_t high) {
  // Testing for digits first refuses the signs and leading blanks that strtoul would accept. Nine
  // digits stay below 1,000,000,000, which fits even a 32-bit unsigned long, so the conversion
  // cannot overflow.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos ||
      text.size() > 9) {
    return 0;
  }
  const auto value = static_cast<std::size_t>(std::strtoul(text.c_str(), nullptr, 10));
  // 0 can stand for "none" only because the callers pass a `low` of 1.
  return value >= low && value <= high ? value : 0;
}

// Takes the value of an option given as "--name VALUE" or "--name=VALUE".
bool option_value(const std::vector<std::string>& args, std::size_t& i, std::string_view name,
                  std::string& value, std::string& error) {
  // True means that the option was recognised, even when its value is missing and `error` is set;
  // the caller must look at `error` before it uses `value`.
  const std::string& arg = args[i];
  if (arg == name) {
    if (i + 1 == args.size()) {
      error = "option " + arg + " needs a value";
      return true;
    }
    // Moves the caller's index onto the value, so that the loop in parse_arguments steps past it
    // and does not take it for a file or an option.
    value = args[++i];
    return true;
  }
  // The "=" must follow the name at once: "--width=60" gives "60", while "--widths=60" is no
  // match. "--output=" matches with an empty value, which take_option refuses.
  if (arg.size() > name.size() && arg.compare(0, name.size(), name) == 0 &&
      arg[name.size()] == '=') {
    value = arg.substr(name.size() + 1);
    return true;
  }
  return false;
}

// Handles the one option at `i`, and its value if it has one. Problems are left in `parsed.error`,
// which ends the loop in parse_arguments.
void take_option(const std::vector<std::string>& args, std::size_t& i, Arguments& parsed) {
  const std::string& arg = args[i];
  std::string value;
  if (arg == "--force") {
    parsed.force = true;
  } else if (arg == "--rot13") {
    parsed.rot13 = true;
  } else if (arg == "-h" || arg == "--help") {
    parsed.help = true;
  } else if (arg == "--version") {
    parsed.version = true;
  } else if (option_value(args, i, "-o", value, parsed.error) ||
             option_value(args, i, "--output", value, parsed.error)) {
    parsed.target = value;
    // A missing value leaves `value` empty too; testing `error` first keeps the message that
    // option_value has set.
    if (parsed.error.empty() && value.empty()) {
      parsed.error = "the output file needs a name";
    }
  } else if (option_value(args, i, "--width", value, parsed.error)) {
    // "--width 60" stores 60; "--width 0", "--width abc" and a number above the limit all store 0,
    // which the next test turns into an error.
    parsed.options.width = whole_number(value, 1, MAX_LINE_LENGTH);
    if (parsed.error.empty() && parsed.options.width == 0) {
      parsed.error = "--width takes a whole number from 1 to " + std::to_string(MAX_LINE_LENGTH);
    }
  } else if (option_value(args, i, "--lines", value, parsed.error)) {
    // 0 is the one way to ask for entries of any length.
    parsed.options.most_lines = value == "0" ? 0 : whole_number(value, 1, 999999999);
    // A stored 0 means "no limit" only when the value was exactly "0". "00" and "-5" also end up
    // as 0 and are refused here.
    if (parsed.error.empty() && parsed.options.most_lines == 0 && value != "0") {
      parsed.error = "--lines takes a whole number from 0 (no limit) up";
    }
  } else {
    parsed.error = "unknown option " + arg;
  }
}

// Stops at the first error, so that is the one reported, and an error anywhere in the arguments
// outweighs --help.
Arguments parse_arguments(const std::vector<std::string>& args) {
  Arguments parsed;
  bool options_end = false;
  for (std::size_t i = 0; i < args.size() && parsed.error.empty(); ++i) {
    const std::string& arg = args[i];
    // Files and options may be mixed. A lone "-" and an empty argument count as files, and after
    // "--" so does a name such as "-x". "-" keeps its meaning of standard input there, because
    // import_sources compares the name alone.
    if (options_end || arg == STANDARD_INPUT || arg.empty() || arg[0] != '-') {
      parsed.files.push_back(arg);
    } else if (arg == "--") {
      options_end = true;
    } else {
      take_option(args, i, parsed);
    }
  }
  return parsed;
}

// The label of an entry names its collection by the last part of its path, by the rule of
// the host's names, so that one collection gives one fortune file on every platform.
std::string base_name(const std::string& path) {
  return path.substr(base_name_start(path));
}

// Why the import stopped in `shown`, for the console.
std::string stop_text(const FortuneImport& import, const FortuneFileWriter& writer,
                      const std::string& shown) {
  const std::string where = shown + " line " + grouped(import.stop_line());
  switch (import.stopped()) {
    case ImportStop::line_too_long:
      return where + " is longer than " + grouped(MAX_LINE_LENGTH) +
             " bytes; is it a text file? Nothing is written";
    case ImportStop::not_text:
      return where + " holds a NUL byte, which no text file does; nothing is written";
    // The fault lies with the output, so no source or line is named; this lets the call after the
    // last source pass an empty `shown`.
    case ImportStop::write_failed:
      return writer.write_failure(import.write_error());
    case ImportStop::none:
      break;
  }
  return {};
}

// Why `name` (shown as `shown`) could not be read: what the board's file rule refused is
// named (refusal_text), and a directory is named so, whatever error the host gives for it.
std::string read_failure(FileSystem& files, const std::string& name, const std::string& shown,
                         int code) {
  if (const std::string refusal = refusal_text(files, name, code); !refusal.empty()) {
    return refusal + "; nothing is written";
  }
  NameFacts facts;
  if (files.look_up_name(name, facts) == 0 && facts.leads_to == NameKind::directory) {
    return "cannot read " + shown + ": it is a directory; name the fortune files in it";
  }
  return "cannot read " + shown + ": " + error_phrase(error_number_for_code(code));
}

// Reads each source in blocks into `import`; returns what failed, or "" when all were read.
std::string import_sources(KitPlatform& platform, const Arguments& arguments, FortuneImport& import,
                           const FortuneFileWriter& writer) {
  const std::vector<std::string> names = arguments.files.empty()
                                             ? std::vector<std::string>{std::string(STANDARD_INPUT)}
                                             : arguments.files;
  // Left unfilled: only the bytes each read gives are taken.
  const std::unique_ptr<unsigned char[]> block(new unsigned char[KIT_BLOCK]);
  unsigned char* const bytes = block.get();
  for (const std::string& name : names) {
    const bool standard_input = name == STANDARD_INPUT;
    const std::string shown = standard_input ? std::string(STANDARD_INPUT_NAME) : name;
    int handle = -1;
    if (!standard_input) {
      if (const int code = open_input(platform.files, name, handle); code != 0) {
        return read_failure(platform.files, name, shown, code);
      }
    }
    if (standard_input && platform.process.input_is_terminal()) {
      // Without a file the import reads its input, which on a terminal is the sysop typing.
      platform.console.write_line(terminal_prompt());
    }
    import.start_source(
        standard_input ? shown : base_name(name),
        arguments.rot13 || (!standard_input && rotated_by_index(platform.files, name)));
    int code = 0;
    for (;;) {
      std::size_t got = 0;
      code = standard_input ? platform.process.read_input(bytes, KIT_BLOCK, got)
                            : platform.files.read(handle, bytes, KIT_BLOCK, got);
      if (code != 0 || got == 0 ||
          !import.take(std::string_view(reinterpret_cast<const char*>(bytes), got))) {
        break;
      }
    }
    if (!standard_input) {
      platform.files.close(handle);
    }
    if (code != 0) {
      return read_failure(platform.files, name, shown, code);
    }
    if (!import.end_source()) {
      return stop_text(import, writer, shown);
    }
  }
  return import.finish() ? std::string() : stop_text(import, writer, "");
}

// Returns `status` unchanged, so that a caller can report and return in one statement. The usage
// follows only an error in the command line.
int stop(Console& console, const std::string& why, int status) {
  console.write_line("quorlith-import: " + why);
  if (status == EXIT_USAGE) {
    console.write_line(USAGE);
  }
  return status;
}

int import_with(KitPlatform& platform, const std::vector<std::string>& args) {
  Console& console = platform.console;
  const Arguments arguments = parse_arguments(args);
  if (!arguments.error.empty()) {
    return stop(console, arguments.error, EXIT_USAGE);
  }
  if (arguments.help) {
    platform.process.write_output(std::string(USAGE) + "\n" + options_text());
    return EXIT_WRITTEN;
  }
  if (arguments.version) {
    platform.process.write_output(version_text("quorlith-import"));
    return EXIT_WRITTEN;
  }
  if (const std::string refusal = target_refusal(platform.files, arguments.target);
      !refusal.empty()) {
    return stop(console, refusal, EXIT_NOT_WRITTEN);
  }
  if (!arguments.force && target_taken(platform.files, arguments.target)) {
    return stop(console, arguments.target + " exists; give --force to replace it",
                EXIT_NOT_WRITTEN);
  }
  FortuneFileWriter writer(platform.files, platform.directory, arguments.target, arguments.force,
                           platform.process.runs_as_superuser());
  if (const std::string failure = writer.open(); !failure.empty()) {
    return stop(console, failure, EXIT_NOT_WRITTEN);
  }
  FortuneImport import(arguments.options, writer);
  if (const std::string failure = import_sources(platform, arguments, import, writer);
      !failure.empty()) {
    return stop(console, failure, EXIT_NOT_WRITTEN);
  }
  const ImportResult& result = import.result();
  // The summary's console lines are whole before the file is renamed: once it is, running out
  // of memory could no longer say that nothing is written.
  std::vector<std::string> summary = import_summary(result, arguments.target, arguments.options);
  for (std::string& line : summary) {
    line.insert(0, "quorlith-import: ");
  }
  if (result.written == 0) {
    for (const std::string& line : summary) {
      console.write_line(line);
    }
    return stop(console, "no entry to write, so " + arguments.target + " is not written",
                EXIT_NOT_WRITTEN);
  }
  if (const std::string failure = writer.finish(result.written); !failure.empty()) {
    return stop(console, failure, EXIT_NOT_WRITTEN);
  }
  for (const std::string& line : summary) {
    console.write_line(line);
  }
  if (!writer.owner_note().empty()) {
    console.write_line("quorlith-import: " + writer.owner_note());
  }
  return EXIT_WRITTEN;
}

}  // namespace

int import_tool(KitPlatform& platform, const std::vector<std::string>& args) {
  Console& console = platform.console;
  // Whatever runs out of memory, the tool says so and ends with a usage-class status; the
  // writer's destructor has removed its temporary files by the time the message is shown.
  try {
    return import_with(platform, args);
  } catch (const std::bad_alloc&) {
    console.write_line(IMPORT_OUT_OF_MEMORY);
    return EXIT_SHORT_OF_MEMORY;
  }
}

int import_tool(KitPlatform& platform, int argc, const char* const* argv) {
  try {
    return import_tool(platform, std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::bad_alloc&) {
    platform.console.write_line(IMPORT_OUT_OF_MEMORY);
    return EXIT_SHORT_OF_MEMORY;
  }
}

}  // namespace quorlith
