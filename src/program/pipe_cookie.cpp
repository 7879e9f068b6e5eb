#include "program/pipe_cookie.h"

#include <string>

#include "program/fortune_selection.h"

namespace quorlith {
namespace {

constexpr Stage STAGE = stage_of(PIPE_COOKIE);

}  // namespace

void write_pipe_cookie(Runtime& runtime) {
  const GeneratorFiles files = open_generator_files(runtime, PIPE_COOKIE);
  TextWriter& output = files.output;
  // The header is read before the opening code is written, so a one-line configuration
  // leaves the file empty.
  const std::string& header = files.configuration.read_line(at(STAGE, Step::read_header));
  output.write_line("&", PIPE_OPENING_CODE, at(STAGE, Step::write_opening_line));
  output.write_line("&&", PIPE_HEADER_COLOUR, header, at(STAGE, Step::write_header));
  // Copied: the frame is written again after the entry, and the reader's line holds only
  // until its next read.
  const std::string frame = copy_line(files.configuration.read_line(at(STAGE, Step::read_frame)),
                                      at(STAGE, Step::read_frame));
  output.write_line("&&", PIPE_FRAME_COLOUR, frame, at(STAGE, Step::write_frame));
  copy_fortune(files.fortunes, files.entry, STAGE, [&output](std::string_view line) {
    output.write_line("&&", PIPE_TEXT_COLOUR, line, at(STAGE, Step::write_entry_line));
  });
  output.write_line("&&", PIPE_FRAME_COLOUR, frame, at(STAGE, Step::write_closing_frame));
  output.write_line("&", PIPE_CLOSING_CODE, at(STAGE, Step::write_closing_code));
  close_generator_files(runtime, PIPE_COOKIE);
}

}  // namespace quorlith
