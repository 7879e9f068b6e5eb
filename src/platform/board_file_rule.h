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

}  // namespace quorlith
