/*
 * Fetches the start of a collection's index and leaves the verdict to index_says_rotated; an index
 * that won't open means not rotated.
 */
#include "kit/import/strfile_index.h"

#include <array>
#include <string_view>

#include "kit/common/board_input.h"
#include "kit/common/collection_index.h"

namespace quorlith {

bool rotated_by_index(FileSystem& fs, const std::string& name) {
  int handle = -1;
  if (open_input(fs, name + ".dat", handle) != 0) {
    return false;
  }
  std::array<unsigned char, COLLECTION_INDEX_HEADER> header{};
  std::size_t got = 0;
  std::size_t have = 0;
  // One read may bring only part of the header, so reading repeats until it is full, the file ends
  // or a read fails.
  while (have < header.size() &&
         fs.read(handle, header.data() + have, header.size() - have, got) == 0 && got > 0) {
    have += got;
  }
  fs.close(handle);
  // Only the `have` bytes read are passed, so the array's zero filling never poses as header
  // content.
  return index_says_rotated(std::string_view(reinterpret_cast<const char*>(header.data()), have));
}

}  // namespace quorlith
