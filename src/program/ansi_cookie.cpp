#include "program/ansi_cookie.h"

#include <string>

#include "program/fortune_selection.h"

namespace quorlith {
namespace {

constexpr Stage STAGE = stage_of(ANSI_COOKIE);

}  // namespace

void write_ansi_cookie(Runtime& runtime) {
  const GeneratorFiles files = open_generator_files(runtime, ANSI_COOKIE);
  TextWriter& output = files.output;
  // The screen is cleared before the header is read, so a one-line configuration still
  // leaves the clear line in the file.
  output.write_line("&", ANSI_CLEAR_LINE, at(STAGE, Step::write_opening_line));
  const std::string& header = files.configuration.read_line(at(STAGE, Step::read_header));
  output.write_line("&&", ANSI_HEADER_COLOUR, header, at(STAGE, Step::write_header));
  // Copied: the frame is written again after the entry, and the reader's line holds only
  // until its next read.
  const std::string frame = copy_line(files.configuration.read_line(at(STAGE, Step::read_frame)),
                                      at(STAGE, Step::read_frame));
  output.write_line("&&", ANSI_FRAME_COLOUR, frame, at(STAGE, Step::write_frame));
  copy_fortune(files.fortunes, files.entry, STAGE, [&output](std::string_view line) {
    output.write_line("&&", ANSI_TEXT_COLOUR, line, at(STAGE, Step::write_entry_line));
  });
  output.write_line("&&", ANSI_FRAME_COLOUR, frame, at(STAGE, Step::write_closing_frame));
  close_generator_files(runtime, ANSI_COOKIE);
}

}  // namespace quorlith
