// The block of the sysop's tools: the most bytes they hand the file system in one read or
// write, and the pieces they pass on.
#pragma once

#include <cstddef>

namespace quorlith {

// 64 KiB: a collection or a fortune file of many megabytes goes through in a few hundred
// calls, while what a tool holds of a file at a time stays one block, whatever its size. The
// program's own 128-byte read block is another matter: it fixes the reads that a run makes.
inline constexpr std::size_t KIT_BLOCK = 65536;

}  // namespace quorlith
