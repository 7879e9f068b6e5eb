// quorlith-check --explain: every place of the program with every error it can end with there
// is explained; anything else is refused.
#include "kit/check/check_explain.h"

#include <gtest/gtest.h>

#include <string>

#include "board/board.h"
#include "kit/check/directory_check.h"
#include "kit/check/step_prose.h"
#include "program/locations.h"
#include "support/board.h"
#include "support/memory_file_system.h"

namespace quorlith {
namespace {

TEST(ExplainReport, SaysWhereWhatAndTheUsualRemedy) {
  const Explanation explanation = explain_report("Error 62 at pgm-ctr: 316");
  EXPECT_TRUE(explanation.known);
  EXPECT_EQ(explanation.text,
            "Error 62 at pgm-ctr: 316\n"
            "Where: writing \"cookie.asc\" (run modes 1 and 3); the step: looking for the drawn "
            "entry; the file: \"fortunes.dat\".\n"
            "What: error 62 (read past the end): a read found no line left in the file.\n"
            "Usual remedy: the count on line 1 of \"fortunes.dat\" is larger than the number of "
            "entries, or negative: `quorlith-check --fix` makes it the number of entries.\n");
}

TEST(ExplainReport, GivesTheRemedyOfTheErrorAtThatKindOfStep) {
  const struct {
    const char* report;
    const char* remedy;
  } cases[] = {
      {"75 202", "the directory or \"cookie.ans\" is not writable by the user the board runs as"},
      {"75 301", "\"fortunes.dat\" cannot be read by the user the board runs as"},
      {"53 404", "\"info.bbs\" is missing in the board directory"},
      {"61 519", "free space on the disk, or raise the file-size limit of the process"},
      {"6 126", "the number on line 1 of \"vpq.txt\" is too large, such as 1e39"},
      {"15 206", "which `quorlith-check --fix` mends in fortunes.dat"},
      {"62 217", "\"fortunes.dat\" ends right after the separator line of the drawn entry"},
      {"62 518", "the drawn entry is not closed by a line \"*\""},
      {"62 409", "\"info.bbs\" has no line \"*\" that ends its template part"},
      {"62 414", "\"vpq.txt\" has fewer than three lines"},
      {"62 105", "\"vpq.txt\" is empty or begins with a 0x1A byte"},
      {"57 523", "check the disk and the file system"},
      {"7 218", "give the program more memory"},
      {"53 202",
       "\"cookie.ans\" is a symbolic link that leads to a name in a directory that "
       "does not exist (a dangling link)"},
      {"76 502",
       "\"ren.asc\" is a symbolic link that leads to a name in a directory that "
       "does not exist (a dangling link)"},
  };
  for (const auto& c : cases) {
    const Explanation explanation = explain_report(c.report);
    EXPECT_TRUE(explanation.known) << c.report;
    EXPECT_NE(explanation.text.find("Usual remedy: "), std::string::npos) << explanation.text;
    EXPECT_NE(explanation.text.find(c.remedy), std::string::npos) << explanation.text;
  }
}

// A display file that cannot be had for writing ends a run with 70 for three reasons, each
// with its own remedy, and the explanation leaves none of them out.
TEST(ExplainReport, NamesEveryCauseOfADisplayFileInUse) {
  for (const char* report : {"70 202", "Error 70 at pgm-ctr: 502"}) {
    const Explanation explanation = explain_report(report);
    ASSERT_TRUE(explanation.known) << report;
    for (const char* cause :
         {"held a lock on", "for more than 10 seconds", "input files under another name",
          "read-only", "let the other run finish first", "a file of its own",
          "mount the file system for writing"}) {
      EXPECT_NE(explanation.text.find(cause), std::string::npos) << cause << "\n"
                                                                 << explanation.text;
    }
  }
}

TEST(ExplainReport, DecodesTheConfigurationMessage) {
  const std::string expected =
      "error in con.fig file\n"
      "Where: reading the run mode at the start of every run; the file: \"vpq.txt\".\n"
      "What: the configuration message: line 1 of \"vpq.txt\" gives a run mode below 1 or "
      "above 6 (a line that holds no number reads as 0), so the run wrote no display file.\n"
      "Usual remedy: make line 1 of \"vpq.txt\" a run mode from 1 to 6 (1 writes every display "
      "file, 2 \"cookie.ans\", 3 \"cookie.asc\", 4 \"banner.txt\", 5 \"ren.asc\", 6 none); "
      "quorlith-check tells how it reads the line.\n";
  for (const char* report :
       {"error in con.fig file", "Nimbrel Support BBS\n\nerror in con.fig file\n"}) {
    const Explanation explanation = explain_report(report);
    EXPECT_TRUE(explanation.known) << report;
    EXPECT_EQ(explanation.text, expected) << report;
  }
  // Copied in another case it is the same message; cut short it is none.
  EXPECT_EQ(explain_report("Error in Con.Fig File").text, expected);
  EXPECT_FALSE(explain_report("error in con.fig").known);
}

// A report retyped in capitals reads as the program printed it.
TEST(ExplainReport, ReadsAReportInAnyCase) {
  const std::string expected = explain_report("Error 62 at pgm-ctr: 316").text;
  for (const char* report : {"ERROR 62 AT PGM-CTR: 316", "error 62 at pgm-ctr: 316"}) {
    EXPECT_EQ(explain_report(report).text, expected) << report;
  }
}

// The error number alone says what it means anywhere and that the place says more; a number
// the program never ends with is still refused.
TEST(ExplainReport, ExplainsAnErrorNumberWithoutItsPlace) {
  for (const char* report : {"62", "Error 62", " error 62 \n"}) {
    const Explanation explanation = explain_report(report);
    EXPECT_TRUE(explanation.known) << report;
    EXPECT_EQ(explanation.text.substr(0, explanation.text.find('\n', 9) + 1),
              "Error 62\nWhere: the report's place was not given; a run can end with error 62 "
              "at " +
                  std::to_string([] {
                    int places = 0;
                    for (const Place& place : all_places()) {
                      places += place.step->errors.has(62) ? 1 : 0;
                    }
                    return places;
                  }()) +
                  " places, and the number after \"at pgm-ctr:\" in the report names the file "
                  "and the step: give the whole line for those.\n")
        << explanation.text;
    EXPECT_NE(explanation.text.find("What: error 62 (read past the end)"), std::string::npos);
  }
  for (const char* report : {"64", "Error 64", "55", "hello Error 62", "Error 62 and more"}) {
    EXPECT_FALSE(explain_report(report).known) << report;
  }
}

// Explain accepts at each place exactly the errors the table gives it, the file-system
// errors of closing and the memory of reading included.
TEST(ExplainReport, AcceptsAtEveryPlaceExactlyTheErrorsOfItsStep) {
  for (const Place& place : all_places()) {
    for (const std::uint32_t error : ERROR_NUMBERS) {
      const std::string report = std::to_string(error) + " " + std::to_string(place.number);
      const Explanation explanation = explain_report(report);
      EXPECT_EQ(explanation.known, place.step->errors.has(error)) << report;
      if (explanation.known) {
        EXPECT_NE(explanation.text.find(std::string(prose_of(*place.step).what)),
                  std::string::npos);
        EXPECT_NE(explanation.text.find("\"" + std::string(place.file) + "\""), std::string::npos);
        // Every mark of a remedy's words is filled in.
        EXPECT_EQ(explanation.text.find("FILE"), std::string::npos) << explanation.text;
        EXPECT_EQ(explanation.text.find("SECONDS"), std::string::npos) << explanation.text;
      }
    }
  }
}

TEST(ExplainReport, RefusesWhatTheProgramCannotReport) {
  for (const char* report :
       {"62 999", "62 0", "62 127", "6 316", "62 202", "61 316", "52 201", "300 201", "hello",
        "Error 62 at pgm-ctr:", "62 316 7", "",
        // a close never writes, a store takes no memory, the draw cannot fail, and the
        // hosts' file systems never report DOS's printers, drives or memory blocks
        "61 223", "7 126", "7 207", "6 208", "27 202", "68 216", "74 223", "242 103",
        // the program's own file numbers and names pass the file table's checks
        "55 201", "64 302"}) {
    const Explanation explanation = explain_report(report);
    EXPECT_FALSE(explanation.known) << report;
    EXPECT_FALSE(explanation.text.empty()) << report;
  }
}

TEST(ExplainReport, ReadsTheReportAmongOtherText) {
  for (const char* report :
       {"\nError 62 at pgm-ctr: 316", "quorlith: Error 62 at pgm-ctr: 316 (cron)", " 62  316 "}) {
    const Explanation explanation = explain_report(report);
    EXPECT_TRUE(explanation.known) << report;
    EXPECT_EQ(explanation.text.rfind("Error 62 at pgm-ctr: 316\n", 0), 0u) << report;
  }
}

// What the check foresees for a failing run is a report that explain takes: the check's place
// and error come from the same table.
TEST(ExplainReport, TakesEveryEndTheCheckForesees) {
  using testing::dos_lines;
  const std::string config = dos_lines({"1", "Header", "-=-"});
  const std::string fortunes = testing::fortune_file("2", {{"One"}, {"Two"}});
  const struct {
    const char* what;
    std::string configuration, fortune_file, banner_template;
  } boards[] = {
      {"a count above the entries", config, testing::fortune_file("9", {{"One"}}), "W\r\n*\r\n"},
      {"an overflowing count", config, dos_lines({"1e39", "*", "#1", "One", "*"}), "*\r\n"},
      {"an entry not closed", config, dos_lines({"1", "*", "#1", "One"}), "*\r\n"},
      {"no header line", "1\r\n", fortunes, "*\r\n"},
      {"no frame line", "1\r\nHeader\r\n", fortunes, "*\r\n"},
      {"an overflowing run mode", dos_lines({"1e39", "H", "F"}), fortunes, "*\r\n"},
      {"a template not ended", config, fortunes, "Welcome\r\n"},
      {"an empty fortune file", config, "", "*\r\n"},
      {"a long count line", config, std::string(MAX_LINE_LENGTH + 1, '1'), "*\r\n"},
  };
  for (const auto& board : boards) {
    testing::MemoryFileSystem fs;
    fs.add_file(std::string(CONFIGURATION_FILE), board.configuration);
    fs.add_file(std::string(FORTUNE_FILE), board.fortune_file);
    fs.add_file(std::string(BANNER_TEMPLATE_FILE), board.banner_template);
    std::size_t foreseen = 0;
    for (const Finding& finding : check_directory(fs)) {
      const auto expect_explained = [&](std::uint32_t error, std::uint32_t place) {
        ++foreseen;
        EXPECT_TRUE(explain_report(std::to_string(error) + " " + std::to_string(place)).known)
            << board.what << ": " << finding_text(finding);
      };
      if (finding.error != 0 && finding.place != 0 && finding.failing.empty()) {
        expect_explained(finding.error, finding.place);
      }
      for (const FailingEntries& failing : finding.failing) {
        const auto stage = static_cast<Stage>(Location{finding.place}.stage());
        expect_explained(failing.error, at(stage, failing.step).number);
      }
    }
    EXPECT_GT(foreseen, 0u) << board.what;
  }
}

}  // namespace
}  // namespace quorlith
