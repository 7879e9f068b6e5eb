// The process runner hands every word to the program exactly as given: on Windows the words
// travel as one quoted command line that the program's C runtime splits again, where blanks,
// quotes and backslashes before a quote are the hard cases. quorlith-import repeats an
// unknown option on its console, which shows what it received.
#include <gtest/gtest.h>

#include <string>

#include "support/run_binary.h"
#include "support/temporary_directory.h"

namespace quorlith::testing {
namespace {

TEST(ProcessRunner, HandsEachWordOverUnchanged) {
  const TemporaryDirectory scratch("runner");
  for (const std::string word : {
           "--plain",
           "--two words",
           "--tab\there",
           "--a \"quoted\" word",
           "--\"",
           "--ends in a backslash\\",
           "--backslashes\\\\ inside",
           "--backslashes before a quote\\\\\"",
           "--backslash\\\" then a quote",
       }) {
    const ProcessRun run =
        run_process(scratch.path().string(), {QUORLITH_IMPORT_BINARY, word}, scratch.path("run"));
    EXPECT_EQ(run.status, 2) << word;
    EXPECT_EQ(run.err.substr(0, run.err.find('\n') + 1),
              "quorlith-import: unknown option " + word + "\n");
  }
}

}  // namespace
}  // namespace quorlith::testing
