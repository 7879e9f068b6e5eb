/*
 * Turns the arguments into an explanation of a report, a usage or version text, or a check of a
 * board directory. For a check it enters the directory first, because check_board reads the
 * current one, then prints the findings in one piece and returns what check_status makes of them.
 * Wrong arguments, a directory that cannot be entered and a report that cannot be explained end
 * with status 2 before any board file is read.
 */
#include "kit/check_tool.h"

#include <string>
#include <string_view>

#include "kit/check_explain.h"
#include "kit/directory_check.h"
#include "kit/report_text.h"
#include "program/command_line.h"
#include "runtime/text_files.h"

namespace quorlith {
namespace {

constexpr int EXIT_USAGE = 2;
constexpr std::string_view USAGE =
    "usage: quorlith-check [-q] [DIR]\n"
    "       quorlith-check --explain REPORT";
constexpr std::string_view EXPLAIN = "--explain";

void write_lines(Console& console, std::string_view text) {
  while (!text.empty()) {
    const auto end = text.find('\n');
    console.write_line(text.substr(0, end));
    // What follows a line feed is written only if it is not empty, so "a\nb" and "a\nb\n" both
    // give two lines, and an empty text gives none.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
}

// The report the program printed, as one text however the shell split it into arguments.
int explain(KitPlatform& platform, const std::vector<std::string>& words) {
  std::string report;
  for (const std::string& word : words) {
    report += (report.empty() ? "" : " ") + word;
  }
  const Explanation explanation = explain_report(report);
  if (!explanation.known) {
    write_lines(platform.console, "quorlith-check: " + explanation.text);
    return EXIT_USAGE;
  }
  platform.process.write_output(explanation.text);
  return 0;
}

int usage_error(Console& console, std::string_view why) {
  console.write_line("quorlith-check: " + std::string(why));
  write_lines(console, USAGE);
  return EXIT_USAGE;
}

}  // namespace

int check_tool(KitPlatform& platform, const std::vector<std::string>& args) {
  Console& console = platform.console;
  std::string directory = ".";
  // Tested before -q, so --explain counts only as the first argument and takes all that follows as
  // the report.
  if (!args.empty() && args[0] == EXPLAIN) {
    if (args.size() == 1) {
      return usage_error(console, "--explain needs the report to explain");
    }
    return explain(platform, std::vector<std::string>(args.begin() + 1, args.end()));
  }
  std::vector<std::string> words = args;
  // Quiet is recognised only in first place: `DIR -q` leaves two words and is refused as too many.
  const bool quiet = !words.empty() && (words[0] == "-q" || words[0] == "--quiet");
  if (quiet) {
    words.erase(words.begin());
  }
  if (words.size() > 1) {
    return usage_error(console, "too many arguments");
  }
  if (words.size() == 1) {
    directory = words[0];
    if (directory == "-h" || directory == "--help") {
      platform.process.write_output(std::string(USAGE) + "\n");
      return 0;
    }
    if (directory == "--version") {
      platform.process.write_output(version_text("quorlith-check"));
      return 0;
    }
    // A directory whose name starts with a dash has to be given as ./-name to pass this test.
    if (directory.empty() || directory[0] == '-') {
      return usage_error(console, "unknown option " + directory);
    }
  }
  if (const int code = platform.process.change_directory(directory); code != 0) {
    return usage_error(
        console, "cannot enter " + directory + ": " + error_phrase(error_number_for_code(code)));
  }
  const BoardCheck board = check_board(platform.files);
  std::string report;
  for (const Finding& finding : board.findings) {
    report += finding_text(finding) + "\n";
  }
  platform.process.write_output(report);
  // Silence alone would not tell a clean board from a check that never ran.
  if (board.findings.empty() && !quiet) {
    console.write_line(no_findings_line(directory, board.modes));
  }
  return check_status(board.findings);
}

}  // namespace quorlith
