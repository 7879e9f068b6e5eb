// What the rules for every file of a board share: the refusals a run meets, and the scans
// that see a file's lines one by one as it is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/check/board_file_reader.h"
#include "kit/check/check_findings.h"
#include "kit/check/check_record.h"
#include "platform/platform.h"

namespace quorlith {

// `code`, a seam call's result, unless it says memory ran out: nothing on a board makes a run
// short of memory, so that is the check's own shortage, and it leaves the check as one.
int unless_short_of_memory(int code);

// The account the check runs as, which is the one whose runs it judges.
// Its user id alone: the file system's own calls judge its permissions.
std::optional<Account> running_account(FileSystem& fs);

// The refusal that a run as `check.user` meets when it opens the board file `facts` tells of:
// the program's own rule (platform/board_file_rule.h), applied to what a look told.
int open_refusal(const Check& check, const NameFacts& facts);

// False, with a finding when a run of `modes` reads it, for an input that a run refuses to
// open: a FIFO or a device, which the check does not read either, since what it gives has no
// end or waits on another process, or a name through a link another account owns, which the
// check does not follow either, or one that the account judged by bits may not read, which
// the run cannot open. `place` is where the run opens it.
bool check_readable(Check& check, std::string_view name, RunModes modes, std::uint32_t place);

// True when the account the check judges by bits (Check.user with judged_by_bits) may not do
// `wanted` (MAY_READ, MAY_WRITE, MAY_SEARCH of check_account.h) with the file `file` tells of,
// or may not search the board's directory; false when no account is judged by bits or no
// owner is known.
bool refused_to_user(Check& check, const NameFacts& file, unsigned wanted);

// Findings of one kind in one file, gathered while the file is read: the first are listed
// one by one, the rest summed up in one record; only those listed are kept.
class Listed {
 public:
  void add(Finding finding);
  // `count` more of them, beyond those listed: counted only.
  void add_unlisted(std::uint64_t count) { total_ += count; }
  void report(Check& check);

 private:
  std::vector<Finding> kept_;
  std::uint64_t total_ = 0;
};

void add_listed(Check& check, std::vector<Finding> findings);

// Lines holding a line feed with no carriage return before it, gathered line by line.
struct LineFeedScan {
  std::size_t first = ALL_LINES;  // the index of the first such line
  std::uint64_t line_feeds = 0;   // line feeds in it
  std::uint64_t others = 0;       // later such lines
  void see(std::size_t index, const std::string& line);
  void report(Check& check, std::string_view name) const;
};

// Lines of UTF-8 text, and a byte order mark before line 1.
struct Utf8Scan {
  bool byte_order_mark = false;
  std::size_t first = ALL_LINES;
  std::string first_text;  // the first such line, which the finding quotes
  std::uint64_t others = 0;
  void see(std::size_t index, const std::string& line);
  void report(Check& check, std::string_view name) const;
};

// A separator look-alike on line `index`, if the line is one.
void see_look_alike(Listed& listed, std::string_view name, std::size_t index,
                    const std::string& line);

void check_end_of_text(Check& check, std::string_view name, const BoardFile& file);
void check_line_feeds(Check& check, std::string_view name, const std::vector<std::string>& lines,
                      std::size_t count);
void check_utf8(Check& check, std::string_view name, const std::vector<std::string>& lines,
                std::size_t count);

}  // namespace quorlith
