// A fresh directory for one end-to-end test of the built programs: a board directory with
// the files the test puts there, the programs run in it, and everything removed afterwards.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace quorlith::testing {

struct ToolRun {
  int status;  // the exit status, or -1 when the program did not exit normally
  std::string out;
  std::string err;
};

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Splits at "\n"; the text after the last "\n" is a line only when it is not empty.
inline std::vector<std::string> output_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const auto end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    start = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

class ScratchDirectory {
 public:
  ScratchDirectory() {
    char pattern[] = "/tmp/quorlith-kit-XXXXXX";
    if (::mkdtemp(pattern) != nullptr) {
      base_ = pattern;
      std::filesystem::create_directory(board());
    }
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(base_, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  std::string base() const { return base_; }
  std::string board() const { return base_ + "/board"; }
  std::string path(const std::string& name) const { return board() + "/" + name; }

  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream(path(name), std::ios::binary) << bytes;
  }
  std::string read(const std::string& name) const { return read_file(path(name)); }
  bool exists(const std::string& name) const { return std::filesystem::exists(path(name)); }

  // The names in the board directory, sorted.
  std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(board())) {
      found.push_back(entry.path().filename().string());
    }
    std::sort(found.begin(), found.end());
    return found;
  }

  // Runs `command` with sh in the board directory, standard input from /dev/null unless the
  // command says otherwise.
  ToolRun run(const std::string& command) const {
    const std::string out = base_ + "/out";
    const std::string err = base_ + "/err";
    const std::string line =
        "cd '" + board() + "' && { " + command + " ; } </dev/null >'" + out + "' 2>'" + err + "'";
    const int raw = std::system(line.c_str());
    const int status = raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return ToolRun{status, read_file(out), read_file(err)};
  }

 private:
  std::string base_;
};

// A program's path quoted for sh.
// Appended, not summed: "'" + std::string(...) draws g++ 12's false overlap warning
// (-Wrestrict) at -O3.
inline std::string program(const char* path) {
  std::string quoted = "'";
  quoted += path;
  quoted += "'";
  return quoted;
}

}  // namespace quorlith::testing
