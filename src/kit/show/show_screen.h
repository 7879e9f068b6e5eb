// A display file as a caller's terminal shows it, written for the sysop's own terminal: a
// caller's board sends the file's CP437 bytes to an ANSI terminal, turning its pipe codes into
// colours and its display codes into a clear or a pause; a sysop's terminal speaks UTF-8.
//
// A preview is input to the sysop's terminal, and the file may be anyone's: nothing of it
// reaches that terminal but characters and the few sequences a caller's screen is drawn with
// (colours and attributes, cursor moves, erases, save and restore of the cursor), each with
// bounded numbers. Every other sequence shows as its bytes: its ESC as the CP437 arrow "←",
// the rest as characters, which is what a PC screen shows when it prints them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "kit/common/screen_cells.h"

namespace quorlith {

struct ShowOptions {
  bool clear = true;      // false: a rule line, which leaves the earlier screen, for each clear
  std::size_t width = 0;  // mark each line of this many columns or more; 0 marks none
  // false: a terminal that obeys no escape sequence, such as a console without them: plain
  // text in the terminal's own colours, a rule line for each clear.
  bool escapes = true;
};

// Takes the text for the terminal, a piece at a time.
using ScreenSink = std::function<void(std::string_view)>;

// A screen being shown: what a caller's terminal keeps between bytes, and the few bytes of a
// code or sequence that a piece of the file cut short.
struct ScreenState {
  ShowOptions options;
  ScreenSink sink;
  std::string pending;          // bytes held until the code they start can be told
  std::string out;              // text not yet given to the sink
  std::uint8_t foreground = 7;  // ANSI colour numbers, 0 to 7
  std::uint8_t background = 0;
  std::uint8_t attributes = 0;  // bold, underline, blink, reverse, concealed: one bit each
  std::size_t column = 0;
  std::size_t widest = 0;  // the rightmost column the line has reached
  bool ended = false;      // the file's end byte, 0x1A, has come: the rest is never shown
};

// A screen at its start, with the sysop's terminal in its default colours.
ScreenState start_screen(const ShowOptions& options, ScreenSink sink);

// Shows the next bytes of the file: the text goes to the sink in pieces of some kilobytes,
// and at most a code's worth of bytes waits in `state` for the next piece. The pieces a file
// is cut into change nothing of what is shown. Once `state.ended` is set the bytes are
// ignored.
void show_bytes(ScreenState& state, std::string_view bytes);

// Shows what the last piece left waiting, leaves the cursor on a fresh row and resets the
// colours, and gives the sink the rest.
void finish_screen(ScreenState& state);

// The text that makes a UTF-8 ANSI terminal show `bytes`, the whole of a display file, as a
// caller's CP437 ANSI terminal shows it:
// - each byte as its CP437 character, but for the bytes a caller's terminal obeys: CR LF, the
//   file's line end, becomes "\n"; a lone CR returns to the first column and a lone LF goes
//   down a row in the same column; tab, backspace and bell pass, and 0x1A ends the file;
// - of the ANSI sequences (ESC "[" ... a final byte), colours and attributes ("m"), cursor
//   position ("H", "f"), cursor moves ("A" to "D"), erase in display and line ("J", "K", 0 to
//   2) and save and restore ("s", "u") pass when their parameters are digits and ";", at most
//   MOST_SEQUENCE_PARAMETERS of them of MOST_PARAMETER_DIGITS each; a clear (ESC "[2J") also
//   homes the cursor, as a caller's terminal does, and colour numbers a caller's terminal
//   does not know are left out, as it ignores them; every other ESC shows as "←";
// - a pipe code "|00" to "|15" sets the foreground and "|16" to "|23" the background to that
//   colour of the 16-colour PC palette, keeping the other and giving the bright colours as
//   bold, as the ANSI file does; other "|" codes show as they are;
// - "%CL" clears the screen and "%PA" shows PAUSE_PROMPT;
// and the colours reset at the end. Never fails but for memory.
std::string show_screen(std::string_view bytes, const ShowOptions& options);

}  // namespace quorlith
