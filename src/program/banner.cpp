#include "program/banner.h"

#include <string>

#include "program/fortune_selection.h"

namespace quorlith {
namespace {

constexpr std::string_view BANNER_FILE = "banner.txt";
constexpr std::string_view BANNER_TEMPLATE_FILE = "info.bbs";
constexpr std::string_view CONFIGURATION_FILE = "vpq.txt";
// The file numbers of this generator's files.
constexpr int FORTUNES = 1;
constexpr int OUTPUT = 2;
constexpr int CONFIGURATION = 3;
constexpr int TEMPLATE = 4;

}  // namespace

void write_banner(Runtime& runtime) {
  FileTable& files = runtime.files;
  TextReader& fortunes = files.open_input(FORTUNES, FORTUNE_FILE);
  TextWriter& output = files.open_output(OUTPUT, BANNER_FILE);
  TextReader& configuration = files.open_input(CONFIGURATION, CONFIGURATION_FILE);
  TextReader& banner_template = files.open_input(TEMPLATE, BANNER_TEMPLATE_FILE);
  configuration.read_line();  // the run mode, already read and checked
  const float entry = draw_fortune(runtime, fortunes);

  // The template part ends at its first separator line; nothing after it is read.
  for (;;) {
    const std::string line = banner_template.read_line();
    if (lines_equal(line, SEPARATOR_LINE)) {
      break;
    }
    output.write_line("&", line);
  }
  const std::string header = configuration.read_line();
  output.write_line("&", header);
  const std::string frame = configuration.read_line();
  output.write_line("&", frame);
  copy_fortune(fortunes, entry, [&output](std::string_view line) { output.write_line("&", line); });
  output.write_line("&", frame);

  files.close_file(FORTUNES);
  files.close_file(OUTPUT);
  files.close_file(CONFIGURATION);
  files.close_file(TEMPLATE);
}

}  // namespace quorlith
