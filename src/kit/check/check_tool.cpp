#include "kit/check/check_tool.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "board/board.h"
#include "kit/check/board_check.h"
#include "kit/check/check_explain.h"
#include "kit/check/check_fix.h"
#include "kit/check/check_schedule.h"
#include "kit/check/finding_sentence.h"
#include "kit/common/report_text.h"
#include "kit/common/shortage_words.h"
#include "program/command_line.h"
#include "program/locations.h"
#include "runtime/number.h"
#include "runtime/text_files.h"

namespace quorlith {
namespace {

constexpr int EXIT_USAGE = 2;
constexpr std::string_view USAGE =
    "usage: quorlith-check [-q] [--fix] [--user NAME] [--at HH:MM[:SS] [--jitter SECONDS]] [DIR]\n"
    "       quorlith-check --explain REPORT";
// The report that --help gives as an example: a count past the last entry, as the plain
// screen's look for the drawn entry meets it.
constexpr Location HELP_EXAMPLE_PLACE = at(Stage::plain, Step::scan_for_entry);
// --help: the usage, then one line for each option, and the exit statuses.
std::string options_text() {
  return "  -q, --quiet       no line on standard error for a board with no findings\n"
         "  --fix             first mend what needs no judgement, keeping each NAME.orig\n"
         "  --user NAME       judge permissions and links as the account NAME\n"
         "  --at HH:MM[:SS]   also tell how many entries an event at that time draws\n"
         "  --jitter SECONDS  with --at: the event's random delay, 0 to " +
         std::to_string(MOST_JITTER_SECONDS) +
         " seconds\n"
         "  --explain REPORT  explain a report such as \"Error " +
         std::to_string(ERROR_READ_PAST_END) +
         " at pgm-ctr: " + std::to_string(HELP_EXAMPLE_PLACE.number) +
         "\", or an\n"
         "                    error number alone\n"
         "  -h, --help        show this help and exit\n"
         "  --version         show the release and exit\n"
         "Exit status: 0 every run works; " +
         std::to_string(CHECK_RUN_FAILS) + " a run will fail; " +
         std::to_string(CHECK_BOARD_UNSAFE) +
         " every run works, but other\n"
         "accounts may write the board's directory; " +
         std::to_string(EXIT_USAGE) +
         " a usage error or a report that cannot\n"
         "be explained.\n";
}
constexpr std::string_view EXPLAIN = "--explain";
constexpr std::string_view AS_SUPERUSER =
    "quorlith-check: run as root, the check passes every permission test; run it as the "
    "account the board runs as to see what that account may open and create";
constexpr std::string_view FIX = "--fix";
// Said when memory runs out: one fixed text, so that saying it needs none.
constexpr std::string_view OUT_OF_MEMORY = CHECK_OUT_OF_MEMORY;

// Passes the text on one line at a time, without the line feeds. "a\nb" and "a\nb\n" both give two
// lines, and an empty text gives none.
void write_lines(Console& console, std::string_view text) {
  while (!text.empty()) {
    const auto end = text.find('\n');
    console.write_line(text.substr(0, end));
    // npos + 1 wraps to 0, so without this case the last line would be taken again and the loop
    // would not end.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
}

// A sysop knows accounts by name: the finding's owner and user get theirs where it tells of
// them.
void name_accounts(Process& process, Finding& finding) {
  if (auto* writers = std::get_if<found::DirectoryWriters>(&finding.values)) {
    writers->owner_name = process.account_name(writers->owner);
    writers->user_name = process.account_name(writers->user);
  }
}

// A missing input whose name in capitals is there, as a DOS board writes it: the finding
// names it, since this host does not take it for the board's file.
void name_other_case(FileSystem& files, Finding& finding) {
  if (finding.kind != Kind::cannot_open ||
      finding.as<found::RunEndQuoting>().end.error != ERROR_FILE_NOT_FOUND) {
    return;
  }
  std::string upper = finding.file;
  std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  });
  NameFacts facts;
  if (upper != finding.file && files.look_up_name(upper, facts) == 0 &&
      facts.leads_to != NameKind::missing) {
    finding.as<found::RunEndQuoting>().text = upper;
  }
}

// The report the program printed, as one text however the shell split it into arguments.
int explain(KitPlatform& platform, const std::vector<std::string>& words) {
  std::string report;
  for (const std::string& word : words) {
    // The words "Error", "62", "at" and "pgm-ctr: 316" give the same report as one quoted
    // argument. No space is added while the report is still empty.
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

// `why` goes out as a single line, so it should hold no line feed; the usage has two lines and is
// split.
int usage_error(Console& console, std::string_view why) {
  console.write_line("quorlith-check: " + std::string(why));
  write_lines(console, USAGE);
  return EXIT_USAGE;
}

// The account `name` whose permissions the check judges, or the reason there is none.
std::optional<Account> judged_account(KitPlatform& platform, const std::string& name) {
  Account account;
  const int code = platform.process.look_up_account(name, account);
  if (code == 0) {
    return account;
  }
  // The two codes with wordings of their own are tested first; any other code is turned into an
  // error number and its phrase. The message is printed here, so the caller only has to return its
  // status.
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

// What the command line asks for, in any order of its options.
struct Arguments {
  bool quiet = false;
  bool fix = false;
  bool help = false;
  bool version = false;
  // Set by --at with a delay of 0; the delay is filled in once the whole command line has been
  // read.
  std::optional<Schedule> schedule;
  std::optional<std::string> user;  // --user: the account whose runs are judged
  std::optional<std::string> directory;
  // Also what stops the parsing loop, so the first mistake is the one reported.
  std::string error;  // what is wrong with the command line; empty when nothing is
};

// Takes the value of "--at" or "--jitter" at `args[i]`, moving past it.
void take_schedule(const std::vector<std::string>& args, std::size_t& i, Arguments& parsed,
                   std::optional<std::uint32_t>& jitter) {
  const std::string& option = args[i];
  if (i + 1 == args.size()) {
    parsed.error = "option " + option + " needs a value";
    return;
  }
  const std::string& value = args[++i];
  if (option == "--at") {
    const auto second = parse_time_of_day(value);
    if (!second) {
      parsed.error = "--at takes a time of day as HH:MM or HH:MM:SS, not " + value;
      return;
    }
    parsed.schedule = Schedule{*second, 0};
  } else {
    jitter = parse_jitter(value);
    if (!jitter) {
      parsed.error = "--jitter takes whole seconds from 0 to " +
                     std::to_string(MOST_JITTER_SECONDS) + ", not " + value;
    }
  }
}

Arguments parse_arguments(const std::vector<std::string>& args) {
  Arguments parsed;
  std::optional<std::uint32_t> jitter;
  bool options_end = false;
  for (std::size_t i = 0; i < args.size() && parsed.error.empty(); ++i) {
    const std::string& arg = args[i];
    // The test for empty matters: arg[0] of an empty string is a null character, not a dash, so
    // without it an empty argument would become the directory. As it stands, an empty argument
    // before "--" ends as an unknown option, and so does a lone "-".
    if (options_end || (!arg.empty() && arg[0] != '-')) {
      if (parsed.directory) {
        parsed.error = "too many arguments";
      }
      parsed.directory = arg;
    } else if (arg == "--") {
      // From here on the rest is taken as names, so a directory that begins with a dash can be
      // given as "-- -board".
      options_end = true;
    } else if (arg == "-q" || arg == "--quiet") {
      parsed.quiet = true;
    } else if (arg == FIX) {
      parsed.fix = true;
    } else if (arg == "-h" || arg == "--help") {
      parsed.help = true;
    } else if (arg == "--version") {
      parsed.version = true;
    } else if (arg == "--at" || arg == "--jitter") {
      take_schedule(args, i, parsed, jitter);
    } else if (arg == "--user") {
      // The bound is tested before args[i + 1] is read, and an empty name is refused like a
      // missing one.
      if (i + 1 == args.size() || args[i + 1].empty()) {
        parsed.error = "option --user needs a value";
      } else {
        parsed.user = args[++i];
      }
    } else if (arg == EXPLAIN) {
      parsed.error = "--explain comes first, and the report after it";
    } else {
      parsed.error = "unknown option " + arg;
    }
  }
  // Joined only after the loop, so that the two options may come in either order: "--jitter 60
  // --at 04:00" gives a start of 14,400 with a delay of 60.
  if (parsed.error.empty() && jitter) {
    if (!parsed.schedule) {
      parsed.error = "--jitter needs --at";
    } else {
      parsed.schedule->jitter_seconds = *jitter;
    }
  }
  return parsed;
}

// What the schedule can draw, by the program's own reading of the count line and its draw.
void report_schedule(KitPlatform& platform, const Schedule& schedule) {
  float count = 0.0F;
  try {
    FileTable files(platform.files);
    TextReader& fortunes = files.open_input(FORTUNE_FILE_NUMBER, FORTUNE_FILE, UNREPORTED);
    count = host_float(store_single(parse_number(fortunes.read_line(UNREPORTED)), UNREPORTED));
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
  if (!args.empty() && args[0] == EXPLAIN) {
    if (args.size() == 1) {
      return usage_error(console, "--explain needs the report to explain");
    }
    return explain(platform, std::vector<std::string>(args.begin() + 1, args.end()));
  }
  const Arguments arguments = parse_arguments(args);
  if (!arguments.error.empty()) {
    return usage_error(console, arguments.error);
  }
  if (arguments.help) {
    platform.process.write_output(std::string(USAGE) + "\n" + options_text());
    return 0;
  }
  if (arguments.version) {
    platform.process.write_output(version_text("quorlith-check"));
    return 0;
  }
  const bool quiet = arguments.quiet;
  const std::optional<Schedule>& schedule = arguments.schedule;
  const std::string directory = arguments.directory.value_or(".");
  if (const int code = platform.process.change_directory(directory); code != 0) {
    return usage_error(
        console, "cannot enter " + directory + ": " + error_phrase(error_number_for_code(code)));
  }
  std::optional<Account> account;
  if (arguments.user) {
    account = judged_account(platform, *arguments.user);
    if (!account) {
      return EXIT_USAGE;
    }
    platform.files.follow_links_as(account->user);
  }
  bool changed_while_mended = false;
  std::optional<BoardCheck> unmended;
  if (arguments.fix) {
    FixReport fixed = fix_board(platform);
    std::string mended;
    for (const std::string& line : fixed.lines) {
      mended += line + "\n";
    }
    platform.process.write_output(mended);
    changed_while_mended = fixed.changed;
    unmended = std::move(fixed.unmended);
  }
  // A fix that replaced nothing leaves the board as its own check found it, unless the
  // check judges for another account than the fix's.
  BoardCheck board = unmended && !account
                         ? std::move(*unmended)
                         : check_board(platform.files, account ? &*account : nullptr);
  note_fix_refusals(platform, board.findings);
  std::string report;
  for (Finding& finding : board.findings) {
    name_accounts(platform.process, finding);
    name_other_case(platform.files, finding);
    report += finding_text(finding) + "\n";
  }
  platform.process.write_output(report);
  if (schedule) {
    report_schedule(platform, *schedule);
  }
  // Root passes every permission test that the board's own account may fail, unless the
  // check judges for that account.
  if (platform.process.runs_as_superuser() && !quiet && !account) {
    console.write_line(AS_SUPERUSER);
  }
  // Silence alone would not tell a clean board from a check that never ran.
  if (board.findings.empty() && !quiet) {
    console.write_line(no_findings_line(directory, board.modes));
  }
  // A file that another program changed while --fix worked fails the check as a finding
  // would: the sysop must look at it again.
  return changed_while_mended ? CHECK_RUN_FAILS : check_status(board.findings);
}

}  // namespace

int check_tool(KitPlatform& platform, const std::vector<std::string>& args) {
  try {
    // Only a shortage of memory is caught; other exceptions pass through to the caller.
    return check_with(platform, args);
  } catch (const std::bad_alloc&) {
    platform.console.write_line(OUT_OF_MEMORY);
    return EXIT_USAGE;
  }
}

int check_tool(KitPlatform& platform, int argc, const char* const* argv) {
  try {
    // `argc` must be at least 1, since the copy starts after the program's name. The call handles
    // shortages during the check itself, so the handler here is there for the copying of the
    // arguments.
    return check_tool(platform, std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::bad_alloc&) {
    platform.console.write_line(OUT_OF_MEMORY);
    return EXIT_USAGE;
  }
}

}  // namespace quorlith
