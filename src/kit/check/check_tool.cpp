#include "kit/check/check_tool.h"

#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "board/board.h"
#include "kit/check/check_explain.h"
#include "kit/check/check_schedule.h"
#include "kit/check/directory_check.h"
#include "kit/common/report_text.h"
#include "program/command_line.h"
#include "runtime/number.h"
#include "runtime/text_files.h"

namespace quorlith {
namespace {

constexpr int EXIT_USAGE = 2;
constexpr std::string_view USAGE =
    "usage: quorlith-check [-q] [--user NAME] [--at HH:MM[:SS] [--jitter SECONDS]] [DIR]\n"
    "       quorlith-check --explain REPORT";
constexpr std::string_view EXPLAIN = "--explain";
constexpr std::string_view AS_SUPERUSER =
    "quorlith-check: run as root, the check passes every permission test; run it as the "
    "account the board runs as to see what that account may open and create";
// Said when memory runs out: one fixed text, so that saying it needs none.
constexpr std::string_view OUT_OF_MEMORY =
    "quorlith-check: out of memory; the check did not finish";

void write_lines(Console& console, std::string_view text) {
  while (!text.empty()) {
    const auto end = text.find('\n');
    console.write_line(text.substr(0, end));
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

// Takes "--user NAME" from the front of `words`; returns what is wrong with it, or "".
std::string take_user(std::vector<std::string>& words, std::optional<std::string>& user) {
  if (words.empty() || words[0] != "--user") {
    return {};
  }
  if (words.size() < 2 || words[1].empty()) {
    return "option --user needs a value";
  }
  user = words[1];
  words.erase(words.begin(), words.begin() + 2);
  return {};
}

// The account `name` whose permissions the check judges, or the reason there is none.
std::optional<Account> judged_account(KitPlatform& platform, const std::string& name) {
  Account account;
  const int code = platform.process.look_up_account(name, account);
  if (code == 0) {
    return account;
  }
  platform.console.write_line(
      code == FAILED_WITHOUT_CODE
          ? "quorlith-check: --user is not available here: this system's files have no owner "
            "and permission bits to judge an account by; run the check as that account"
      : code == CODE_FILE_NOT_FOUND
          ? "quorlith-check: no account is named " + name
          : "quorlith-check: the account " + name +
                " cannot be looked up: " + error_phrase(error_number_for_code(code)));
  return std::nullopt;
}

// Takes "--at HH:MM[:SS]" and "--jitter SECONDS" from the front of `words`; returns what is
// wrong with them, or "".
std::string take_schedule(std::vector<std::string>& words, std::optional<Schedule>& schedule) {
  std::optional<std::uint32_t> jitter;
  while (words.size() >= 2 && (words[0] == "--at" || words[0] == "--jitter")) {
    if (words[0] == "--at") {
      const auto second = parse_time_of_day(words[1]);
      if (!second) {
        return "--at takes a time of day as HH:MM or HH:MM:SS, not " + words[1];
      }
      schedule = Schedule{*second, 0};
    } else {
      jitter = parse_jitter(words[1]);
      if (!jitter) {
        return "--jitter takes whole seconds from 0 to 86400, not " + words[1];
      }
    }
    words.erase(words.begin(), words.begin() + 2);
  }
  if (!words.empty() && (words[0] == "--at" || words[0] == "--jitter")) {
    return "option " + words[0] + " needs a value";
  }
  if (jitter && !schedule) {
    return "--jitter needs --at";
  }
  if (schedule && jitter) {
    schedule->jitter_seconds = *jitter;
  }
  return {};
}

// What the schedule can draw, by the program's own reading of the count line and its draw.
void report_schedule(KitPlatform& platform, const Schedule& schedule) {
  float count = 0.0F;
  try {
    FileTable files(platform.files);
    TextReader& fortunes = files.open_input(FORTUNE_FILE_NUMBER, FORTUNE_FILE, UNREPORTED);
    count = store_single(parse_number(fortunes.read_line(UNREPORTED)), UNREPORTED);
  } catch (const RunTimeError&) {
    platform.console.write_line(
        "quorlith-check: what the schedule draws cannot be told without a count line that "
        "the program can read");
    return;
  }
  platform.process.write_output(
      schedule_sentence(schedule, schedule_draws(count, schedule), count) + "\n");
}

int check_with(KitPlatform& platform, const std::vector<std::string>& args) {
  Console& console = platform.console;
  std::string directory = ".";
  if (!args.empty() && args[0] == EXPLAIN) {
    if (args.size() == 1) {
      return usage_error(console, "--explain needs the report to explain");
    }
    return explain(platform, std::vector<std::string>(args.begin() + 1, args.end()));
  }
  std::vector<std::string> words = args;
  const bool quiet = !words.empty() && (words[0] == "-q" || words[0] == "--quiet");
  if (quiet) {
    words.erase(words.begin());
  }
  std::optional<std::string> user;
  if (const std::string why = take_user(words, user); !why.empty()) {
    return usage_error(console, why);
  }
  std::optional<Schedule> schedule;
  if (const std::string why = take_schedule(words, schedule); !why.empty()) {
    return usage_error(console, why);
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
    if (directory.empty() || directory[0] == '-') {
      return usage_error(console, "unknown option " + directory);
    }
  }
  if (const int code = platform.process.change_directory(directory); code != 0) {
    return usage_error(
        console, "cannot enter " + directory + ": " + error_phrase(error_number_for_code(code)));
  }
  std::optional<Account> account;
  if (user) {
    account = judged_account(platform, *user);
    if (!account) {
      return EXIT_USAGE;
    }
    platform.files.follow_links_as(account->user);
  }
  const BoardCheck board = check_board(platform.files, account ? &*account : nullptr);
  std::string report;
  for (const Finding& finding : board.findings) {
    report += finding_text(finding) + "\n";
  }
  platform.process.write_output(report);
  if (schedule) {
    report_schedule(platform, *schedule);
  }
  // Root passes every permission test that the board's own account may fail, unless the
  // check judges for that account.
  if (platform.process.runs_as_superuser() && !quiet && !user) {
    console.write_line(AS_SUPERUSER);
  }
  // Silence alone would not tell a clean board from a check that never ran.
  if (board.findings.empty() && !quiet) {
    console.write_line(no_findings_line(directory, board.modes));
  }
  return check_status(board.findings);
}

}  // namespace

int check_tool(KitPlatform& platform, const std::vector<std::string>& args) {
  try {
    return check_with(platform, args);
  } catch (const std::bad_alloc&) {
    platform.console.write_line(OUT_OF_MEMORY);
    return EXIT_USAGE;
  }
}

int check_tool(KitPlatform& platform, int argc, const char* const* argv) {
  try {
    return check_tool(platform, std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::bad_alloc&) {
    platform.console.write_line(OUT_OF_MEMORY);
    return EXIT_USAGE;
  }
}

}  // namespace quorlith
