/*
 * Runs the import with everything held in memory. The arguments are parsed and the target checked,
 * every source is read whole, import_fortunes turns them all into the lines of one fortune file,
 * and write_fortune_file stores those. A failure at any step ends the run through `stop`, so the
 * file is written only after all sources were read and at least one entry was kept.
 */
#include "kit/import_tool.h"

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "kit/fortune_import.h"
#include "kit/whole_file.h"
#include "program/command_line.h"
#include "runtime/text_files.h"

namespace quorlith {
namespace {

constexpr int EXIT_WRITTEN = 0;
constexpr int EXIT_NOT_WRITTEN = 1;
constexpr int EXIT_USAGE = 2;
constexpr std::string_view USAGE =
    "usage: quorlith-import [-o FILE] [--force] [--width N] [--lines N] [FILE...]";
constexpr std::string_view DEFAULT_TARGET = "fortunes.dat";
constexpr std::string_view STANDARD_INPUT = "-";
constexpr std::string_view STANDARD_INPUT_NAME = "stdin";

// What parse_arguments hands to import_tool. `files` stays empty when none is named, which
// read_sources takes as standard input.
struct Arguments {
  std::string target{DEFAULT_TARGET};
  bool force = false;
  bool help = false;
  bool version = false;
  ImportOptions options;
  std::vector<std::string> files;
  std::string error;  // what is wrong with the command line; empty when nothing is
};

// A whole number from `low` up to `high`, or 0 when `text` is none.
std::size_t whole_number(const std::string& text, std::size_t low, std::size_t high) {
  // strtoul would skip blanks and take a sign, so anything but digits is refused first. The limit
  // of nine digits keeps the value within 32 bits: the largest is 999999999.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos ||
      text.size() > 9) {
    return 0;
  }
  const auto value = static_cast<std::size_t>(std::strtoul(text.c_str(), nullptr, 10));
  return value >= low && value <= high ? value : 0;
}

// Takes the value of an option given as "--name VALUE" or "--name=VALUE".
bool option_value(const std::vector<std::string>& args, std::size_t& i, std::string_view name,
                  std::string& value, std::string& error) {
  // The result says whether the option matched, not whether its value is good: a missing value
  // returns true with `error` set, which also keeps the caller from trying further names.
  const std::string& arg = args[i];
  if (arg == name) {
    if (i + 1 == args.size()) {
      error = "option " + arg + " needs a value";
      return true;
    }
    // Steps `i` onto the value: for "-o out.dat" the loop then goes on after "out.dat".
    value = args[++i];
    return true;
  }
  // Requires more than the bare name, so that reading the character after it stays within `arg`.
  // "--lines=5" gives "5".
  if (arg.size() > name.size() && arg.compare(0, name.size(), name) == 0 &&
      arg[name.size()] == '=') {
    value = arg.substr(name.size() + 1);
    return true;
  }
  return false;
}

void take_option(const std::vector<std::string>& args, std::size_t& i, Arguments& parsed) {
  const std::string& arg = args[i];
  std::string value;
  if (arg == "--force") {
    parsed.force = true;
  } else if (arg == "-h" || arg == "--help") {
    parsed.help = true;
  } else if (arg == "--version") {
    parsed.version = true;
  } else if (option_value(args, i, "-o", value, parsed.error) ||
             option_value(args, i, "--output", value, parsed.error)) {
    parsed.target = value;
    // With "-o" as the last argument `value` is empty as well, but the message about the missing
    // value stands.
    if (parsed.error.empty() && value.empty()) {
      parsed.error = "the output file needs a name";
    }
  } else if (option_value(args, i, "--width", value, parsed.error)) {
    // 0 is never a valid width, so it can mark a value that is no number or is out of range.
    parsed.options.width = whole_number(value, 1, MAX_LINE_LENGTH);
    if (parsed.error.empty() && parsed.options.width == 0) {
      parsed.error = "--width takes a whole number from 1 to 32750";
    }
  } else if (option_value(args, i, "--lines", value, parsed.error)) {
    // "0" is below the lowest value allowed and comes back as 0, so it is refused like any text
    // that is no number.
    parsed.options.most_lines = whole_number(value, 1, 999999999);
    if (parsed.error.empty() && parsed.options.most_lines == 0) {
      parsed.error = "--lines takes a whole number from 1 up";
    }
  } else {
    parsed.error = "unknown option " + arg;
  }
}

Arguments parse_arguments(const std::vector<std::string>& args) {
  Arguments parsed;
  bool options_end = false;
  for (std::size_t i = 0; i < args.size() && parsed.error.empty(); ++i) {
    const std::string& arg = args[i];
    // The empty argument must be caught before arg[0] is looked at. Once "--" has been seen, every
    // later argument is a file, even "--force".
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

// Only "/" parts a path: "games/jokes" gives "jokes", and a name without one is returned whole.
std::string base_name(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Reads every source; returns what failed, or "" when all were read.
std::string read_sources(KitPlatform& platform, const std::vector<std::string>& files,
                         std::vector<FortuneSource>& sources) {
  // No file at all is treated as a single "-", so the loop needs no case of its own for it.
  const std::vector<std::string> names =
      files.empty() ? std::vector<std::string>{std::string(STANDARD_INPUT)} : files;
  for (const std::string& name : names) {
    FortuneSource source;
    const bool standard_input = name == STANDARD_INPUT;
    source.name = standard_input ? std::string(STANDARD_INPUT_NAME) : base_name(name);
    const int code = standard_input ? read_standard_input(platform.process, source.bytes)
                                    : read_whole_file(platform.files, name, source.bytes);
    // The first source that fails ends the reading, and the message gives the path as typed, not
    // the base name used in labels.
    if (code != 0) {
      return "cannot read " + (standard_input ? std::string(STANDARD_INPUT_NAME) : name) + ": " +
             error_phrase(error_number_for_code(code));
    }
    // Moved, since a source holds a whole file's bytes; `source` is made anew in each round.
    sources.push_back(std::move(source));
  }
  return {};
}

int stop(Console& console, const std::string& why, int status) {
  console.write_line("quorlith-import: " + why);
  if (status == EXIT_USAGE) {
    console.write_line(USAGE);
  }
  return status;
}

}  // namespace

// Errors come before help and help before version; none of the three touches the target or a
// source.
int import_tool(KitPlatform& platform, const std::vector<std::string>& args) {
  Console& console = platform.console;
  const Arguments arguments = parse_arguments(args);
  if (!arguments.error.empty()) {
    return stop(console, arguments.error, EXIT_USAGE);
  }
  if (arguments.help) {
    platform.process.write_output(std::string(USAGE) + "\n");
    return EXIT_WRITTEN;
  }
  if (arguments.version) {
    platform.process.write_output(version_text("quorlith-import"));
    return EXIT_WRITTEN;
  }
  FileSystem& file_system = platform.files;
  // Asked before the sources are read, so that a run that would be refused does no reading.
  if (!arguments.force && target_taken(file_system, arguments.target)) {
    return stop(console, arguments.target + " exists; give --force to replace it",
                EXIT_NOT_WRITTEN);
  }
  std::vector<FortuneSource> sources;
  if (const std::string failure = read_sources(platform, arguments.files, sources);
      !failure.empty()) {
    return stop(console, failure, EXIT_NOT_WRITTEN);
  }
  const ImportResult result = import_fortunes(sources, arguments.options);
  // With no entry there is nothing to store, so the target is left alone. The summary comes first,
  // because its counts tell why each entry was left out.
  if (result.written == 0) {
    for (const std::string& line :
         import_summary(result, arguments.target, arguments.options)) {
      console.write_line("quorlith-import: " + line);
    }
    return stop(console, "no entry to write, so " + arguments.target + " is not written",
                EXIT_NOT_WRITTEN);
  }
  // `result.lines` already starts with the count line. The target's name and the process number go
  // into the temporary name, and `force` is passed on, so the writing knows whether it may replace
  // a target.
  const std::string failure = write_fortune_file(
      file_system, platform.directory, result.lines, arguments.target,
      temporary_name(arguments.target, platform.process.process_number()), arguments.force);
  if (!failure.empty()) {
    return stop(console, failure, EXIT_NOT_WRITTEN);
  }
  // Waits for the write to succeed, because the summary states what was written to the target.
  for (const std::string& line :
       import_summary(result, arguments.target, arguments.options)) {
    console.write_line("quorlith-import: " + line);
  }
  return EXIT_WRITTEN;
}

}  // namespace quorlith
