// quorlith-check --explain: every place of the program with every error it can end with there
// is explained; anything else is refused.
#include "kit/check/check_explain.h"

#include <gtest/gtest.h>

#include <string>

#include "program/locations.h"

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
  };
  for (const auto& c : cases) {
    const Explanation explanation = explain_report(c.report);
    EXPECT_TRUE(explanation.known) << c.report;
    EXPECT_NE(explanation.text.find("Usual remedy: "), std::string::npos) << explanation.text;
    EXPECT_NE(explanation.text.find(c.remedy), std::string::npos) << explanation.text;
  }
}

TEST(ExplainReport, KnowsEveryPlaceOfTheProgram) {
  for (const Place& place : all_places()) {
    const bool stores = place.step->step == Step::store_run_mode ||
                        place.step->step == Step::store_count ||
                        place.step->step == Step::draw_entry;
    const std::string report = (stores ? "6 " : "75 ") + std::to_string(place.number);
    const Explanation explanation = explain_report(report);
    EXPECT_TRUE(explanation.known) << report << ": " << explanation.text;
    EXPECT_NE(explanation.text.find(std::string(place.step->what)), std::string::npos);
    const std::string quoted = "\"" + std::string(place.file) + "\"";
    EXPECT_NE(explanation.text.find(quoted), std::string::npos);
  }
}

TEST(ExplainReport, RefusesWhatTheProgramCannotReport) {
  for (const char* report :
       {"62 999", "62 0", "62 127", "6 316", "62 202", "61 316", "52 201", "300 201", "hello",
        "Error 62", "Error 62 at pgm-ctr:", "62 316 7", ""}) {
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

}  // namespace
}  // namespace quorlith
