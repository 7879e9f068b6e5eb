#include "kit/common/board_input.h"

#include <new>

#include "platform/board_file_rule.h"

namespace quorlith {

namespace {

// `code` of a seam call, unless memory ran out: the tool's own shortage, which ends it as
// every other shortage does, with its out-of-memory message.
int unless_short_of_memory(int code) {
  if (code == CODE_INSUFFICIENT_MEMORY) {
    throw std::bad_alloc();
  }
  return code;
}

// True when `name` is refused for the kind of file it leads to before anything is opened. A
// name through links is left to the open, which judges each link for the account whose links
// the tool follows before it weighs the kind of file at the end.
bool refused_by_kind(FileSystem& fs, const std::string& name) {
  // A regular file at the end of the name is never refused for its kind: one look at the
  // name's own kind spares the look at every part before it, for each of many sources.
  NameKind kind = NameKind::missing;
  if (unless_short_of_memory(fs.look_up_kind(name, kind)) == 0 && kind == NameKind::regular_file) {
    return false;
  }
  NameFacts facts;
  return unless_short_of_memory(fs.look_up_name(name, facts)) == 0 && facts.link_owners.empty() &&
         refusal_of_kind(facts.leads_to, facts.null_device) == CODE_NOT_A_FILE;
}

}  // namespace

int open_input(FileSystem& fs, const std::string& name, int& handle) {
  if (refused_by_kind(fs, name)) {
    return CODE_NOT_A_FILE;
  }
  return unless_short_of_memory(fs.open_board_file(name, BoardOpen::read, handle));
}

std::string refusal_text(FileSystem& fs, const std::string& name, int code) {
  if (code != CODE_LINK_REFUSED && code != CODE_NOT_A_FILE) {
    return {};
  }
  NameFacts facts;
  const bool known = unless_short_of_memory(fs.look_up_name(name, facts)) == 0;
  if (code == CODE_LINK_REFUSED) {
    std::uint32_t user = 0;
    const bool user_known = fs.running_user(user) == 0;
    for (const std::uint32_t owner : facts.link_owners) {
      if (!user_known || !may_follow_link(owner, user)) {
        return name + " passes through a symbolic link of user id " + std::to_string(owner) +
               ", which is not followed";
      }
    }
    return name + " passes through a symbolic link of another account, which is not followed";
  }
  switch (known ? facts.leads_to : NameKind::missing) {
    case NameKind::fifo:
      return name + " is a FIFO (named pipe)";
    case NameKind::device:
      return name + " is a device";
    case NameKind::other:
      return name + " is a socket";
    case NameKind::missing:
    case NameKind::regular_file:
    case NameKind::directory:
    case NameKind::symbolic_link:
      break;
  }
  return name + " is not a file";  // it changed between the open and this look
}

}  // namespace quorlith
