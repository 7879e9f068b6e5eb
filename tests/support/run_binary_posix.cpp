// The process runner on POSIX: fork, then exec in the child with its standard files and
// working directory set.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "support/run_binary.h"
#include "support/temporary_directory.h"

// POSIX leaves the declaration of environ to the program; glibc's own is a GNU extension.
extern char** environ;  // NOLINT(readability-redundant-declaration)

namespace quorlith::testing {
namespace {

// This process's environment with `changes` applied, as "NAME=value" strings.
std::vector<std::string> environment_with(
    const std::vector<std::pair<std::string, std::string>>& changes) {
  std::vector<std::string> variables;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const std::string_view entry = *variable;
    bool replaced = false;
    for (const auto& [name, value] : changes) {
      replaced =
          replaced || (entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 &&
                       entry[name.size()] == '=');
    }
    if (!replaced) {
      variables.emplace_back(entry);
    }
  }
  for (const auto& [name, value] : changes) {
    variables.push_back(name);
    variables.back().append("=").append(value);
  }
  return variables;
}

std::vector<char*> pointers_to(std::vector<std::string>& words) {
  std::vector<char*> pointers;
  pointers.reserve(words.size() + 1);
  for (std::string& word : words) {
    pointers.push_back(word.data());
  }
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

ProcessRun run_host_program(const std::string& directory, std::vector<std::string> command,
                            const std::string& capture, const RunOptions& options) {
  command.insert(command.begin(), options.launcher.begin(), options.launcher.end());
  const std::string in_path = capture + ".in";
  const std::string out_path = capture + ".out";
  const std::string err_path = capture + ".err";
  write_file(in_path, options.input);
  // Everything the child needs is made before fork: between fork and exec only
  // async-signal-safe calls are allowed, and the program inherits no descriptor beyond its
  // three standard ones.
  const std::string program = find_program(command.front());
  if (program.empty()) {
    ADD_FAILURE() << "no program " << command.front() << " on PATH";
    return ProcessRun{-1, "", ""};
  }
  std::vector<std::string> variables = environment_with(options.environment);
  std::vector<char*> argv = pointers_to(command);
  std::vector<char*> envp = pointers_to(variables);
  const pid_t child = ::fork();
  if (child == 0) {
    const int in = ::open(in_path.c_str(), O_RDONLY | O_CLOEXEC);
    const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (in < 0 || out < 0 || err < 0 || ::chdir(directory.c_str()) != 0 ||
        ::dup2(in, STDIN_FILENO) < 0 || ::dup2(out, STDOUT_FILENO) < 0 ||
        ::dup2(err, STDERR_FILENO) < 0) {
      ::_exit(126);
    }
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  int wait_status = 0;
  pid_t waited = -1;
  do {
    waited = child < 0 ? -1 : ::waitpid(child, &wait_status, 0);
  } while (waited < 0 && errno == EINTR);
  if (waited != child) {
    ADD_FAILURE() << "could not run " << command.front() << ": " << std::strerror(errno);
    return ProcessRun{-1, "", ""};
  }
  return ProcessRun{WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1, read_file(out_path),
                    read_file(err_path)};
}

}  // namespace quorlith::testing
