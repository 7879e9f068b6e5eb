// The index that the Unix tools keep beside a collection FILE as FILE.dat: a big-endian
// header of version, count, longest, shortest and flags, then the entries' offsets. The
// import reads it for one flag alone: whether the collection is rotated by 13 letters.
#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"

namespace quorlith {

// True when the bytes `index` (at least the header) say that the collection is rotated;
// false also for an index cut short.
bool index_says_rotated(std::string_view index);

// True when the index beside the collection `name` exists and says it is rotated. The index
// is opened as any input of the import is (open_input): one that is a FIFO, a device or
// another account's link is no index, and nothing waits on it.
bool rotated_by_index(FileSystem& fs, const std::string& name);

}  // namespace quorlith
