// The older scratch directory of the kit's end-to-end tests, now a thin layer over the shared
// TemporaryDirectory and process runner, for the tests that still use it. New tests use
// support/temporary_directory.h and support/run_binary.h directly.
#pragma once

#include <string>
#include <vector>

#include "support/run_binary.h"
#include "support/temporary_directory.h"

namespace quorlith::testing {

using ToolRun = ProcessRun;

class ScratchDirectory {
 public:
  ScratchDirectory() { std::filesystem::create_directory(directory_.path() / "board"); }

  std::string base() const { return directory_.path().string(); }
  std::string board() const { return directory_.path("board"); }
  std::string path(const std::string& name) const { return board() + "/" + name; }

  void write(const std::string& name, const std::string& bytes) const {
    write_file(path(name), bytes);
  }
  std::string read(const std::string& name) const { return read_file(path(name)); }
  bool exists(const std::string& name) const { return std::filesystem::exists(path(name)); }
  std::vector<std::string> names() const { return file_names(board()); }

  // Runs a program of this build in the board directory with no input. `command` is split
  // into words at blanks; a word may be put in single quotes to hold blanks. No shell reads it.
  ToolRun run(const std::string& command) const {
    return run_process(board(), split_words(command), directory_.path("run"));
  }

 private:
  static std::vector<std::string> split_words(const std::string& command) {
    std::vector<std::string> words;
    std::string word;
    bool in_word = false;
    bool quoted = false;
    for (const char c : command) {
      if (c == '\'') {
        quoted = !quoted;
        in_word = true;
      } else if (c == ' ' && !quoted) {
        if (in_word) {
          words.push_back(word);
        }
        word.clear();
        in_word = false;
      } else {
        word += c;
        in_word = true;
      }
    }
    if (in_word) {
      words.push_back(word);
    }
    return words;
  }

  TemporaryDirectory directory_{"kit"};
};

// A program's path quoted as a word of ScratchDirectory::run.
inline std::string program(const char* path) {
  std::string word = "'";
  return word.append(path).append("'");  // not "'" + path + "'": g++ 12 -O3 warns falsely there
}

}  // namespace quorlith::testing
