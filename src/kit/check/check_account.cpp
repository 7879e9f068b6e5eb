/*
 * Shifts the one permission triple that applies to the account into the low bits and tests the
 * wanted bits there.
 */
#include "kit/check/check_account.h"

#include <algorithm>

namespace quorlith {

bool account_may(const Account& account, const NameFacts& file, unsigned wanted) {
  if (!file.owner_known || account.user == 0) {
    return true;
  }
  unsigned shift = 0;  // the others' triple
  if (account.user == file.owner) {
    shift = 6;
  } else if (account.group == file.group || std::find(account.groups.begin(), account.groups.end(),
                                                      file.group) != account.groups.end()) {
    shift = 3;
  }
  // Every wanted bit must be set: octal 0640 shifted by 3 ends in 4, so a group member asking for
  // 6 is refused.
  return ((file.permissions >> shift) & wanted) == wanted;
}

}  // namespace quorlith
