// Files on the real disk for the tests that need them: a directory of a test's own under the
// system's temporary directory, removed with all it holds when the test is done, and the few
// file helpers those tests share.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quorlith::testing {

// The whole content of a file, or "" when it cannot be read.
std::string read_file(const std::filesystem::path& path);

// Makes `path` a file holding exactly `bytes`; fails the test when it cannot.
void write_file(const std::filesystem::path& path, std::string_view bytes);

// The names in `directory`, sorted.
std::vector<std::string> file_names(const std::filesystem::path& directory);

// Splits at "\n"; the text after the last "\n" is a line only when it is not empty.
std::vector<std::string> output_lines(const std::string& text);

class TemporaryDirectory {
 public:
  // A new, empty directory "quorlith-PURPOSE-" plus random hex digits. Throws
  // std::filesystem::filesystem_error when none can be made.
  explicit TemporaryDirectory(std::string_view purpose = "test");
  ~TemporaryDirectory();
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // `name` inside the directory, as the string the process runner and the programs take.
  std::string path(std::string_view name) const;

  void write(std::string_view name, std::string_view bytes) const;
  std::string read(std::string_view name) const;
  bool exists(std::string_view name) const;
  std::vector<std::string> names() const { return file_names(path_); }
  // Removes everything inside, for the next case of a table.
  void clear() const;

 private:
  std::filesystem::path path_;
};

}  // namespace quorlith::testing
