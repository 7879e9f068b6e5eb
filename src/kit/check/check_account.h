// What the account a board runs as may do with a file, judged as the kernel judges it by the
// file's owner, group and permission bits, so that a check run by root (whom no bit refuses)
// can still tell what the board's own account will be refused.
#pragma once

#include "platform/platform.h"

namespace quorlith {

// Permission bits as the owner's, group's and others' triples hold them.
inline constexpr unsigned MAY_READ = 4;
inline constexpr unsigned MAY_WRITE = 2;
inline constexpr unsigned MAY_SEARCH = 1;  // a directory's execute bit

// True when `account` may do every one of `wanted` (MAY_READ | MAY_WRITE | MAY_SEARCH) with a
// file that `file` tells of: root always may; the owner is judged by the owner's bits alone, a
// member of the file's group (primary or supplementary) by the group's, everyone else by the
// others' bits. A file whose owner is not known is taken as allowed: the file system's own
// calls then judge.
bool account_may(const Account& account, const NameFacts& file, unsigned wanted);

}  // namespace quorlith
