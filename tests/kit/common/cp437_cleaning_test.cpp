#include "kit/common/cp437_cleaning.h"

#include <gtest/gtest.h>

#include <string>

namespace quorlith::testing {
namespace {

TEST(CleanLine, LaysOutTheLineAsATerminalShowsItInCp437) {
  const struct {
    const char* what;
    std::string source_line;
    std::string line;
  } cases[] = {
      {"tabs to 8-column stops", "a\tb\t\tc", "a       b               c"},
      {"underline overstrike", "_\bw_\bo_\br_\bd", "word"},
      {"underlined blank", "_\bn_\bo_\b _\bw_\ba_\by", "no way"},
      {"overstrike after the character", "w\b_o\b_", "wo"},
      {"bold overstrike", "b\bbo\bol\bld\bd", "bold"},
      {"backspace at the start", "\bx", "x"},
      {"trailing blanks and tabs", "end  \t ", "end"},
      {"CP437 letters", "caf\xC3\xA9 \xC3\x85ngstr\xC3\xB6m", "caf\x82 \x8Fngstr\x94m"},
      {"CP437 box and Greek", "\xE2\x94\x80\xCE\xB1\xC2\xA0", "\xC4\xE0\xFF"},
      {"typographic quotes and dashes", "\xE2\x80\x9Cno\xE2\x80\x9D \xE2\x80\x94 it\xE2\x80\x99s",
       "\"no\" - it's"},
      {"ellipsis", "wait\xE2\x80\xA6", "wait..."},
      {"characters CP437 lacks", "snow \xE2\x98\x83 and \xF0\x9F\x98\x80", "snow ? and ?"},
      {"bytes that are not UTF-8", "bad \xFF \xC3 end \xE2\x82", "bad ? ? end ?"},
      {"overlong form", "\xC0\xAF", "??"},
      {"byte order mark", "\xEF\xBB\xBFStart", "Start"},
      {"other control bytes", "bell\x07 and\x1B[1m escape\x1A", "bell and[1m escape"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(clean_line(c.source_line).text, c.line) << c.what;
  }
}

// Printable ASCII is taken eight bytes at a time: any other byte, wherever it falls in or
// across those eight, is still the one the run stops at. The edges are the bytes either side
// of the printable range and a UTF-8 lead byte.
TEST(CleanLine, StopsAPrintableRunAtAnyOtherByteWhereverItFalls) {
  const std::string around = "The quick brown fox jumps";  // 25 bytes: three words and one
  const struct {
    char byte;
    std::string shown;  // what the line holds in its place
  } cases[] = {{'\x1F', ""}, {'\x7F', ""}, {'\x80', "?"}, {'\xC3', "?"}, {' ', " "}, {'~', "~"}};
  for (const auto& c : cases) {
    for (std::size_t at = 0; at < around.size(); ++at) {
      std::string line = around;
      line.insert(at, 1, c.byte);
      std::string expected = around;
      expected.insert(at, c.shown);
      EXPECT_EQ(clean_line(line).text, expected)
          << "byte " << static_cast<int>(static_cast<unsigned char>(c.byte)) << " at " << at;
    }
  }
}

// What the summary reports is counted per character: a cut-short sequence is one bad
// character, a stand-in still counts as lacking, and a CP437 letter does not.
TEST(CleanLine, CountsWhatItCouldNotShowAsItWas) {
  const CleanedLine cleaned =
      clean_line("\xE2\x98\x83\xE2\x98\x83 \xE2\x80\x99 \xC3\xA9 \xE2\x82 \xFF\x07\x1B\t");
  EXPECT_EQ(cleaned.text, "?? ' \x82 ? ?");
  EXPECT_EQ(cleaned.without_cp437,
            (std::map<std::uint32_t, std::size_t>{{0x2019, 1}, {0x2603, 2}}));
  EXPECT_EQ(cleaned.not_utf8, 2u);
  EXPECT_EQ(cleaned.control_bytes, 2u);
}

TEST(Cp437Form, GivesTheByteTheNearFormOrAQuestionMark) {
  EXPECT_EQ(cp437_form('A'), "A");
  EXPECT_EQ(cp437_form(0xE9), "\x82");
  EXPECT_EQ(cp437_form(0x2026), "...");
  EXPECT_EQ(cp437_form(0x1F600), "?");
}

// Unlike clean_line, nothing is laid out or left out: an ANSI colour code, a tab and a
// trailing blank stay, and so does a byte that is no UTF-8.
TEST(Cp437Text, ChangesTheCharactersAndKeepsEveryOtherByte) {
  EXPECT_EQ(cp437_text("\xEF\xBB\xBF\x1B[1;33mCaf\xC3\xA9\t\xE2\x80\x9Cok\xE2\x80\x9D "),
            "\x1B[1;33mCaf\x82\t\"ok\" ");
  EXPECT_EQ(cp437_text("\xE2\x94\x80\xE2\x98\x83 \xFF\xE2\x82"), "\xC4? \xFF\xE2\x82");
}

}  // namespace
}  // namespace quorlith::testing
