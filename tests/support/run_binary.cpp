/*
 * Finds programs on PATH and puts the emulator's words in front of a command of this build,
 * leaving the start to run_host_program, which in turn calls find_program for whichever word ends
 * up first.
 */
#include "support/run_binary.h"

#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "support/cross_emulator.h"

namespace quorlith::testing {
namespace {

#ifdef _WIN32
constexpr char PATH_SEPARATOR = ';';
// Tried in this order, so a name that already has its extension matches first as it stands.
const std::vector<std::string> PROGRAM_SUFFIXES = {"", ".exe", ".com", ".bat", ".cmd"};
#else
constexpr char PATH_SEPARATOR = ':';
const std::vector<std::string> PROGRAM_SUFFIXES = {""};
#endif

bool is_program_file(const std::filesystem::path& path) {
  // With an error code the check does not throw; a path that cannot be examined counts as no
  // program.
  std::error_code ignored;
  return std::filesystem::is_regular_file(path, ignored);
}

}  // namespace

const std::vector<std::string>& cross_emulator() {
  static const std::vector<std::string> words = {QUORLITH_CROSS_EMULATOR_WORDS};
  return words;
}

std::string find_program(const std::string& name) {
  if (name.find_first_of("/\\") != std::string::npos) {
    return is_program_file(name) ? name : std::string();
  }
  const char* search = std::getenv("PATH");
  std::string_view rest = search != nullptr ? search : "";
  while (!rest.empty()) {
    const auto end = rest.find(PATH_SEPARATOR);
    const std::string_view directory = rest.substr(0, end);
    // With ':' as separator, "/a::/b" gives "/a", "" and "/b"; the empty one is searched as ".".
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    for (const std::string& suffix : PROGRAM_SUFFIXES) {
      const std::filesystem::path candidate =
          std::filesystem::path(directory.empty() ? "." : directory) / (name + suffix);
      if (is_program_file(candidate)) {
        return candidate.string();
      }
    }
  }
  return {};
}

ProcessRun run_process(const std::string& directory, std::vector<std::string> command,
                       const std::string& capture, const RunOptions& options) {
  // A copy, since the list is shared by all calls.
  std::vector<std::string> words = cross_emulator();
  words.insert(words.end(), command.begin(), command.end());
  return run_host_program(directory, std::move(words), capture, options);
}

}  // namespace quorlith::testing
