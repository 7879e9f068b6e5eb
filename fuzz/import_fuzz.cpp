// Fuzzes quorlith-import with the invariant a sysop counts on: whatever collection is
// downloaded, what the import writes is a fortune file in which the check finds nothing
// that fails a run, and when it writes nothing it says so and leaves the board as it was.
//
// Input: one byte of options, then the collection's bytes. The low two bits pick --width
// (none, 1, 40 or the longest line a fortune file takes), the next two --lines (none, 0
// for no limit, 1 or 30), and the next --rot13.
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "kit/check/board_check.h"
#include "kit/check/check_tool.h"
#include "kit/import/import_tool.h"
#include "support/memory_file_system.h"

namespace {

// The configuration every board of this target has: run mode 3, a header and a frame line.
constexpr const char* CONFIGURATION = "3\r\nHeader\r\n-=-\r\n";
constexpr const char* COLLECTION = "collection";

std::vector<std::string> options_of(std::uint8_t byte) {
  static const char* const widths[] = {nullptr, "1", "40", "79"};
  static const char* const lines[] = {nullptr, "0", "1", "30"};
  std::vector<std::string> options = {"--force"};
  if (const char* width = widths[byte & 3U]) {
    options.insert(options.end(), {"--width", width});
  }
  if (const char* most = lines[(byte >> 2U) & 3U]) {
    options.insert(options.end(), {"--lines", most});
  }
  if ((byte & 16U) != 0) {
    options.emplace_back("--rot13");
  }
  options.emplace_back(COLLECTION);
  return options;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  quorlith::testing::MemoryFileSystem fs;
  quorlith::testing::MemoryDirectoryCalls directory{fs};
  quorlith::testing::MemoryProcess process;
  quorlith::testing::StringConsole console;
  quorlith::KitPlatform platform{fs, directory, process, console};
  fs.add_file("vpq.txt", CONFIGURATION);
  fs.add_file(COLLECTION, std::string(reinterpret_cast<const char*>(data) + 1, size - 1));

  const int status = quorlith::import_tool(platform, options_of(data[0]));
  if (status != 0) {
    FUZZ_CHECK(!fs.exists("fortunes.dat"));
    return 0;
  }
  FUZZ_CHECK(fs.exists("fortunes.dat"));
  for (const quorlith::Finding& finding : quorlith::check_directory(fs)) {
    if (finding.severity == quorlith::Severity::fails) {
      process.output.clear();
      quorlith::check_tool(platform, {});
      std::fprintf(stderr, "%s", process.output.c_str());
      FUZZ_FAIL("the check finds nothing failing in what the import writes");
    }
  }
  return 0;
}
