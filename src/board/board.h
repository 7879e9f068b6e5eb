// The one description of a board as the program sees it: the files it reads and writes, the
// file numbers it opens them under, the run modes and the display files each one writes, the
// colour and display codes, the run-time error numbers and the ticks of a day. The program,
// the sysop's tools and the fuzz model all read these; none of them restates one.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quorlith {

// ---- Files -------------------------------------------------------------------------------

inline constexpr std::string_view CONFIGURATION_FILE = "vpq.txt";
inline constexpr std::string_view FORTUNE_FILE = "fortunes.dat";
inline constexpr std::string_view BANNER_TEMPLATE_FILE = "info.bbs";
inline constexpr std::string_view ANSI_COOKIE_FILE = "cookie.ans";
inline constexpr std::string_view PLAIN_COOKIE_FILE = "cookie.asc";
inline constexpr std::string_view BANNER_FILE = "banner.txt";
inline constexpr std::string_view PIPE_COOKIE_FILE = "ren.asc";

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

// ---- Run modes and display files ---------------------------------------------------------

inline constexpr int LOWEST_RUN_MODE = 1;
inline constexpr int HIGHEST_RUN_MODE = 6;
inline constexpr int RUN_MODE_ALL = 1;   // every display file, in the order of DISPLAY_FILES
inline constexpr int RUN_MODE_NONE = 6;  // no display file, and no message

// A display file and the generator that writes it.
struct DisplayFile {
  std::string_view name;
  int run_mode;         // the run mode that writes this file alone; RUN_MODE_ALL writes it too
  bool reads_template;  // the generator also reads BANNER_TEMPLATE_FILE
};

inline constexpr DisplayFile ANSI_COOKIE{ANSI_COOKIE_FILE, 2, false};
inline constexpr DisplayFile PLAIN_COOKIE{PLAIN_COOKIE_FILE, 3, false};
inline constexpr DisplayFile BANNER{BANNER_FILE, 4, true};
inline constexpr DisplayFile PIPE_COOKIE{PIPE_COOKIE_FILE, 5, false};

// In the order run mode 1 writes them.
inline constexpr std::array<DisplayFile, 4> DISPLAY_FILES = {ANSI_COOKIE, PLAIN_COOKIE, BANNER,
                                                             PIPE_COOKIE};

// True when a run in `run_mode` (a whole number) writes `file`.
constexpr bool writes(int run_mode, const DisplayFile& file) {
  return run_mode == RUN_MODE_ALL || run_mode == file.run_mode;
}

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

// ---- Console texts -----------------------------------------------------------------------

inline constexpr std::string_view CONFIGURATION_MESSAGE = "error in con.fig file";

// ---- Run-time error numbers --------------------------------------------------------------

inline constexpr std::uint32_t ERROR_OVERFLOW = 6;
inline constexpr std::uint32_t ERROR_OUT_OF_MEMORY = 7;
inline constexpr std::uint32_t ERROR_LINE_TOO_LONG = 15;
inline constexpr std::uint32_t ERROR_INTERNAL = 51;
inline constexpr std::uint32_t ERROR_BAD_FILE_NUMBER = 52;
inline constexpr std::uint32_t ERROR_FILE_NOT_FOUND = 53;
inline constexpr std::uint32_t ERROR_BAD_FILE_MODE = 54;
inline constexpr std::uint32_t ERROR_FILE_ALREADY_OPEN = 55;
inline constexpr std::uint32_t ERROR_DISK_FULL = 61;
inline constexpr std::uint32_t ERROR_READ_PAST_END = 62;
inline constexpr std::uint32_t ERROR_BAD_FILE_NAME = 64;
inline constexpr std::uint32_t ERROR_ACCESS_DENIED = 75;
// A board file's name passes through a symbolic link that another account owns.
inline constexpr std::uint32_t ERROR_LINK_REFUSED = 65;

// ---- The clock ---------------------------------------------------------------------------

// Ticks of the PC timer: TIMER_HZ / TIMER_DIVISOR a second, counted from 0 at midnight.
inline constexpr std::uint64_t TIMER_HZ = 1193180;
inline constexpr std::uint64_t TIMER_DIVISOR = 65536;
inline constexpr std::uint32_t TICKS_PER_DAY = 1573040;

}  // namespace quorlith
