// The manual pages as the Windows package renders them to plain text, as a sysop reads them
// in an editor or at an 80-column terminal.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "support/run_binary.h"
#include "support/temporary_directory.h"

namespace quorlith::testing {
namespace {

const char* const PAGES[] = {"quorlith", "quorlith-check", "quorlith-import", "quorlith-show"};

// The word of `line` that ends at its end, and the first word of `next`.
std::string last_word(const std::string& line) {
  return line.substr(line.find_last_of(' ') + 1);
}
std::string first_word(const std::string& line) {
  const std::size_t start = line.find_first_not_of(' ');
  return start == std::string::npos ? "" : line.substr(start, line.find(' ', start) - start);
}

TEST(RenderedManual, LinesAreWholeWordsWithinEightyColumnsEndingInCrLf) {
#ifdef _WIN32
  GTEST_SKIP() << "the pages are rendered by the build host's cmake and groff";
#endif
  const std::string groff = find_program("groff");
  if (groff.empty()) {
    GTEST_SKIP() << "groff is not installed";
  }
  const TemporaryDirectory scratch("rendered");
  for (const char* name : PAGES) {
    SCOPED_TRACE(name);
    const std::string source = std::string(QUORLITH_SOURCE_DIR) + "/docs/man/" + name + ".1";
    const ProcessRun render =
        run_host_program(scratch.path().string(),
                         {QUORLITH_CMAKE_COMMAND, "-DGROFF=" + groff, "-DPAGE=" + source,
                          "-DOUTPUT=" + scratch.path("page.txt"), "-P",
                          std::string(QUORLITH_SOURCE_DIR) + "/cmake/render_manual.cmake"},
                         scratch.path("render"));
    ASSERT_EQ(render.status, 0) << render.err;
    const std::string text = scratch.read("page.txt");
    ASSERT_GT(text.size(), 1000U);
    ASSERT_EQ(text.substr(text.size() - 2), "\r\n");
    // A hyphen at a line's end is one the page itself has (as in "zero-width"), never one
    // put into a word or a path by the renderer.
    std::string page = read_file(source);
    for (std::size_t at = page.find("\\-"); at != std::string::npos; at = page.find("\\-", at)) {
      page.erase(at, 1);
    }
    const std::vector<std::string> lines = output_lines(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::string& line = lines[i];
      ASSERT_FALSE(line.empty() || line.back() != '\r') << "line " << i + 1 << " ends in LF only";
      const std::string shown = line.substr(0, line.size() - 1);
      EXPECT_LE(shown.size(), 80U) << "line " << i + 1 << ": " << shown;
      EXPECT_EQ(shown.find('\r'), std::string::npos) << "line " << i + 1;
      if (shown.size() >= 2 && shown.back() == '-' &&
          std::isalpha(static_cast<unsigned char>(shown[shown.size() - 2])) != 0 &&
          i + 1 < lines.size()) {
        const std::string word =
            last_word(shown) + first_word(lines[i + 1].substr(0, lines[i + 1].size() - 1));
        EXPECT_NE(page.find(word.substr(0, word.find_last_not_of(".,;:)") + 1)), std::string::npos)
            << "line " << i + 1 << " breaks a word: " << word;
      }
    }
  }
}

}  // namespace
}  // namespace quorlith::testing
