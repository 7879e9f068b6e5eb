#include "program/ansi_cookie.h"

#include <string>

#include "program/fortune_selection.h"

namespace quorlith {
namespace {

constexpr std::string_view ANSI_COOKIE_FILE = "cookie.ans";
constexpr std::string_view CONFIGURATION_FILE = "vpq.txt";
// The file numbers of this generator's files.
constexpr int FORTUNES = 1;
constexpr int OUTPUT = 2;
constexpr int CONFIGURATION = 3;

}  // namespace

void write_ansi_cookie(Runtime& runtime) {
  FileTable& files = runtime.files;
  TextReader& fortunes = files.open_input(FORTUNES, FORTUNE_FILE);
  TextWriter& output = files.open_output(OUTPUT, ANSI_COOKIE_FILE);
  TextReader& configuration = files.open_input(CONFIGURATION, CONFIGURATION_FILE);
  configuration.read_line();  // the run mode, already read and checked
  const float entry = draw_fortune(runtime, fortunes);

  // The screen is cleared before the header is read, so a one-line configuration still
  // leaves the clear line in the file.
  output.write_line("&", ANSI_CLEAR_LINE);
  const std::string header = configuration.read_line();
  output.write_line("&&", ANSI_HEADER_COLOUR, header);
  const std::string frame = configuration.read_line();
  output.write_line("&&", ANSI_FRAME_COLOUR, frame);
  copy_fortune(fortunes, entry, [&output](std::string_view line) {
    output.write_line("&&", ANSI_TEXT_COLOUR, line);
  });
  output.write_line("&&", ANSI_FRAME_COLOUR, frame);

  files.close_file(FORTUNES);
  files.close_file(OUTPUT);
  files.close_file(CONFIGURATION);
}

}  // namespace quorlith
