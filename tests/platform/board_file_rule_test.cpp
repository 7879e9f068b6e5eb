#include "platform/board_file_rule.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace quorlith {
namespace {

constexpr std::uint32_t ROOT = 0;
constexpr std::uint32_t BOARD = 1000;
constexpr std::uint32_t OTHER = 1001;

TEST(BoardFileRule, TellsADirectoryThatAnotherAccountMayWrite) {
  const struct {
    std::uint32_t owner;
    std::uint32_t permissions;
    bool open;
  } cases[] = {
      {BOARD, 0755, false}, {BOARD, 0775, false},  // its own group is the account's own
      {BOARD, 0757, true},  {BOARD, 01777, true},  // a sticky bit lets others add names
      {ROOT, 0755, false},  {ROOT, 0775, true},   {OTHER, 0700, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(others_may_write_directory(c.owner, c.permissions, BOARD), c.open)
        << "owner " << c.owner << ", mode " << std::oct << c.permissions;
  }
}

TEST(BoardFileRule, RefusesASecondNameOnlyWhereAnotherAccountMayWrite) {
  EXPECT_EQ(hard_link_refusal(2, true), CODE_LINK_REFUSED);
  EXPECT_EQ(hard_link_refusal(2, false), 0);
  EXPECT_EQ(hard_link_refusal(1, true), 0);
  EXPECT_EQ(hard_link_refusal(0, true), 0);  // a file system that does not count names
}

}  // namespace
}  // namespace quorlith
