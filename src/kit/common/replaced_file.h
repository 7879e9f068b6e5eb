// The rules for a file that a tool of the kit replaces in a board's directory (--fix its
// inputs, the import with --force its target), which another account may write: who gets
// the new file, and whether the name still holds the file the tool read when it renames.
#pragma once

#include <string>

#include "platform/platform.h"

namespace quorlith {

// True when the name `name` itself, no link followed, is still the file that `read` tells
// of: the same file, with the same size and modification time. False when another program
// has edited it, put another file or a link in its place, or removed it meanwhile.
bool still_the_file_read(DirectoryCalls& directory, const std::string& name, const FileFacts& read);

// What a new file that takes the place of `replaced`, the file named `name`, is given: its
// permission bits, never the set-user, set-group or sticky bits; and when the tool runs as
// root (`superuser`) its owner and group, but only when that owner is root or the owner of
// the directory that `name` stands in, who may put any file there anyway. Another owner is
// not given a file that root wrote: `owner_left` is set, and the new file stays root's. The
// directory is told by describe_name; when it cannot be, no owner is given.
FileAccess access_for(DirectoryCalls& directory, const std::string& name, const FileFacts& replaced,
                      bool superuser, bool& owner_left);

// The sentence a tool adds when access_for left the owner to the sysop.
std::string owner_left_text(const std::string& name, const FileFacts& replaced);

}  // namespace quorlith
