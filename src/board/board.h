// The one description of a board as the program sees it: the files it reads and writes, the
// file numbers it opens them under, the run modes and the display files each one writes, the
// colour and display codes, the release and the run-time error numbers; with board/limits.h
// the longest line and a caller's screen, and with board/clock.h the ticks of a day. The program,
// the sysop's tools and the fuzz model all read these; none of them restates one.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "board/clock.h"
#include "board/limits.h"
#include "board/single.h"

namespace quorlith {

// ---- Files -------------------------------------------------------------------------------

inline constexpr std::string_view CONFIGURATION_FILE = "vpq.txt";
inline constexpr std::string_view FORTUNE_FILE = "fortunes.dat";
inline constexpr std::string_view BANNER_TEMPLATE_FILE = "info.bbs";
inline constexpr std::string_view ANSI_COOKIE_FILE = "cookie.ans";
inline constexpr std::string_view PLAIN_COOKIE_FILE = "cookie.asc";
inline constexpr std::string_view BANNER_FILE = "banner.txt";
inline constexpr std::string_view PIPE_COOKIE_FILE = "ren.asc";

// The files a run reads. A display file is never one of them under another name: emptying it
// would destroy an input for this run or the next.
inline constexpr std::array<std::string_view, 3> INPUT_FILES = {CONFIGURATION_FILE, FORTUNE_FILE,
                                                                BANNER_TEMPLATE_FILE};

// Lines of "vpq.txt" the program reads: the run mode, the header line, the frame line.
inline constexpr std::size_t CONFIGURATION_LINES = 3;

// The line that begins and closes the entries of "fortunes.dat" and ends the template part of
// "info.bbs": one asterisk alone.
inline constexpr std::string_view SEPARATOR_LINE = "*";

// File numbers. The driver reads the run mode under number 1; each generator opens its files
// under these numbers, in this order (the template only in the banner generator).
inline constexpr int RUN_MODE_FILE_NUMBER = 1;
inline constexpr int FORTUNE_FILE_NUMBER = 1;
inline constexpr int DISPLAY_FILE_NUMBER = 2;
inline constexpr int CONFIGURATION_FILE_NUMBER = 3;
inline constexpr int TEMPLATE_FILE_NUMBER = 4;

// ---- Colour and display codes ------------------------------------------------------------

// Black background, then erase the whole display: line 1 of "cookie.ans", alone.
inline constexpr std::string_view ANSI_CLEAR_LINE = "\x1b[40m\x1b[2J";
inline constexpr std::string_view ANSI_HEADER_COLOUR = "\x1b[1;33m";  // bold yellow
inline constexpr std::string_view ANSI_FRAME_COLOUR = "\x1b[0;34m";   // reset, blue
inline constexpr std::string_view ANSI_TEXT_COLOUR = "\x1b[0;1m";     // reset, bold

// Pipe codes, which the board turns into colours when it shows "ren.asc".
inline constexpr std::string_view PIPE_OPENING_CODE = "%CL";   // clears the screen
inline constexpr std::string_view PIPE_HEADER_COLOUR = "|14";  // yellow
inline constexpr std::string_view PIPE_FRAME_COLOUR = "|01";   // blue
inline constexpr std::string_view PIPE_TEXT_COLOUR = "|15";    // white
inline constexpr std::string_view PIPE_CLOSING_CODE = "%PA";   // the closing display code

// ---- Run modes and display files ---------------------------------------------------------

// Where a display file's opening line stands against the reading of the header line. A
// screen cleared first keeps its clear line when the header cannot be read; one whose
// opening follows the header stays empty.
enum class Opening {
  none,
  before_header_read,
  after_header_read,
};

// The lines of a display file, in the order its generator writes them: the template part
// of BANNER_TEMPLATE_FILE when the file reads the template; the opening line; the header
// line; the frame line; the entry's lines; the frame line again; the closing line. Each
// colour stands before the text of its lines; an empty one writes nothing.
struct DisplayLayout {
  Opening opening;
  std::string_view opening_line;  // empty when `opening` is none
  std::string_view header_colour;
  std::string_view frame_colour;  // of both frame lines
  std::string_view text_colour;   // of each of the entry's lines
  std::string_view closing_line;  // empty for none
};

inline constexpr DisplayLayout PLAIN_LAYOUT{Opening::none, "", "", "", "", ""};

// A display file and the generator that writes it.
struct DisplayFile {
  std::string_view name;
  int run_mode;         // the run mode that writes this file alone; RUN_MODE_ALL writes it too
  bool reads_template;  // the generator also reads BANNER_TEMPLATE_FILE, first
  DisplayLayout layout;
};

inline constexpr DisplayFile ANSI_COOKIE{
    ANSI_COOKIE_FILE,
    2,
    false,
    {Opening::before_header_read, ANSI_CLEAR_LINE, ANSI_HEADER_COLOUR, ANSI_FRAME_COLOUR,
     ANSI_TEXT_COLOUR, ""}};
inline constexpr DisplayFile PLAIN_COOKIE{PLAIN_COOKIE_FILE, 3, false, PLAIN_LAYOUT};
inline constexpr DisplayFile BANNER{BANNER_FILE, 4, true, PLAIN_LAYOUT};
inline constexpr DisplayFile PIPE_COOKIE{
    PIPE_COOKIE_FILE,
    5,
    false,
    {Opening::after_header_read, PIPE_OPENING_CODE, PIPE_HEADER_COLOUR, PIPE_FRAME_COLOUR,
     PIPE_TEXT_COLOUR, PIPE_CLOSING_CODE}};

// In the order run mode 1 writes them.
inline constexpr std::array<DisplayFile, 4> DISPLAY_FILES = {ANSI_COOKIE, PLAIN_COOKIE, BANNER,
                                                             PIPE_COOKIE};

// Run mode 1 writes every display file; each display file has the next run mode of its own,
// in the order of DISPLAY_FILES; the run mode after the last writes none and shows nothing;
// every other value is refused with the configuration message.
inline constexpr int RUN_MODE_ALL = 1;
inline constexpr int LOWEST_RUN_MODE = RUN_MODE_ALL;
inline constexpr int HIGHEST_WRITING_RUN_MODE =
    RUN_MODE_ALL + static_cast<int>(DISPLAY_FILES.size());
inline constexpr int RUN_MODE_NONE = HIGHEST_WRITING_RUN_MODE + 1;
inline constexpr int HIGHEST_RUN_MODE = RUN_MODE_NONE;

constexpr bool run_modes_follow_display_files() {
  for (std::size_t i = 0; i < DISPLAY_FILES.size(); ++i) {
    if (DISPLAY_FILES[i].run_mode != RUN_MODE_ALL + 1 + static_cast<int>(i)) {
      return false;
    }
  }
  return true;
}
static_assert(run_modes_follow_display_files(),
              "a display file's run mode is the next after the one before it");

constexpr bool openings_have_lines() {
  return std::all_of(DISPLAY_FILES.begin(), DISPLAY_FILES.end(), [](const DisplayFile& file) {
    return (file.layout.opening == Opening::none) == file.layout.opening_line.empty();
  });
}
static_assert(openings_have_lines(), "a display file has an opening line when it opens");

// True when a run in `run_mode` (a whole number) writes `file`.
constexpr bool writes(int run_mode, const DisplayFile& file) {
  return run_mode == RUN_MODE_ALL || run_mode == file.run_mode;
}

// True when a run in `run_mode` (a whole number) calls a generator, and with it reads the
// fortune file: LOWEST_RUN_MODE to HIGHEST_WRITING_RUN_MODE.
constexpr bool writes_display_files(int run_mode) {
  return run_mode >= LOWEST_RUN_MODE && run_mode <= HIGHEST_WRITING_RUN_MODE;
}

// True when the driver refuses the stored run mode `value` with the configuration message:
// below LOWEST_RUN_MODE or above HIGHEST_RUN_MODE. Two comparisons, as the driver makes them,
// so a value that is not a number, which neither holds for, is not refused.
constexpr bool run_mode_refused(Single value) {
  return single_less(value, single_of_whole(LOWEST_RUN_MODE)) ||
         single_less(single_of_whole(HIGHEST_RUN_MODE), value);
}

// ---- Console texts -----------------------------------------------------------------------

inline constexpr std::string_view CONFIGURATION_MESSAGE = "error in con.fig file";

// The release, as the build names it (the project's version), and the banner line naming it.
#ifndef QUORLITH_RELEASE
#error "QUORLITH_RELEASE is set by the build, from the project's version"
#endif
inline constexpr std::string_view RELEASE = QUORLITH_RELEASE;
inline constexpr std::string_view BANNER_VERSION_LINE = "Quorlith version " QUORLITH_RELEASE;

// ---- Run-time error numbers --------------------------------------------------------------

// Every number a run can end with. Several names are also macros of <windows.h>, so no file
// that includes it includes this header.
inline constexpr std::uint32_t ERROR_OVERFLOW = 6;
inline constexpr std::uint32_t ERROR_OUT_OF_MEMORY = 7;
inline constexpr std::uint32_t ERROR_LINE_TOO_LONG = 15;
inline constexpr std::uint32_t ERROR_OUT_OF_PAPER = 27;
inline constexpr std::uint32_t ERROR_INTERNAL = 51;
inline constexpr std::uint32_t ERROR_BAD_FILE_NUMBER = 52;
inline constexpr std::uint32_t ERROR_FILE_NOT_FOUND = 53;
inline constexpr std::uint32_t ERROR_BAD_FILE_MODE = 54;
inline constexpr std::uint32_t ERROR_FILE_ALREADY_OPEN = 55;
inline constexpr std::uint32_t ERROR_GENERAL_FAILURE = 57;
inline constexpr std::uint32_t ERROR_DISK_FULL = 61;
inline constexpr std::uint32_t ERROR_READ_PAST_END = 62;
inline constexpr std::uint32_t ERROR_BAD_FILE_NAME = 64;
// A board file's name passes through a symbolic link that another account owns.
inline constexpr std::uint32_t ERROR_LINK_REFUSED = 65;
inline constexpr std::uint32_t ERROR_TOO_MANY_FILES = 67;
inline constexpr std::uint32_t ERROR_DEVICE_UNAVAILABLE = 68;
inline constexpr std::uint32_t ERROR_PROTECTED_OR_IN_USE = 70;
inline constexpr std::uint32_t ERROR_DISK_NOT_READY = 71;
inline constexpr std::uint32_t ERROR_DEVICE_IO = 72;
inline constexpr std::uint32_t ERROR_NOT_SAME_DISK = 74;
inline constexpr std::uint32_t ERROR_ACCESS_DENIED = 75;
inline constexpr std::uint32_t ERROR_PATH_NOT_FOUND = 76;
inline constexpr std::uint32_t ERROR_MEMORY_DAMAGED = 242;

// The numbers above, lowest first.
inline constexpr std::array<std::uint32_t, 23> ERROR_NUMBERS = {
    ERROR_OVERFLOW,
    ERROR_OUT_OF_MEMORY,
    ERROR_LINE_TOO_LONG,
    ERROR_OUT_OF_PAPER,
    ERROR_INTERNAL,
    ERROR_BAD_FILE_NUMBER,
    ERROR_FILE_NOT_FOUND,
    ERROR_BAD_FILE_MODE,
    ERROR_FILE_ALREADY_OPEN,
    ERROR_GENERAL_FAILURE,
    ERROR_DISK_FULL,
    ERROR_READ_PAST_END,
    ERROR_BAD_FILE_NAME,
    ERROR_LINK_REFUSED,
    ERROR_TOO_MANY_FILES,
    ERROR_DEVICE_UNAVAILABLE,
    ERROR_PROTECTED_OR_IN_USE,
    ERROR_DISK_NOT_READY,
    ERROR_DEVICE_IO,
    ERROR_NOT_SAME_DISK,
    ERROR_ACCESS_DENIED,
    ERROR_PATH_NOT_FOUND,
    ERROR_MEMORY_DAMAGED,
};
static_assert(std::is_sorted(ERROR_NUMBERS.begin(), ERROR_NUMBERS.end()));

}  // namespace quorlith
