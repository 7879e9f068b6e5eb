/*
 * Judges a name from facts already gathered, without I/O or kept state, and answers with 0 or a
 * DOS error code. board_file_refusal checks the owners of the links first and asks about the kind
 * of file only when every link passes, so a refused link hides what lies behind it.
 */
#include "platform/board_file_rule.h"

namespace quorlith {

namespace {
constexpr std::uint32_t ROOT = 0;
}  // namespace

bool may_follow_link(std::uint32_t link_owner, std::uint32_t user) {
  return link_owner == user || link_owner == ROOT;
}

int refusal_of_kind(NameKind kind, bool null_device) {
  switch (kind) {
    case NameKind::regular_file:
    case NameKind::missing:
      return 0;
    case NameKind::directory:
      return CODE_ACCESS_DENIED;
    case NameKind::device:
      return null_device ? 0 : CODE_NOT_A_FILE;
    case NameKind::fifo:
    case NameKind::symbolic_link:
    case NameKind::other:
      break;
  }
  // The kinds that break out of the switch end here, a link that was not resolved to a file among
  // them.
  return CODE_NOT_A_FILE;
}

int board_file_refusal(const NameFacts& facts, std::uint32_t user) {
  for (const std::uint32_t owner : facts.link_owners) {
    if (!may_follow_link(owner, user)) {
      return CODE_LINK_REFUSED;
    }
  }
  return refusal_of_kind(facts.leads_to, facts.null_device);
}

bool others_may_write_directory(std::uint32_t owner, std::uint32_t permissions,
                                std::uint32_t user) {
  constexpr std::uint32_t GROUP_WRITES = 020;
  constexpr std::uint32_t OTHERS_WRITE = 02;
  const bool own = owner == user;
  // For user 500, mode 0775 on a directory of 500 gives false, since its own group is not counted;
  // the same mode on root's directory gives true, and 0777 gives true for both.
  return (!own && owner != ROOT) || (permissions & OTHERS_WRITE) != 0 ||
         (!own && (permissions & GROUP_WRITES) != 0);
}

int hard_link_refusal(std::uint64_t names, bool directory_open_to_others) {
  return names > 1 && directory_open_to_others ? CODE_LINK_REFUSED : 0;
}

}  // namespace quorlith
