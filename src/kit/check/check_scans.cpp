/*
 * Turns what a look at a name, or a pass over a file's lines, shows into findings on a Check. The
 * refusal rules work from NameFacts alone: check_readable asks first for the program's own
 * refusal, then for the judged account's permission bits, and its answer tells the caller whether
 * to read on. The scans carry state from line to line, so lines go to see in ascending order and
 * report follows the last one. Listed holds back ready-made findings in the same way, and is
 * reported once, after its last add.
 */
#include "kit/check/check_scans.h"

#include <algorithm>
#include <new>
#include <utility>

#include "board/text_format.h"
#include "kit/check/check_account.h"
#include "kit/common/report_text.h"
#include "kit/common/separator_lines.h"
#include "platform/board_file_rule.h"
#include "runtime/text_files.h"

namespace quorlith {
namespace {

// Findings of one kind in one file that are listed one by one; the rest are summed up.
constexpr std::size_t MOST_LISTED = 5;

// Runs a fresh `Scan` over the first `count` lines and reports what it saw.
template <typename Scan>
void scan_lines(Check& check, std::string_view name, const std::vector<std::string>& lines,
                std::size_t count) {
  Scan scan;
  // A `count` beyond the end is cut to the lines there are.
  for (std::size_t i = 0; i < count && i < lines.size(); ++i) {
    scan.see(i, lines[i]);
  }
  scan.report(check, name);
}

}  // namespace

// Every other code, 0 included, comes back unchanged, so a look can be wrapped and compared in one
// expression.
int unless_short_of_memory(int code) {
  if (code == CODE_INSUFFICIENT_MEMORY) {
    throw std::bad_alloc();
  }
  return code;
}

std::optional<Account> running_account(FileSystem& fs) {
  Account account;
  if (fs.running_user(account.user) != 0) {
    return std::nullopt;
  }
  return account;
}

int open_refusal(const Check& check, const NameFacts& facts) {
  // With no account to compare owners with, only the kind of file decides.
  return check.user ? board_file_refusal(facts, check.user->user)
                    : refusal_of_kind(facts.leads_to, facts.null_device);
}

bool refused_to_user(Check& check, const NameFacts& file, unsigned wanted) {
  if (!check.user || !check.judged_by_bits) {
    return false;
  }
  NameFacts board;
  // Opening a file by name also needs search permission on its directory, so a readable file can
  // still be refused. If the look at "." fails, the file's own bits decide alone.
  const bool board_known = unless_short_of_memory(check.fs.look_up_name(".", board)) == 0;
  return !account_may(*check.user, file, wanted) ||
         (board_known && !account_may(*check.user, board, MAY_SEARCH));
}

bool check_readable(Check& check, std::string_view name, RunModes modes, std::uint32_t place) {
  NameFacts facts;
  // A failed look gives no finding here and lets the caller go on to its own open.
  if (unless_short_of_memory(check.fs.look_up_name(std::string(name), facts)) != 0) {
    return true;
  }
  const int refusal = open_refusal(check, facts);
  // A missing file has no bits to judge; with refusal 0 it falls through to the `return true`
  // below.
  if (refusal == 0 && facts.leads_to != NameKind::missing &&
      refused_to_user(check, facts, MAY_READ)) {
    // Only the finding depends on `modes`: the answer is false even when no run is affected.
    if (check.affects(modes)) {
      const RunEnd end{error_number_for_code(CODE_ACCESS_DENIED), modes, place};
      check.add(Finding::of(name, 0, Kind::cannot_open, found::RunEndQuoting{end, ""}));
    }
    return false;
  }
  if (refusal != CODE_LINK_REFUSED && refusal != CODE_NOT_A_FILE) {
    return true;  // a directory: the open itself is refused, and its finding tells so
  }
  if (check.affects(modes)) {
    const RunEnd end{error_number_for_code(refusal), modes, place};
    if (refusal == CODE_LINK_REFUSED) {
      check.add(Finding::of(name, 0, Kind::link_refused, found::RunEnds{end}));
    } else {
      check.add(
          Finding::of(name, 0, Kind::input_not_a_file, found::RunEndByName{end, facts.leads_to}));
    }
  }
  return false;
}

void Listed::add(Finding finding) {
  // Keeps one more than MOST_LISTED, since the sixth record carries the sum. Six findings are all
  // listed plainly; of nine, six are kept and the sixth gets later_lines = 9 - 6 = 3.
  if (kept_.size() <= MOST_LISTED) {
    kept_.push_back(std::move(finding));
  }
  ++total_;
}

void Listed::report(Check& check) {
  if (total_ > kept_.size()) {
    // back() needs a kept finding, so add_unlisted counts only on top of at least one add.
    kept_.back().later_lines = total_ - kept_.size();
  }
  for (Finding& finding : kept_) {
    check.add(std::move(finding));
  }
  kept_.clear();
}

void add_listed(Check& check, std::vector<Finding> findings) {
  Listed listed;
  for (Finding& finding : findings) {
    listed.add(std::move(finding));
  }
  listed.report(check);
}

void LineFeedScan::see(std::size_t index, const std::string& line) {
  if (line.find(LF) == std::string::npos) {
    return;
  }
  if (first != ALL_LINES) {
    ++others;
    return;
  }
  first = index;
  line_feeds = static_cast<std::uint64_t>(std::count(line.begin(), line.end(), LF));
}

void LineFeedScan::report(Check& check, std::string_view name) const {
  if (first == ALL_LINES) {
    return;
  }
  check.add(Finding::of(name, first + 1, Kind::line_feeds, found::LineFeeds{line_feeds, others}));
}

void Utf8Scan::see(std::size_t index, const std::string& line) {
  std::string_view text = line;
  if (index == 0 && text.substr(0, UTF8_BYTE_ORDER_MARK.size()) == UTF8_BYTE_ORDER_MARK) {
    byte_order_mark = true;
    // Without this the mark's own bytes would be judged as text and quoted in first_text.
    text.remove_prefix(UTF8_BYTE_ORDER_MARK.size());
  }
  if (!is_utf8_text(text)) {
    return;
  }
  if (first == ALL_LINES) {
    first = index;
    first_text = std::string(text);
  } else {
    ++others;
  }
}

void Utf8Scan::report(Check& check, std::string_view name) const {
  if (byte_order_mark) {
    check.add(Finding::of(name, 1, Kind::byte_order_mark, found::NoValues{}));
  }
  if (first != ALL_LINES) {
    check.add(Finding::of(name, first + 1, Kind::utf8_text, found::Utf8Lines{first_text, others}));
  }
}

void see_look_alike(Listed& listed, std::string_view name, std::size_t index,
                    const std::string& line) {
  if (looks_like_separator(line)) {
    listed.add(
        Finding::of(name, index + 1, Kind::separator_look_alike, found::LookAlikeLine{line}));
  }
}

void check_end_of_text(Check& check, std::string_view name, const BoardFile& file) {
  // A closing 0x1A, as DOS editors leave it, hides nothing.
  if (file.end_of_text_line == 0 || !file.text_after_end) {
    return;
  }
  // end_of_text_line already counts from 1, so it takes no + 1 as the scans' indexes do.
  check.add(Finding::of(name, file.end_of_text_line, Kind::hidden_by_end_of_text,
                        found::HiddenBytes{file.bytes_after_end, file.more_after_end}));
}

void check_line_feeds(Check& check, std::string_view name, const std::vector<std::string>& lines,
                      std::size_t count) {
  scan_lines<LineFeedScan>(check, name, lines, count);
}

void check_utf8(Check& check, std::string_view name, const std::vector<std::string>& lines,
                std::size_t count) {
  scan_lines<Utf8Scan>(check, name, lines, count);
}

}  // namespace quorlith
