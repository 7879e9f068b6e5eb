// A board as both the program and quorlith-check meet it, for the check's fuzz target and its
// differential test: the board of board_input.h, what its files are beyond their bytes (FIFOs,
// devices, links of the run's own account or of another, display files that are inputs under
// another name), the account the two run as, and a fault of the file system that both see.
// Each side gets a file system of its own, laid out the same way, with the same fault armed.
//
// Input layout of the check target: HOSTILITY_BYTES bytes, then board_input.h's layout.
//   0-2  little-endian, three bits per board file (the input files, then the display files in
//        the order of DISPLAY_FILES): its Nature
//   3    bit 0: the run and the check run as BOARD_ACCOUNT, which trusts its own links and
//        root's only; otherwise as on a file system without accounts, which trusts every link
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "board_input.h"
#include "kit/check/board_check.h"
#include "support/memory_file_system.h"

namespace quorlith::fuzzing {

inline constexpr std::size_t BOARD_FILES = INPUTS + DISPLAYS;
inline constexpr std::size_t HOSTILITY_BYTES = 4;
inline constexpr std::uint32_t BOARD_ACCOUNT = 1000;
inline constexpr std::uint32_t OTHER_ACCOUNT = 1001;

// What a board file's name is beyond the bytes it holds.
enum class Nature : std::uint8_t {
  plain,
  fifo,
  device,            // one that gives bytes without end, such as /dev/zero
  null_device,       // a link of the run's own account to the null device
  foreign_link,      // a link of OTHER_ACCOUNT to the file as it stands
  own_link,          // a link of BOARD_ACCOUNT to the file as it stands
  same_as_fortunes,  // the same file as "fortunes.dat" under this name
  same_as_template,  // the same file as "info.bbs" under this name
};

struct Hostility {
  std::array<Nature, BOARD_FILES> natures{};  // the input files, then the display files
  bool account = false;
};

struct HostileBoard {
  BoardInput board;
  Hostility hostility;
  // A fault both sides meet, or none.
  std::optional<testing::Fault> fault;
  // What else a test puts on both sides' file systems, after the rest.
  std::function<void(testing::MemoryFileSystem&)> more;
};

// The board that `size` bytes at `data` describe, in the layout above; every input gives one.
// The board's own fault is kept only as the_fault_both_see makes it.
HostileBoard hostile_board_from(const std::uint8_t* data, std::size_t size);

// `fault` as a state of `board` that the check can see, or none: a failure of every call of
// one kind on one board file from the first on, for the calls the check makes as a run makes
// them (opening for reading or writing, reading, setting the read position, telling what a
// name or a handle is). Writes, creates, locks and closes are the run's alone, and so is every
// call on a display file that the run creates, or that an open for writing sends it to create,
// so their faults are nothing a look at the board tells; a code that no host gives (DOS's reserved
// and invalid-drive codes, which read as a device refusal) and a shortage of memory, which the
// check takes for its own, are left out too.
std::optional<testing::Fault> the_fault_both_see(const testing::Fault& fault,
                                                 const BoardInput& board);

// Lays the board out in `fs`, makes its files what the hostility says and arms the fault.
void lay_out(const HostileBoard& board, testing::MemoryFileSystem& fs);

// The end of the program's run on the board at `tick`, read from its console.
ForeseenEnd program_end(const HostileBoard& board, std::uint32_t tick);

// The check's findings on the board.
std::vector<Finding> check_of(const HostileBoard& board);

}  // namespace quorlith::fuzzing
