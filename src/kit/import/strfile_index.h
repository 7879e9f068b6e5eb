// The index that the Unix tools keep beside a collection FILE as FILE.dat
// (kit/common/collection_index.h), which the import reads for one flag alone: whether the
// collection is rotated by 13 letters.
#pragma once

#include <string>

#include "platform/platform.h"

namespace quorlith {

// True when the index beside the collection `name` exists and says it is rotated. The index
// is opened as any input of the import is (open_input): one that is a FIFO, a device or
// another account's link is no index, and nothing waits on it.
bool rotated_by_index(FileSystem& fs, const std::string& name);

}  // namespace quorlith
