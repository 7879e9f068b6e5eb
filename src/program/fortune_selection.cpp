#include "program/fortune_selection.h"

#include <string>

#include "runtime/number.h"
#include "runtime/random_draw.h"

namespace quorlith {

float draw_fortune(Runtime& runtime, TextReader& fortunes) {
  const std::string count_line = fortunes.read_line();
  const float count = store_single(parse_number(count_line));
  return draw_entry_number(runtime.clock, runtime.random_state, count);
}

void copy_fortune(TextReader& fortunes, float entry, const FortuneSink& sink) {
  // The separator count is a single like every number of the program: it stops growing at
  // 2^24, so an entry number beyond that is never reached and the scan reads to the end.
  float separators = 0.0F;
  do {
    if (lines_equal(fortunes.read_line(), SEPARATOR_LINE)) {
      separators = separators + 1.0F;
    }
  } while (separators != entry);
  fortunes.read_line();  // the skipped line, never shown, even when it is a separator
  for (;;) {
    const std::string line = fortunes.read_line();
    if (lines_equal(line, SEPARATOR_LINE)) {
      return;
    }
    sink(line);
  }
}

}  // namespace quorlith
