// What a board file may be, and which links a name of the board may pass through: the one rule
// that a run's open of a board file applies step by step, and that quorlith-check applies to
// what a look at a name tells, so the two always agree. Pure: it looks at facts, not at files.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace quorlith {

// True when a run as the account `user` may pass through a symbolic link that `link_owner`
// owns: its own links and root's, and no other account's. A link is where another account can
// send a run's writes or reads, so none is trusted but the run's own.
bool may_follow_link(std::uint32_t link_owner, std::uint32_t user);

// 0 for a file that a board may hold, a regular file or the null device (a sysop may send a
// screen nowhere); CODE_ACCESS_DENIED for a directory and CODE_NOT_A_FILE for a device, a FIFO,
// a socket or anything else, which no run opens: opening some has side effects, and reading or
// writing others waits on another program.
int refusal_of_kind(NameKind kind, bool null_device);

// The refusal that opening the board file `facts` tells of would meet, for a run as `user`:
// CODE_LINK_REFUSED at the first link another account owns, else refusal_of_kind of the file
// the name leads to; 0 when neither refuses it, or when the name leads to no file (a run
// creates it).
int board_file_refusal(const NameFacts& facts, std::uint32_t user);

// True when an account other than `user` may change what a directory owned by `owner`, with
// the permission bits `permissions`, holds: the owner may always change the bits, so a
// directory of another account than `user` or root counts, as does one whose bits let others
// write it, or its group while it is not `user`'s own, whose group is taken to be `user`'s too.
bool others_may_write_directory(std::uint32_t owner, std::uint32_t permissions, std::uint32_t user);

// CODE_LINK_REFUSED for a file that a run is to write when it has more than one name (`names`,
// the link count) and stands in a directory that another account may write: that account can
// have given a second name there to any file, one it may not write itself among them, and the
// kernel's protection of such names is not on everywhere. 0 otherwise, whoever owns the file.
int hard_link_refusal(std::uint64_t names, bool directory_open_to_others);

}  // namespace quorlith
