// The permission bits as they judge an account: root passes, the owner is held to the owner's
// bits even where the group's or others' would allow more, and a group counts whether it is
// the account's primary one or a supplementary one.
#include "kit/check/check_account.h"

#include <gtest/gtest.h>

namespace quorlith::testing {
namespace {

// A file's owner, group and bits, as a look at its name tells them.
NameFacts file_of(bool known, std::uint32_t owner, std::uint32_t group, std::uint32_t bits) {
  NameFacts facts;
  facts.kind = NameKind::regular_file;
  facts.leads_to = NameKind::regular_file;
  facts.owner_known = known;
  facts.owner = owner;
  facts.group = group;
  facts.permissions = bits;
  return facts;
}

TEST(AccountMay, JudgesByTheOneTripleThatAppliesToTheAccount) {
  const Account root{0, 0, {0}};
  const Account board{1000, 1000, {1000, 50}};  // in group 50 as a supplementary group
  struct Case {
    const char* what;
    const Account& account;
    NameFacts file;
    unsigned wanted;
    bool may;
  };
  const Case cases[] = {
      {"root, no bits at all", root, file_of(true, 1000, 1000, 0000), MAY_READ | MAY_WRITE, true},
      {"owner, owner's bits", board, file_of(true, 1000, 7, 0600), MAY_READ | MAY_WRITE, true},
      {"owner, others' bits only", board, file_of(true, 1000, 7, 0066), MAY_READ, false},
      {"primary group", board, file_of(true, 0, 1000, 0070), MAY_WRITE | MAY_SEARCH, true},
      {"supplementary group", board, file_of(true, 0, 50, 0020), MAY_WRITE, true},
      {"group, others' bits only", board, file_of(true, 0, 50, 0706), MAY_READ, false},
      {"others", board, file_of(true, 0, 0, 0755), MAY_READ | MAY_SEARCH, true},
      {"others, no write", board, file_of(true, 0, 0, 0755), MAY_WRITE | MAY_SEARCH, false},
      {"every wanted bit is needed", board, file_of(true, 0, 0, 0004), MAY_READ | MAY_WRITE, false},
      {"owner not known", board, file_of(false, 0, 0, 0), MAY_WRITE, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(account_may(c.account, c.file, c.wanted), c.may) << c.what;
  }
}

}  // namespace
}  // namespace quorlith::testing
