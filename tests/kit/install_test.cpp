// The install tree and the manual pages in it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/run_binary.h"
#include "support/temporary_directory.h"

namespace quorlith::testing {
namespace {

// Installs the build tree into a scratch prefix and checks the programs, manual pages and
// documents there, then formats the source manual pages with groff. Both tests walk this one list,
// so a name added here needs an installed program and a page under docs/man. Each test works in
// its own scratch directory, so neither depends on the other having run.
const char* const PROGRAMS[] = {"quorlith", "quorlith-check", "quorlith-import", "quorlith-show"};

bool is_executable_file(const std::filesystem::path& path) {
  // The error_code overload makes a missing path give a status that is no regular file instead of
  // throwing, so the caller's expectation fails with the program's name.
  std::error_code ignored;
  const auto status = std::filesystem::status(path, ignored);
  return std::filesystem::is_regular_file(status) &&
         (status.permissions() & std::filesystem::perms::owner_exec) !=
             std::filesystem::perms::none;
}

// A manual page as installed: compressed, as Debian keeps them, where gzip is at hand.
std::string installed_page(const TemporaryDirectory& scratch, const std::string& page) {
  if (std::filesystem::exists(page)) {
    return read_file(page);
  }
  const ProcessRun gunzip =
      run_host_program(scratch.path().string(), {"gzip", "-dc", page + ".gz"}, scratch.path("gz"));
  // Not fatal, since ASSERT needs a function returning void: the caller goes on to compare
  // whatever gzip wrote, and the remaining programs are still checked.
  EXPECT_EQ(gunzip.status, 0) << page << ".gz: " << gunzip.err;
  return gunzip.out;
}

TEST(Install, PutsTheProgramsAndTheirManualPagesUnderThePrefix) {
#ifdef _WIN32
  if (std::filesystem::path(QUORLITH_CMAKE_COMMAND).extension() != ".exe") {
    GTEST_SKIP() << "the install is run by the cross build's host cmake, which a Windows "
                    "program cannot start and wait for";
  }
#endif
  const TemporaryDirectory scratch("install");
  const std::string prefix = scratch.path("prefix");
  // cmake --install copies what is already built and builds nothing, so the build must be complete
  // before this test runs.
  const ProcessRun install = run_host_program(
      scratch.path().string(),
      {QUORLITH_CMAKE_COMMAND, "--install", QUORLITH_BUILD_DIR, "--prefix", prefix},
      scratch.path("install"));
  ASSERT_EQ(install.status, 0) << install.out << install.err;
  // Taken from the built program: "quorlith.exe" gives ".exe" and "quorlith" gives an empty
  // suffix, so the names below fit either platform.
  const std::filesystem::path suffix = std::filesystem::path(QUORLITH_BINARY).extension();
  for (const char* name : PROGRAMS) {
    EXPECT_TRUE(is_executable_file(prefix + "/bin/" + name + suffix.string())) << name;
    EXPECT_EQ(installed_page(scratch, prefix + "/share/man/man1/" + name + ".1"),
              read_file(std::string(QUORLITH_SOURCE_DIR) + "/docs/man/" + name + ".1"))
        << name;
  }
  for (const char* document : {"copyright", "README.md", "examples/bbs/fortunes.dat",
                               "examples/bbs/vpq.txt", "examples/bbs/info.bbs"}) {
    EXPECT_TRUE(std::filesystem::is_regular_file(prefix + "/share/doc/quorlith/" + document))
        << document;
  }
  // Runs the copy under the prefix, which shows that the installed program starts from there.
  const ProcessRun help = run_process(scratch.path().string(),
                                      {prefix + "/bin/quorlith-check" + suffix.string(), "--help"},
                                      scratch.path("help"));
  EXPECT_EQ(help.status, 0);
  // rfind from position 0 can match only at the start, so 0 means the help begins with this usage
  // and the text after it is free to change.
  EXPECT_EQ(help.out.rfind("usage: quorlith-check [-q] [--fix] [--user NAME] [--at HH:MM[:SS] "
                           "[--jitter SECONDS]] [DIR]\n       quorlith-check --explain REPORT\n",
                           0),
            0u)
      << help.out;
}

// groff reports every unknown macro, bad escape and overfull line as a warning; -P-cbou asks
// for plain text, without overstrikes, so the headings can be found.
TEST(ManualPages, FormatWithoutWarnings) {
  if (find_program("groff").empty()) {
    GTEST_SKIP() << "groff is not installed";
  }
  const TemporaryDirectory scratch("man");
  for (const char* name : PROGRAMS) {
    const std::string page = std::string(QUORLITH_SOURCE_DIR) + "/docs/man/" + name + ".1";
    const ProcessRun run = run_host_program(scratch.path().string(),
                                            {"groff", "-man", "-Tutf8", "-ww", "-P-cbou", page},
                                            scratch.path("groff"));
    EXPECT_EQ(run.status, 0) << name;
    // Checked besides the status because groff can warn on standard error and still exit with 0.
    EXPECT_EQ(run.err, "") << name;
    EXPECT_NE(run.out.find("EXIT STATUS"), std::string::npos) << name;
  }
}

}  // namespace
}  // namespace quorlith::testing
