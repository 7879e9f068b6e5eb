#include "kit/import/import_summary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorlith::testing {
namespace {

// The summary names what had no CP437 form; a control character among them would act on
// the sysop's terminal, so those are named by number alone.
TEST(ImportSummary, ShowsNoCharacterThatATerminalWouldObey) {
  const ImportResult result =
      import_fortunes({{"s", "a\xC2\x80 b\xC2\x92 c\xE2\x80\x8B d\xE2\x80\xAE e\xC2\xAD\n"}}, {});
  const std::vector<std::string> summary = import_summary(result, "out\x1b.dat", {});
  EXPECT_EQ(summary[0], "read 1 entry, wrote 1 to out?.dat, left out none.");
  EXPECT_EQ(summary[1],
            "5 characters have no CP437 form: U+0080 as ? (1), U+0092 as ? (1), U+00AD as ? (1), "
            "U+200B as ? (1), U+202E as ? (1).");
}

}  // namespace
}  // namespace quorlith::testing
