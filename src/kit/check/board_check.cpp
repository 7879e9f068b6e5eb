// The check reads each file with the program's own FileTable and TextReader, converts the
// run mode and the count with parse_number and store_single, and runs the count through the
// program's draw over every tick of a day; so what it says is what the program will do.
// Each failing finding knows the place of the program where the run it breaks ends, and a
// run meets the places in ascending order, stage by stage and within a stage step by step,
// but for the one refusal that a generator asks before its turn (meeting_order).
#include "kit/check/board_check.h"

#include <algorithm>
#include <optional>
#include <string>

#include "kit/check/check_draw.h"
#include "kit/check/check_fortune_rules.h"
#include "kit/check/check_rules.h"
#include "runtime/run_time_error.h"

namespace quorlith {
namespace {

// File by file in the order first reported, and by line within each file.
void sort_findings(std::vector<Finding>& findings) {
  std::vector<std::string> order;
  for (const Finding& finding : findings) {
    if (std::find(order.begin(), order.end(), finding.file) == order.end()) {
      order.push_back(finding.file);
    }
  }
  const auto rank = [&order](const Finding& finding) {
    return std::find(order.begin(), order.end(), finding.file) - order.begin();
  };
  std::stable_sort(findings.begin(), findings.end(), [&rank](const Finding& a, const Finding& b) {
    return rank(a) != rank(b) ? rank(a) < rank(b) : a.line < b.line;
  });
}

// Where a run meets `place` among the places it passes, ending with `error` there: by number,
// stage by stage and step by step, except that the banner generator refuses a template that
// is no file or lies behind another account's link (65, 68) before it opens its display file,
// so that the banner keeps the last run's screen.
constexpr std::uint64_t meeting_order(std::uint32_t place, std::uint32_t error) {
  const std::uint64_t order = std::uint64_t{place} * 2;
  const bool template_refused = place == at(Stage::banner, Step::open_template).number &&
                                (error == ERROR_LINK_REFUSED || error == ERROR_DEVICE_UNAVAILABLE);
  return template_refused ? std::uint64_t{at(Stage::banner, Step::open_display).number} * 2 - 1
                          : order;
}

// The configuration message comes after every place of the configuration stage and before
// the first generator's, whose lowest step opens the fortune file.
constexpr std::uint64_t CONFIGURATION_MESSAGE_ORDER =
    meeting_order(at(FIRST_GENERATOR_STAGE, Step::open_fortunes).number, 0) - 1;

// A directory open to other accounts fails the board without ending the run that meets it.
bool ends_a_run(const Finding& finding) {
  return finding.kind != Kind::directory_open_to_others;
}

}  // namespace

BoardCheck check_board(FileSystem& fs, const Account* user) {
  Check check{fs, GENERATOR_RUN_MODES, {}, running_account(fs)};
  if (user != nullptr) {
    check.user = *user;
    check.judged_by_bits = true;
  }
  check_configuration(check);
  check_fortunes(check);
  check_template(check);
  check_display_files(check);
  sort_findings(check.findings);
  return BoardCheck{std::move(check.findings), check.selected};
}

std::vector<Finding> check_directory(FileSystem& fs) {
  return check_board(fs).findings;
}

std::string no_findings_line(const std::string& directory, RunModes modes) {
  std::string listed;
  int first = 0;
  int last = 0;
  int count = 0;
  for (int mode = LOWEST_RUN_MODE; mode <= HIGHEST_RUN_MODE; ++mode) {
    if ((modes & run_mode_bit(mode)) != 0) {
      first = count == 0 ? mode : first;
      last = mode;
      ++count;
    }
  }
  if (count == 1) {
    listed = "run mode " + std::to_string(first);
  } else if (count == last - first + 1) {
    listed = "run modes " + std::to_string(first) + " to " + std::to_string(last);
  } else {
    listed = "the run modes that write a display file";
  }
  return "board " + directory + ": no findings for " + listed;
}

ForeseenEnd foreseen_end(const std::vector<Finding>& findings, std::uint32_t tick) {
  ForeseenEnd end;
  std::optional<std::uint64_t> first;  // the meeting order of `end`
  const auto meet = [&end, &first](std::uint64_t order, const ForeseenEnd& met) {
    if (!first || order < *first) {
      first = order;
      end = met;
    }
  };
  for (const Finding& finding : findings) {
    if (finding.severity != Severity::fails || !ends_a_run(finding)) {
      continue;
    }
    if (finding.kind == Kind::run_mode_out_of_range) {
      meet(CONFIGURATION_MESSAGE_ORDER, ForeseenEnd{0, 0, true});
      continue;
    }
    const auto* draw = std::get_if<found::Draw>(&finding.values);
    if (draw == nullptr) {
      const std::optional<RunEnd> run_end = run_end_of(finding);
      meet(meeting_order(run_end->place, run_end->error),
           ForeseenEnd{run_end->error, run_end->place, false});
      continue;
    }
    const auto entry = static_cast<double>(draw_at_tick(static_cast<float>(draw->number), tick));
    for (const FailingEntries& failing : draw->failing) {
      if (std::binary_search(failing.entries.begin(), failing.entries.end(), entry)) {
        const std::uint32_t place = at(draw->stage, failing.step).number;
        meet(meeting_order(place, failing.error), ForeseenEnd{failing.error, place, false});
      }
    }
  }
  return end;
}

std::uint64_t foreseen_failing_ticks(const std::vector<Finding>& findings) {
  std::uint64_t ticks = 0;
  for (const Finding& finding : findings) {
    if (finding.severity != Severity::fails || !ends_a_run(finding)) {
      continue;
    }
    const auto* draw = std::get_if<found::Draw>(&finding.values);
    if (draw == nullptr) {
      return TICKS_PER_DAY;
    }
    for (const FailingEntries& failing : draw->failing) {
      ticks += failing.ticks;
    }
  }
  return ticks;
}

}  // namespace quorlith
