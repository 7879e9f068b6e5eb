/*
 * Settles two questions about a replacement from the facts that describe_name gives: whether the
 * name still holds what was read, and which permissions and owner the new file takes. Nothing here
 * changes a file; the answers go back to the caller, which acts on them.
 */
#include "kit/common/replaced_file.h"

#include "platform/host_platform.h"

namespace quorlith {
namespace {

constexpr std::uint32_t ROOT = 0;
constexpr std::uint32_t ONLY_PERMISSION_BITS = 0777;

// The directory that `name` stands in, as a name.
std::string directory_of(const std::string& name) {
  const std::size_t base = base_name_start(name);
  if (base == 0) {
    return ".";
  }
  // A base at 1 follows the root's separator, which is kept as the directory: "/a" gives "/",
  // while "dir/a", its base at 4, gives "dir".
  return base == 1 ? name.substr(0, 1) : name.substr(0, base - 1);
}

}  // namespace

bool still_the_file_read(DirectoryCalls& directory, const std::string& name,
                         const FileFacts& read) {
  FileFacts now;
  // The call comes first, so a name that cannot be described counts as changed and the unfilled
  // facts are never compared.
  return directory.describe_name(name, now) == 0 && now.id == read.id && now.size == read.size &&
         now.modified == read.modified && !now.directory;
}

FileAccess access_for(DirectoryCalls& directory, const std::string& name, const FileFacts& replaced,
                      bool superuser, bool& owner_left) {
  FileAccess access;
  access.permissions = replaced.permissions & ONLY_PERMISSION_BITS;
  owner_left = false;
  if (!superuser || !replaced.owner_known) {
    return access;
  }
  FileFacts holder;
  const bool holder_known = directory.describe_name(directory_of(name), holder) == 0 &&
                            holder.owner_known && holder.directory;
  // Root's own file passes without the directory's facts; any other owner needs them known and
  // matching.
  if (replaced.owner == ROOT || (holder_known && replaced.owner == holder.owner)) {
    access.give_owner = true;
    access.owner = replaced.owner;
    access.group = replaced.group;
  } else {
    owner_left = true;
  }
  return access;
}

std::string owner_left_text(const std::string& name, const FileFacts& replaced) {
  return name + " is now root's: its owner before, user id " + std::to_string(replaced.owner) +
         ", is neither root nor the owner of the directory, so root does not give it a file "
         "root wrote; chown it back if it should be theirs";
}

}  // namespace quorlith
