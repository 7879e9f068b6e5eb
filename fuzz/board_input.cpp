/*
 * Turns a run of bytes into a board and places that board in a memory file system. board_from
 * takes eleven control bytes and treats what follows as the contents of the input files; it
 * reduces each choice by a modulo or a bit test, so no value has to be rejected. lay_out then adds
 * the files that the decoded states call for.
 */
#include "board_input.h"

#include <algorithm>

#include "platform/platform.h"

namespace quorlith::fuzzing {
namespace {

constexpr std::size_t CONTROL_BYTES = 11;
constexpr int KINDS_OF_CALL = 8;
constexpr int DOS_CODES = 41;

// The names byte 8 picks from: the input files, then the display files.
std::string board_file_name(std::size_t index) {
  return std::string(index < INPUTS ? INPUT_NAMES[index] : DISPLAY_FILES[index - INPUTS].name);
}

}  // namespace

BoardInput board_from(const std::uint8_t* data, std::size_t size) {
  // Control bytes past the end of a short input stay zero: tick 0, no failing call, no display
  // file left over and all input files present.
  std::array<std::uint8_t, CONTROL_BYTES> control{};
  std::copy_n(data, std::min(size, CONTROL_BYTES), control.begin());
  BoardInput board;
  board.tick = (control[0] | std::uint32_t{control[1]} << 8 | std::uint32_t{control[2]} << 16 |
                std::uint32_t{control[3]} << 24) %
               TICKS_PER_DAY;
  const int kind = control[4] % (KINDS_OF_CALL + 1);
  board.faulty = kind != 0;
  if (board.faulty) {
    const auto call = static_cast<testing::Call>(kind - 1);
    int code = control[6] % DOS_CODES;
    if (code == 0 && call != testing::Call::write) {
      code = FAILED_WITHOUT_CODE;
    }
    // With four display files the modulus is 8: a value of 12 gives 4, and board_file_name(3) is
    // the first display file.
    const std::size_t file = control[8] % (INPUTS + DISPLAYS + 1);
    board.fault = testing::Fault(call, std::max(1, int{control[5]}), code, (control[7] & 0x80) != 0,
                                 control[7] & 0x7F, file == 0 ? "" : board_file_name(file - 1));
  }
  for (std::size_t i = 0; i < DISPLAYS; ++i) {
    board.read_only[i] = (control[9] >> (i + 4) & 1) != 0;
    // A read-only file has to exist, so its bit alone is enough: 0x20 makes display file 1 both
    // left over and read-only.
    board.left_over[i] = board.read_only[i] || (control[9] >> i & 1) != 0;
  }
  std::string_view rest;
  if (size > CONTROL_BYTES) {
    rest =
        std::string_view(reinterpret_cast<const char*>(data) + CONTROL_BYTES, size - CONTROL_BYTES);
  }
  // Sections are cut off the front in order. Once no mark is left, the remaining files are empty;
  // a third mark drops whatever follows it.
  for (std::size_t i = 0; i < INPUTS; ++i) {
    const std::size_t mark = rest.find(SECTION_MARK);
    board.inputs[i].bytes = std::string(rest.substr(0, mark));
    rest = mark == std::string_view::npos ? std::string_view()
                                          : rest.substr(mark + SECTION_MARK.size());
    // The directory bit wins over the missing bit: 0x09 makes "vpq.txt" a directory.
    if ((control[10] >> (i + 3) & 1) != 0) {
      board.inputs[i].state = InputFile::directory;
    } else if ((control[10] >> i & 1) != 0) {
      board.inputs[i].state = InputFile::missing;
    }
  }
  return board;
}

void lay_out(const BoardInput& board, testing::MemoryFileSystem& fs) {
  for (std::size_t i = 0; i < INPUTS; ++i) {
    const InputFile& input = board.inputs[i];
    if (input.state == InputFile::file) {
      fs.add_file(std::string(INPUT_NAMES[i]), input.bytes);
    } else if (input.state == InputFile::directory) {
      fs.add_directory(std::string(INPUT_NAMES[i]));
    }
  }
  for (std::size_t i = 0; i < DISPLAYS; ++i) {
    if (board.left_over[i]) {
      fs.add_file(std::string(DISPLAY_FILES[i].name), OLD_DISPLAY, board.read_only[i]);
    }
  }
}

}  // namespace quorlith::fuzzing
