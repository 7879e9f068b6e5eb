// The install tree and the manual pages in it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "kit/scratch_directory.h"

namespace quorlith::testing {
namespace {

const char* const PROGRAMS[] = {"quorlith", "quorlith-check", "quorlith-import", "quorlith-show"};

bool is_executable_file(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
         (status.st_mode & S_IXUSR) != 0;
}

TEST(Install, PutsTheProgramsAndTheirManualPagesUnderThePrefix) {
  const ScratchDirectory scratch;
  const std::string prefix = scratch.base() + "/prefix";
  const ToolRun install = scratch.run(program(QUORLITH_CMAKE_COMMAND) + " --install '" +
                                      QUORLITH_BUILD_DIR + "' --prefix '" + prefix + "'");
  ASSERT_EQ(install.status, 0) << install.out << install.err;
  for (const char* name : PROGRAMS) {
    EXPECT_TRUE(is_executable_file(prefix + "/bin/" + name)) << name;
    const std::string page = read_file(prefix + "/share/man/man1/" + name + ".1");
    EXPECT_EQ(page, read_file(std::string(QUORLITH_SOURCE_DIR) + "/docs/man/" + name + ".1"))
        << name;
    EXPECT_NE(page.find(".TH " + std::string(name) + " 1"), std::string::npos) << name;
  }
  const ToolRun help = scratch.run("'" + prefix + "/bin/quorlith-check' --help");
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out, "usage: quorlith-check [DIR]\n       quorlith-check --explain REPORT\n");
}

// groff reports every unknown macro, bad escape and overfull line as a warning; -P-cbou asks
// for plain text, without overstrikes, so the headings can be found.
TEST(ManualPages, FormatWithoutWarnings) {
  const ScratchDirectory scratch;
  if (scratch.run("command -v groff").status != 0) {
    GTEST_SKIP() << "groff is not installed";
  }
  for (const char* name : PROGRAMS) {
    const std::string page = std::string(QUORLITH_SOURCE_DIR) + "/docs/man/" + name + ".1";
    const ToolRun run = scratch.run("groff -man -Tutf8 -ww -P-cbou '" + page + "'");
    EXPECT_EQ(run.status, 0) << name;
    EXPECT_EQ(run.err, "") << name;
    EXPECT_NE(run.out.find("EXIT STATUS"), std::string::npos) << name;
  }
}

}  // namespace
}  // namespace quorlith::testing
