#include "kit/check/check_account.h"

#include <algorithm>

namespace quorlith {

bool account_may(const Account& account, const FileOwner& file, unsigned wanted) {
  if (!file.known || account.user == 0) {
    return true;
  }
  unsigned shift = 0;  // the others' triple
  if (account.user == file.user) {
    shift = 6;
  } else if (account.group == file.group || std::find(account.groups.begin(), account.groups.end(),
                                                      file.group) != account.groups.end()) {
    shift = 3;
  }
  return ((file.mode >> shift) & wanted) == wanted;
}

}  // namespace quorlith
