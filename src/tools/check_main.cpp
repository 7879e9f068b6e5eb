// quorlith-check [DIR]: reads a bulletin board directory (the current one by default) as the
// program would and prints one finding a line. Exit status 0 when every draw of the selected
// run mode works, 1 when something will fail, 2 for a usage error.
#include <string>
#include <string_view>

#include "services/kit_platform.h"
#include "services/posix_platform.h"
#include "services/text_files.h"
#include "tools/directory_check.h"
#include "tools/report_text.h"

namespace {

constexpr int EXIT_USAGE = 2;
constexpr std::string_view USAGE = "usage: quorlith-check [DIR]";

int usage_error(quorlith::Console& console, std::string_view why) {
  console.write_line("quorlith-check: " + std::string(why));
  console.write_line(USAGE);
  return EXIT_USAGE;
}

}  // namespace

int main(int argc, char** argv) {
  quorlith::StderrConsole console;
  std::string directory = ".";
  if (argc > 2) {
    return usage_error(console, "too many arguments");
  }
  if (argc == 2) {
    directory = argv[1];
    if (directory == "-h" || directory == "--help") {
      quorlith::write_standard_output(std::string(USAGE) + "\n");
      return 0;
    }
    if (directory.empty() || directory[0] == '-') {
      return usage_error(console, "unknown option " + directory);
    }
  }
  if (const int code = quorlith::change_directory(directory); code != 0) {
    return usage_error(console, "cannot enter " + directory + ": " +
                                    quorlith::error_phrase(quorlith::error_number_for_code(code)));
  }
  quorlith::PosixFileSystem file_system;
  const std::vector<quorlith::Finding> findings = quorlith::check_directory(file_system);
  std::string report;
  for (const quorlith::Finding& finding : findings) {
    report += quorlith::finding_text(finding) + "\n";
  }
  quorlith::write_standard_output(report);
  return quorlith::check_status(findings);
}
