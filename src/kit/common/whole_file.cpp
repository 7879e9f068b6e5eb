/*
 * Reads a file in chunks into a string until a read returns no bytes.
 */
#include "kit/common/whole_file.h"

#include <array>
#include <cstddef>

namespace quorlith {
namespace {

constexpr std::size_t CHUNK_SIZE = 65536;

}  // namespace

int read_whole_file(FileSystem& fs, const std::string& name, std::string& bytes) {
  int handle = -1;
  if (const int code = fs.open_read(name, handle); code != 0) {
    return code;
  }
  bytes.clear();
  std::array<unsigned char, CHUNK_SIZE> chunk{};
  for (;;) {
    std::size_t got = 0;
    if (const int code = fs.read(handle, chunk.data(), chunk.size(), got); code != 0) {
      // Closes the handle but returns the read error, not the result of closing. `bytes` then
      // holds what was read before the failure.
      fs.close(handle);
      return code;
    }
    if (got == 0) {
      break;
    }
    bytes.append(reinterpret_cast<const char*>(chunk.data()), got);
  }
  return fs.close(handle);
}

}  // namespace quorlith
