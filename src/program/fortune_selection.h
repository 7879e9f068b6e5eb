// The selection of one entry of the fortune file "fortunes.dat", shared by every generator:
// draw_fortune reads the count line and draws an entry number; copy_fortune finds that
// entry and hands its text lines to the generator one at a time.
#pragma once

#include <functional>
#include <string_view>

#include "runtime/runtime.h"
#include "runtime/text_files.h"

namespace quorlith {

inline constexpr std::string_view FORTUNE_FILE = "fortunes.dat";
inline constexpr std::string_view SEPARATOR_LINE = "*";

// Writes one line of the chosen fortune; it is called for each line before the next is read.
using FortuneSink = std::function<void(std::string_view line)>;

// Reads the count line of `fortunes`, which must stand at the start of the file, and draws
// an entry number from a generator freshly seeded from the clock. Raises 62 for an empty
// file and 6 for a count beyond the single range.
float draw_fortune(Runtime& runtime, TextReader& fortunes);

// Reads on to the `entry`-th separator line, skips the line after it, and hands each
// following line to `sink` until the next separator line, which is consumed. Raises 62 when
// the file ends first; the lines handed over stay written.
void copy_fortune(TextReader& fortunes, float entry, const FortuneSink& sink);

}  // namespace quorlith
