#include "kit/import/strfile_index.h"

#include <gtest/gtest.h>

#include <string>

#include "support/memory_file_system.h"

namespace quorlith::testing {
namespace {

using namespace std::string_literals;

TEST(IndexSaysRotated, ReadsTheFlagsWordOfTheHeader) {
  // version 2, 3 entries, longest 40, shortest 5, then the flags word.
  const std::string header = std::string("\0\0\0\x02\0\0\0\x03\0\0\0\x28\0\0\0\x05"s);
  EXPECT_TRUE(index_says_rotated(header + "\0\0\0\x04"s + "%\0\0\0"s));
  EXPECT_TRUE(index_says_rotated(header + "\0\0\0\x07"s));
  EXPECT_FALSE(index_says_rotated(header + "\0\0\0\x03"s));
  EXPECT_FALSE(index_says_rotated(header + "\x04\0\0\0"s));  // not big-endian 4
  EXPECT_FALSE(index_says_rotated(header + "\0\0\0"s));      // cut short
}

}  // namespace
}  // namespace quorlith::testing
