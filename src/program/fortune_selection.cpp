#include "program/fortune_selection.h"

#include <cstdint>
#include <string>

#include "runtime/number.h"
#include "runtime/random_draw.h"

namespace quorlith {

Single draw_fortune(Runtime& runtime, TextReader& fortunes, Stage stage) {
  const LineText count_line = fortunes.read_line(at(stage, Step::read_count));
  const Single count = store_single(parse_number(count_line), at(stage, Step::store_count));
  return draw_entry_number(runtime.clock, runtime.random_state, count, at(stage, Step::draw_entry));
}

void copy_fortune(TextReader& fortunes, Single entry, Stage stage, const FortuneSink& sink) {
  // The separator count is a single like every number of the program: it stops growing at
  // 2^24, so an entry number beyond that is never reached and the scan reads to the end. The
  // count equals the entry number only when that is a whole number from 0 to 2^24, and then
  // exactly when the two are the same whole number, so the scan compares whole numbers.
  std::uint32_t wanted = 0;
  if (!whole_count_of(entry, wanted)) {
    wanted = LAST_EXACT_WHOLE_SINGLE + 1;
  }
  fortunes.skip_until_counted(SEPARATOR_LINE, wanted, LAST_EXACT_WHOLE_SINGLE,
                              at(stage, Step::scan_for_entry));
  // The skipped line is never shown, even when it is a separator.
  fortunes.skip_line(SEPARATOR_LINE, at(stage, Step::read_skipped_line));
  for (;;) {
    const LineText line = fortunes.read_line(at(stage, Step::read_entry_line));
    if (lines_equal(line, SEPARATOR_LINE)) {
      return;
    }
    sink(line);
  }
}

GeneratorFiles open_generator_files(Runtime& runtime, const DisplayFile& display) {
  const Stage stage = stage_of(display);
  FileTable& files = runtime.files;
  TextReader& fortunes =
      files.open_input(FORTUNE_FILE_NUMBER, FORTUNE_FILE, at(stage, Step::open_fortunes));
  // The template is opened after the display file; one that a run will refuse is refused
  // first, so the banner keeps the screen the last run wrote.
  if (display.reads_template) {
    files.refuse_untrusted_input(BANNER_TEMPLATE_FILE, at(Stage::banner, Step::open_template));
  }
  // A display file linked to one of the board's input files is never emptied: that would
  // destroy the input for this run or the next.
  TextWriter& output = files.open_output(DISPLAY_FILE_NUMBER, display.name,
                                         at(stage, Step::open_display), INPUT_FILES);
  TextReader& configuration = files.open_input(CONFIGURATION_FILE_NUMBER, CONFIGURATION_FILE,
                                               at(stage, Step::open_configuration));
  TextReader* banner_template = nullptr;
  if (display.reads_template) {
    banner_template = &files.open_input(TEMPLATE_FILE_NUMBER, BANNER_TEMPLATE_FILE,
                                        at(Stage::banner, Step::open_template));
  }
  configuration.skip_line({}, at(stage, Step::read_run_mode));  // already read and checked
  const Single entry = draw_fortune(runtime, fortunes, stage);
  return GeneratorFiles{fortunes, output, configuration, banner_template, entry};
}

void close_generator_files(Runtime& runtime, const DisplayFile& display) {
  const Stage stage = stage_of(display);
  FileTable& files = runtime.files;
  files.close_file(FORTUNE_FILE_NUMBER, at(stage, Step::close_fortunes));
  files.close_file(DISPLAY_FILE_NUMBER, at(stage, Step::close_display));
  files.close_file(CONFIGURATION_FILE_NUMBER, at(stage, Step::close_configuration));
  if (display.reads_template) {
    files.close_file(TEMPLATE_FILE_NUMBER, at(Stage::banner, Step::close_template));
  }
}

}  // namespace quorlith
