/*
 * Makes a randomly named directory for a test, reads and writes files in it, and deletes the tree
 * when its owner is destroyed. Several TemporaryDirectory members only join a name to path_ and
 * pass it to the free functions. Failures differ in effect: a directory that cannot be made
 * throws, a failed write fails the test, and an unreadable file reads as empty.
 */
#include "support/temporary_directory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <system_error>

namespace quorlith::testing {
namespace {

// Tests that ctest runs in parallel each make directories at the same moment, so the name
// comes from a random source rather than the clock; a name that is taken is drawn again.
std::filesystem::path new_directory(std::string_view purpose) {
  constexpr int TRIES = 100;
  // One generator per process, seeded on the first call; later directories take the next numbers
  // from it.
  static std::mt19937_64 names{std::random_device{}()};
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  std::error_code failure;
  for (int i = 0; i < TRIES; ++i) {
    char digits[17] = {};
    std::uint64_t value = names();
    // Filled from the last digit back, four bits at a time, so 0x2F ends in "2f" after fourteen
    // zeros; digits[16] stays NUL for append.
    for (int d = 15; d >= 0; --d) {
      digits[d] = "0123456789abcdef"[value & 0xF];
      value >>= 4;
    }
    std::string leaf = "quorlith-";
    leaf.append(purpose).append("-").append(digits);
    std::filesystem::path candidate = base / leaf;
    // An existing directory gives false without an error, so true means that this call made it and
    // no other test holds it.
    if (std::filesystem::create_directory(candidate, failure)) {
      return candidate;
    }
    if (failure) {
      break;  // not a taken name: the temporary directory itself is unusable
    }
  }
  // If failure is still clear here, each try met a taken name.
  throw std::filesystem::filesystem_error(
      "cannot make a temporary directory", base,
      failure ? failure : std::make_error_code(std::errc::file_exists));
}

}  // namespace

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so a late write error still shows in good().
  out.close();
  EXPECT_TRUE(out.good()) << "could not write " << path.string();
}

std::vector<std::string> file_names(const std::filesystem::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> output_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const auto end = text.find('\n', start);
    // "a\n\nb" gives "a", "" and "b". When no '\n' is left, end is npos and substr cuts the huge
    // count to the remaining text.
    lines.push_back(text.substr(start, end - start));
    start = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

TemporaryDirectory::TemporaryDirectory(std::string_view purpose) : path_(new_directory(purpose)) {}

// A test may have taken the write bit from a directory inside; it is given back so that
// everything can be removed.
TemporaryDirectory::~TemporaryDirectory() {
  std::error_code ignored;
  // The top directory comes first, as it must be readable to be walked.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  for (auto entry = std::filesystem::recursive_directory_iterator(path_, ignored);
       entry != std::filesystem::recursive_directory_iterator(); entry.increment(ignored)) {
    // This runs before increment steps into the entry. Links are left out because permissions
    // would follow them and change a target that may lie outside the tree.
    if (entry->is_directory(ignored) && !entry->is_symlink(ignored)) {
      std::filesystem::permissions(entry->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ignored);
    }
  }
  std::filesystem::remove_all(path_, ignored);
}

std::string TemporaryDirectory::path(std::string_view name) const {
  return (path_ / name).string();
}

void TemporaryDirectory::write(std::string_view name, std::string_view bytes) const {
  write_file(path_ / name, bytes);
}

std::string TemporaryDirectory::read(std::string_view name) const {
  return read_file(path_ / name);
}

bool TemporaryDirectory::exists(std::string_view name) const {
  std::error_code ignored;
  // symlink_status does not follow a link, so a dangling one counts as existing.
  return std::filesystem::exists(std::filesystem::symlink_status(path_ / name, ignored));
}

void TemporaryDirectory::clear() const {
  for (const auto& entry : std::filesystem::directory_iterator(path_)) {
    std::filesystem::remove_all(entry.path());
  }
}

}  // namespace quorlith::testing
