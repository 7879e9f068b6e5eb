/*
 * Lays one board out in two separate memory file systems and gets from one how the program's run
 * ends and from the other what the check finds, so that a caller can compare them.
 * hostile_board_from decodes the bytes, handing those after its own prefix to board_from and
 * passing a failing call through the_fault_both_see. program_end and check_of each call lay_out on
 * a new file system, so what the run does to its display files does not reach the check.
 */
#include "check_agreement.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "board/board.h"
#include "program/run_program.h"
#include "runtime/program_entry.h"
#include "runtime/run_time_error.h"
#include "runtime/runtime.h"
#include "runtime/text_files.h"

namespace quorlith::fuzzing {
namespace {

using testing::Call;
using testing::Fault;
using testing::MemoryFileSystem;

constexpr int NATURE_BITS = 3;
// Seven board files at three bits each take 21 of the 24 bits read. The mask's eight values match
// the eight of Nature, so the cast in hostile_board_from gives a named one.
constexpr std::uint32_t NATURE_MASK = (1U << NATURE_BITS) - 1;

std::string board_file_name(std::size_t index) {
  return std::string(index < INPUTS ? INPUT_NAMES[index] : DISPLAY_FILES[index - INPUTS].name);
}

// A link to the file as it stands: what a look at the plain name tells, reached elsewhere.
NameFacts link_of(std::uint32_t owner, MemoryFileSystem& fs, const std::string& name) {
  NameFacts facts;
  facts.kind = NameKind::symbolic_link;
  facts.link_owners = {owner};
  NameFacts plain;
  // The plain name is looked up before set_kind replaces its facts. If nothing is there, leads_to
  // and resolved keep their defaults.
  if (fs.look_up_name(name, plain) == 0 && plain.leads_to != NameKind::missing) {
    facts.leads_to = plain.leads_to;
    facts.resolved = "/elsewhere/" + name;
  }
  return facts;
}

// With null_device the name itself becomes a link owned by BOARD_ACCOUNT, while leads_to still
// tells the kind of what lies at its end.
NameFacts special(NameKind kind, std::string resolved, bool null_device = false) {
  NameFacts facts;
  facts.kind = null_device ? NameKind::symbolic_link : kind;
  facts.leads_to = kind;
  facts.resolved = std::move(resolved);
  facts.null_device = null_device;
  if (null_device) {
    facts.link_owners = {BOARD_ACCOUNT};
  }
  return facts;
}

void make_hostile(const Hostility& hostility, MemoryFileSystem& fs) {
  if (hostility.account) {
    fs.account = BOARD_ACCOUNT;
  }
  for (std::size_t i = 0; i < BOARD_FILES; ++i) {
    const std::string name = board_file_name(i);
    switch (hostility.natures[i]) {
      case Nature::plain:
        break;
      case Nature::fifo:
        fs.set_kind(name, special(NameKind::fifo, "/board/" + name));
        break;
      case Nature::device:
        fs.set_kind(name, special(NameKind::device, "/dev/zero"));
        break;
      case Nature::null_device:
        fs.set_kind(name, special(NameKind::device, "/dev/null", true));
        break;
      case Nature::foreign_link:
        fs.set_kind(name, link_of(OTHER_ACCOUNT, fs, name));
        break;
      case Nature::own_link:
        fs.set_kind(name, link_of(BOARD_ACCOUNT, fs, name));
        break;
      case Nature::same_as_fortunes:
      case Nature::same_as_template: {
        const std::string input(
            hostility.natures[i] == Nature::same_as_fortunes ? FORTUNE_FILE : BANNER_TEMPLATE_FILE);
        // A second name of a file, as a hard link gives it: only of a file that is there.
        if (name != input && fs.exists(input)) {
          // same_file is to join two names that exist, so a name with no file yet is first added
          // with the input's bytes.
          if (!fs.exists(name)) {
            fs.add_file(name, fs.contents(input));
          }
          fs.same_file(name, input);
        }
        break;
      }
    }
  }
}

}  // namespace

HostileBoard hostile_board_from(const std::uint8_t* data, std::size_t size) {
  std::array<std::uint8_t, HOSTILITY_BYTES> control{};
  std::copy_n(data, std::min(size, HOSTILITY_BYTES), control.begin());
  HostileBoard hostile;
  const std::uint32_t natures =
      control[0] | std::uint32_t{control[1]} << 8 | std::uint32_t{control[2]} << 16;
  for (std::size_t i = 0; i < BOARD_FILES; ++i) {
    hostile.hostility.natures[i] = static_cast<Nature>(natures >> (i * NATURE_BITS) & NATURE_MASK);
  }
  hostile.hostility.account = (control[3] & 1) != 0;
  // For an input shorter than the prefix this keeps the subtraction below from wrapping;
  // board_from then gets a size of 0.
  const std::size_t skipped = std::min(size, HOSTILITY_BYTES);
  hostile.board = board_from(data + skipped, size - skipped);
  if (hostile.board.faulty) {
    // The board has to be decoded first, because its left-over display files decide whether the
    // fault is kept.
    hostile.fault = the_fault_both_see(hostile.board.fault, hostile.board);
  }
  return hostile;
}

std::optional<Fault> the_fault_both_see(const Fault& fault, const BoardInput& board) {
  for (std::size_t i = 0; i < DISPLAYS; ++i) {
    if (!board.left_over[i] && fault.name == DISPLAY_FILES[i].name) {
      return std::nullopt;
    }
  }
  const bool seen = fault.call == Call::open_read || fault.call == Call::open_write ||
                    fault.call == Call::read || fault.call == Call::seek ||
                    fault.call == Call::identify;
  const std::uint32_t error = error_number_for_code(fault.code);
  // The test goes by the run-time error that the code maps to, so codes with the same error fall
  // together. CODE_NOT_A_FILE is the one kept among those that map to ERROR_DEVICE_UNAVAILABLE.
  const bool host_gives = error != ERROR_OUT_OF_MEMORY &&
                          (error != ERROR_DEVICE_UNAVAILABLE || fault.code == CODE_NOT_A_FILE);
  // An open for writing that finds no file sends the run on to create one, a call the check
  // does not make.
  const bool sends_to_create =
      fault.call == Call::open_write &&
      (fault.code == CODE_FILE_NOT_FOUND || fault.code == CODE_PATH_NOT_FOUND);
  if (!seen || !host_gives || sends_to_create || fault.name.empty() || fault.code == 0) {
    return std::nullopt;
  }
  // The occurrence count is given up: a fault set for the third read of "vpq.txt" becomes one from
  // the first read on, so it does not matter how many reads each side makes.
  return Fault(fault.call, 1, fault.code, true, 0, fault.name);
}

void lay_out(const HostileBoard& board, MemoryFileSystem& fs) {
  // The files come first because make_hostile looks at what is there for its links and shared
  // files. The fault is armed last, so that the calls made while laying out do not meet it.
  lay_out(board.board, fs);
  make_hostile(board.hostility, fs);
  if (board.more) {
    board.more(fs);
  }
  if (board.fault) {
    fs.fail(*board.fault);
  }
}

ForeseenEnd program_end(const HostileBoard& board, std::uint32_t tick) {
  MemoryFileSystem fs;
  lay_out(board, fs);
  testing::StringConsole console;
  // The clock takes the parameter, not board.board.tick, so one board can be run at several ticks.
  testing::FixedClock clock(tick);
  FileTable files(fs);
  Runtime runtime{files, console, clock};
  program_entry(runtime, run_program);
  ForeseenEnd end;
  const std::string& text = console.text;
  constexpr std::string_view REPORT = "\nError ";
  constexpr std::string_view PLACE = " at pgm-ctr: ";
  // The last report on the console counts. "\nError 53 at pgm-ctr: 120" gives error 53 and place
  // 120.
  if (const auto at = text.rfind(REPORT); at != std::string::npos) {
    const auto place = text.find(PLACE, at);
    end.error = static_cast<std::uint32_t>(
        std::stoul(text.substr(at + REPORT.size(), place - at - REPORT.size())));
    end.place = static_cast<std::uint32_t>(std::stoul(text.substr(place + PLACE.size())));
  } else if (text.size() > CONFIGURATION_MESSAGE.size() &&
             text.compare(text.size() - CONFIGURATION_MESSAGE.size() - 1,
                          CONFIGURATION_MESSAGE.size(), CONFIGURATION_MESSAGE) == 0) {
    // The message has to end the console text but for one character after it, and the size test
    // keeps that subtraction from wrapping. If neither ending is found, end keeps its defaults.
    end.configuration_message = true;
  }
  return end;
}

std::vector<Finding> check_of(const HostileBoard& board) {
  MemoryFileSystem fs;
  // This arms the fault anew, so calls made during program_end do not count towards it here.
  lay_out(board, fs);
  return check_directory(fs);
}

}  // namespace quorlith::fuzzing
