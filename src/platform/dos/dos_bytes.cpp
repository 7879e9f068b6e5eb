/*
 * Plain loops over unsigned bytes that call no library routine. move_bytes hands part of its work
 * to copy_bytes and so depends on the direction in which that one copies; the others stand alone.
 */
#include "platform/dos/dos_bytes.h"

namespace quorlith::dos {

void* copy_bytes(void* to, const void* from, std::size_t size) {
  auto* out = static_cast<unsigned char*>(to);
  const auto* in = static_cast<const unsigned char*>(from);
  for (std::size_t i = 0; i < size; ++i) {
    out[i] = in[i];
  }
  return to;
}

void* move_bytes(void* to, const void* from, std::size_t size) {
  auto* out = static_cast<unsigned char*>(to);
  const auto* in = static_cast<const unsigned char*>(from);
  // With the target at or below the source, an ascending copy reads each byte before it is
  // overwritten, so copy_bytes must keep counting upward. Moving 3 bytes from offset 2 to 1 reads
  // 2, 3, 4 and writes 1, 2, 3.
  if (out <= in) {
    return copy_bytes(to, from, size);
  }
  // The target lies above the source: copied from the end, no byte is overwritten unread.
  for (std::size_t i = size; i > 0; --i) {
    out[i - 1] = in[i - 1];
  }
  return to;
}

void* fill_bytes(void* to, int value, std::size_t size) {
  auto* out = static_cast<unsigned char*>(to);
  for (std::size_t i = 0; i < size; ++i) {
    out[i] = static_cast<unsigned char>(value);
  }
  return to;
}

int compare_bytes(const void* a, const void* b, std::size_t size) {
  const auto* left = static_cast<const unsigned char*>(a);
  const auto* right = static_cast<const unsigned char*>(b);
  for (std::size_t i = 0; i < size; ++i) {
    if (left[i] != right[i]) {
      // The bytes compare as unsigned, so 0x80 ranks above 0x7F.
      return left[i] < right[i] ? -1 : 1;
    }
  }
  return 0;
}

const void* find_byte(const void* bytes, int value, std::size_t size) {
  const auto* in = static_cast<const unsigned char*>(bytes);
  for (std::size_t i = 0; i < size; ++i) {
    // Only the low eight bits of the value count: -1 finds 0xFF.
    if (in[i] == static_cast<unsigned char>(value)) {
      return in + i;
    }
  }
  return nullptr;
}

std::size_t text_length(const char* text) {
  std::size_t length = 0;
  while (text[length] != '\0') {
    ++length;
  }
  return length;
}

}  // namespace quorlith::dos
