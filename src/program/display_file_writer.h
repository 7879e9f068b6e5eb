// The one body of the four generators: a display file written by its layout, the row of
// DisplayFile in board/board.h. Each generator is this body for its display file, and every
// step it takes is located in that file's stage.
#pragma once

#include <string>

#include "board/board.h"
#include "program/fortune_selection.h"
#include "program/locations.h"
#include "runtime/runtime.h"
#include "runtime/text_files.h"

namespace quorlith {

// Writes DISPLAY from the configuration file, the fortune file and, when it reads the
// template, the template part. Raises the error of the first failing step; the file then
// holds the lines written before it. A template, so that each location is a constant of the
// display file's stage and a step the stage does not have does not compile.
template <const DisplayFile& DISPLAY>
void write_display_file(Runtime& runtime) {
  constexpr Stage STAGE = stage_of(DISPLAY);
  constexpr DisplayLayout LAYOUT = DISPLAY.layout;
  const GeneratorFiles files = open_generator_files(runtime, DISPLAY);
  TextWriter& output = files.output;
  if constexpr (LAYOUT.opening == Opening::before_header_read) {
    constexpr Location WRITE_OPENING = at(STAGE, Step::write_opening_line);
    output.write_line("&", LAYOUT.opening_line, WRITE_OPENING);
  }
  if constexpr (DISPLAY.reads_template) {
    constexpr Location READ_TEMPLATE = at(STAGE, Step::read_template_line);
    constexpr Location WRITE_TEMPLATE = at(STAGE, Step::write_template_line);
    // The template part ends at its first separator line; nothing after it is read.
    for (;;) {
      const LineText line = files.banner_template->read_line(READ_TEMPLATE);
      if (lines_equal(line, SEPARATOR_LINE)) {
        break;
      }
      output.write_line("&", line, WRITE_TEMPLATE);
    }
  }
  constexpr Location READ_HEADER = at(STAGE, Step::read_header);
  const LineText header = files.configuration.read_line(READ_HEADER);
  if constexpr (LAYOUT.opening == Opening::after_header_read) {
    constexpr Location WRITE_OPENING = at(STAGE, Step::write_opening_line);
    output.write_line("&", LAYOUT.opening_line, WRITE_OPENING);
  }
  constexpr Location WRITE_HEADER = at(STAGE, Step::write_header);
  output.write_line("&&", LAYOUT.header_colour, header, WRITE_HEADER);
  // Copied: the frame is written again after the entry, and the reader's line holds only
  // until its next read.
  constexpr Location READ_FRAME = at(STAGE, Step::read_frame);
  const HeldLine frame = copy_line(files.configuration.read_line(READ_FRAME), READ_FRAME);
  constexpr Location WRITE_FRAME = at(STAGE, Step::write_frame);
  output.write_line("&&", LAYOUT.frame_colour, frame, WRITE_FRAME);
  copy_fortune(files.fortunes, files.entry, STAGE, [&output](LineText line) {
    constexpr Location WRITE_ENTRY_LINE = at(STAGE, Step::write_entry_line);
    output.write_line("&&", DISPLAY.layout.text_colour, line, WRITE_ENTRY_LINE);
  });
  constexpr Location WRITE_CLOSING_FRAME = at(STAGE, Step::write_closing_frame);
  output.write_line("&&", LAYOUT.frame_colour, frame, WRITE_CLOSING_FRAME);
  if constexpr (!LAYOUT.closing_line.empty()) {
    constexpr Location WRITE_CLOSING = at(STAGE, Step::write_closing_code);
    output.write_line("&", LAYOUT.closing_line, WRITE_CLOSING);
  }
  close_generator_files(runtime, DISPLAY);
}

}  // namespace quorlith
