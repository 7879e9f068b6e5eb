// The selection of one entry of the fortune file, shared by every generator: draw_fortune
// reads the count line and draws an entry number; copy_fortune finds that entry and hands its
// text lines to the generator one at a time. Each generator opens and closes its files the
// same way, which open_generator_files and close_generator_files do for all four.
#pragma once

#include <functional>
#include <string_view>

#include "board/board.h"
#include "program/locations.h"
#include "runtime/runtime.h"
#include "runtime/text_files.h"

namespace quorlith {

// Writes one line of the chosen fortune; it is called for each line before the next is read.
using FortuneSink = std::function<void(LineText line)>;

// Reads the count line of `fortunes`, which must stand at the start of the file, and draws
// an entry number from a generator freshly seeded from the clock. Raises 62 for an empty
// file and 6 for a count beyond the single range, located in `stage`.
Single draw_fortune(Runtime& runtime, TextReader& fortunes, Stage stage);

// Reads on to the `entry`-th separator line, skips the line after it, and hands each
// following line to `sink` until the next separator line, which is consumed. Raises 62 when
// the file ends first, located in `stage`; the lines handed over stay written.
void copy_fortune(TextReader& fortunes, Single entry, Stage stage, const FortuneSink& sink);

// The files of one generator's call, open under their file numbers, and the entry drawn.
struct GeneratorFiles {
  TextReader& fortunes;
  TextWriter& output;
  TextReader& configuration;
  TextReader* banner_template;  // only for a display file that reads the template
  Single entry;
};

// The opening sequence of every generator: opens the fortune file, the display file (emptied
// from here on), the configuration file and, for the banner, the template, in this order;
// discards configuration line 1 and draws the entry number. Nothing is written yet.
GeneratorFiles open_generator_files(Runtime& runtime, const DisplayFile& display);

// Closes the generator's files in ascending order of their numbers.
void close_generator_files(Runtime& runtime, const DisplayFile& display);

}  // namespace quorlith
