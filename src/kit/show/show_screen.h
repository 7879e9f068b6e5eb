// A display file as a caller's terminal shows it, written for the sysop's own terminal: a
// caller's board sends the file's CP437 bytes to an ANSI terminal, turning its pipe codes into
// colours and its display codes into a clear or a pause; a sysop's terminal speaks UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quorlith {

// The prompt a board shows where a file holds its pause code.
inline constexpr std::string_view PAUSE_PROMPT = "Press any key to continue";

struct ShowOptions {
  bool clear = true;      // false: a rule line, which leaves the earlier screen, for each clear
  std::size_t width = 0;  // mark each line of this many columns or more; 0 marks none
};

// The text that makes a UTF-8 ANSI terminal show `bytes`, the whole of a display file, as a
// caller's CP437 ANSI terminal shows it:
// - each byte as its CP437 character, but for the bytes a caller's terminal obeys: CR LF, the
//   file's line end, becomes "\n"; a lone CR returns to the first column and a lone LF goes
//   down a row in the same column; tab, backspace and bell pass, and 0x1A ends the file;
// - ANSI sequences (ESC "[" ... a final byte) pass unchanged, but a clear (ESC "[2J") also
//   homes the cursor, as a caller's terminal does; an ESC before anything but "[" shows;
// - a pipe code "|00" to "|15" sets the foreground and "|16" to "|23" the background to that
//   colour of the 16-colour PC palette, keeping the other and giving the bright colours as
//   bold, as the ANSI file does; other "|" codes show as they are;
// - "%CL" clears the screen and "%PA" shows PAUSE_PROMPT;
// and the colours reset at the end. Never fails.
std::string show_screen(std::string_view bytes, const ShowOptions& options);

}  // namespace quorlith
