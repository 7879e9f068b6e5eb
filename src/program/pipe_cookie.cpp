#include "program/pipe_cookie.h"

#include <string>

#include "program/fortune_selection.h"

namespace quorlith {
namespace {

constexpr std::string_view PIPE_COOKIE_FILE = "ren.asc";
constexpr std::string_view CONFIGURATION_FILE = "vpq.txt";
// The file numbers of this generator's files.
constexpr int FORTUNES = 1;
constexpr int OUTPUT = 2;
constexpr int CONFIGURATION = 3;

}  // namespace

void write_pipe_cookie(Runtime& runtime) {
  FileTable& files = runtime.files;
  TextReader& fortunes = files.open_input(FORTUNES, FORTUNE_FILE);
  TextWriter& output = files.open_output(OUTPUT, PIPE_COOKIE_FILE);
  TextReader& configuration = files.open_input(CONFIGURATION, CONFIGURATION_FILE);
  configuration.read_line();  // the run mode, already read and checked
  const float entry = draw_fortune(runtime, fortunes);

  // The header is read before the opening code is written, so a one-line configuration
  // leaves the file empty.
  const std::string header = configuration.read_line();
  output.write_line("&", PIPE_OPENING_CODE);
  output.write_line("&&", PIPE_HEADER_COLOUR, header);
  const std::string frame = configuration.read_line();
  output.write_line("&&", PIPE_FRAME_COLOUR, frame);
  copy_fortune(fortunes, entry, [&output](std::string_view line) {
    output.write_line("&&", PIPE_TEXT_COLOUR, line);
  });
  output.write_line("&&", PIPE_FRAME_COLOUR, frame);
  output.write_line("&", PIPE_CLOSING_CODE);

  files.close_file(FORTUNES);
  files.close_file(OUTPUT);
  files.close_file(CONFIGURATION);
}

}  // namespace quorlith
