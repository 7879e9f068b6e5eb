#include "program/plain_cookie.h"

#include <string>

#include "program/fortune_selection.h"

namespace quorlith {
namespace {

constexpr Stage STAGE = stage_of(PLAIN_COOKIE);

}  // namespace

void write_plain_cookie(Runtime& runtime) {
  const GeneratorFiles files = open_generator_files(runtime, PLAIN_COOKIE);
  TextWriter& output = files.output;
  const std::string& header = files.configuration.read_line(at(STAGE, Step::read_header));
  output.write_line("&", header, at(STAGE, Step::write_header));
  // Copied: the frame is written again after the entry, and the reader's line holds only
  // until its next read.
  const std::string frame = copy_line(files.configuration.read_line(at(STAGE, Step::read_frame)),
                                      at(STAGE, Step::read_frame));
  output.write_line("&", frame, at(STAGE, Step::write_frame));
  copy_fortune(files.fortunes, files.entry, STAGE, [&output](std::string_view line) {
    output.write_line("&", line, at(STAGE, Step::write_entry_line));
  });
  output.write_line("&", frame, at(STAGE, Step::write_closing_frame));
  close_generator_files(runtime, PLAIN_COOKIE);
}

}  // namespace quorlith
