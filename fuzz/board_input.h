// A board as the whole-program fuzz target builds it from its input bytes: the three input
// files, the display files an earlier run left, a clock tick and, if the input asks for
// one, a failing file-system call. The fuzz target and the check's differential test read
// the same inputs through this one decoder.
//
// Input layout:
//   0-3  the tick, little-endian, modulo the ticks of a day
//   4    the failing call: value % 9, 0 for none, else the kind of call (Call order) + 1
//   5    it fails on its nth occurrence (0 counts as 1)
//   6    with the DOS code value % 41; code 0 makes a write short (elsewhere it is a failure
//        without a code)
//   7    bits 0-6: how many bytes a short write takes; bit 7: every later such call fails too
//   8    the file the failure is limited to: value % 8, 0 for any, else file value - 1 of
//        the input files followed by the display files
//   9    display files: bit i, display file i is left from an earlier run; bit i + 4, it is
//        read-only as well
//   10   input files: bits 0-2, "vpq.txt", "fortunes.dat", "info.bbs" are missing; bits 3-5,
//        the name is a directory
//   then the bytes of "vpq.txt", "fortunes.dat" and "info.bbs", separated by SECTION_MARK
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "board/board.h"
#include "support/memory_file_system.h"

namespace quorlith::fuzzing {

// The input files, by index.
inline constexpr std::size_t CONFIGURATION_INPUT = 0;
inline constexpr std::size_t FORTUNE_INPUT = 1;
inline constexpr std::size_t TEMPLATE_INPUT = 2;
inline constexpr std::size_t INPUTS = 3;
inline constexpr std::array<std::string_view, INPUTS> INPUT_NAMES = {
    CONFIGURATION_FILE, FORTUNE_FILE, BANNER_TEMPLATE_FILE};
// The display files, by index, in the order of DISPLAY_FILES.
inline constexpr std::size_t DISPLAYS = DISPLAY_FILES.size();

inline constexpr std::string_view SECTION_MARK = "\n~#~\n";
// What a display file left from an earlier run holds.
inline constexpr std::string_view OLD_DISPLAY = "shown by an earlier run\r\n";

struct InputFile {
  enum State { file, missing, directory } state = file;
  std::string bytes;
};

struct BoardInput {
  std::uint32_t tick = 0;
  bool faulty = false;
  testing::Fault fault{testing::Call::read, 1, 0};
  std::array<InputFile, INPUTS> inputs;
  std::array<bool, DISPLAYS> left_over{};
  std::array<bool, DISPLAYS> read_only{};
};

// The board that `size` bytes at `data` describe; every input gives one.
BoardInput board_from(const std::uint8_t* data, std::size_t size);

// Puts the board's input files and left-over display files into `fs`; the fault is not armed.
void lay_out(const BoardInput& board, testing::MemoryFileSystem& fs);

}  // namespace quorlith::fuzzing
