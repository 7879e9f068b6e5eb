#include "kit/import/strfile_index.h"

#include <array>
#include <cstdint>

#include "kit/common/board_input.h"

namespace quorlith {
namespace {

constexpr std::size_t HEADER_SIZE = 24;
constexpr std::size_t FLAGS_AT = 16;
constexpr std::uint32_t ROTATED = 0x4;

std::uint32_t big_endian_word(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  }
  return value;
}

}  // namespace

bool index_says_rotated(std::string_view index) {
  return index.size() >= FLAGS_AT + 4 && (big_endian_word(index, FLAGS_AT) & ROTATED) != 0;
}

bool rotated_by_index(FileSystem& fs, const std::string& name) {
  int handle = -1;
  if (open_input(fs, name + ".dat", handle) != 0) {
    return false;
  }
  std::array<unsigned char, HEADER_SIZE> header{};
  std::size_t got = 0;
  std::size_t have = 0;
  while (have < header.size() &&
         fs.read(handle, header.data() + have, header.size() - have, got) == 0 && got > 0) {
    have += got;
  }
  fs.close(handle);
  return index_says_rotated(std::string_view(reinterpret_cast<const char*>(header.data()), have));
}

}  // namespace quorlith
