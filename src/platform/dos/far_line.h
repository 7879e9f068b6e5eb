// The DOS program's text lines outside its data segment. One 64 KiB segment holds the data,
// the free store and the stack, and a run may hold four lines of the longest length at once,
// so every line's bytes live in a block of memory that the program takes from DOS (48h),
// grows (4Ah) and gives back (49h). A line is at most 32,750 bytes, so it always fits in one
// block and is reached through one segment.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quorlith {

// A line's bytes in far memory: `length` bytes from segment:offset. Valid while the block
// that holds them is.
struct FarText {
  std::uint16_t segment = 0;
  std::uint16_t offset = 0;
  std::uint16_t length = 0;

  std::size_t size() const { return length; }
  bool empty() const { return length == 0; }
};

// Copies `size` bytes of `text` from its byte `from` to the near bytes at `to`.
void copy_far_text(FarText text, std::size_t from, char* to, std::size_t size);

// True when the far line holds exactly the bytes of `near`.
bool far_equals(FarText far, std::string_view near);

// A line of the program's own: its bytes in a DOS memory block it owns, which grows as the
// line does. Moves, never copies.
class FarLine {
 public:
  FarLine() = default;
  FarLine(const FarLine&) = delete;
  FarLine& operator=(const FarLine&) = delete;
  FarLine(FarLine&& other) noexcept;
  FarLine& operator=(FarLine&& other) noexcept;
  ~FarLine();

  // Empties the line; its block stays for the next one.
  void clear() { length_ = 0; }
  // Appends the bytes of `piece`; false when DOS has no memory for them, with the line as
  // it was.
  [[nodiscard]] bool append(std::string_view piece);
  // Makes the line a copy of `text`; false when DOS has no memory for it.
  [[nodiscard]] bool assign(FarText text);

  bool empty() const { return length_ == 0; }
  FarText text() const { return FarText{segment_, 0, length_}; }
  operator FarText() const { return text(); }  // NOLINT(google-explicit-constructor)

 private:
  bool reserve(std::size_t size);
  void release();

  std::uint16_t segment_ = 0;     // 0 while no block is held
  std::uint16_t paragraphs_ = 0;  // the block's size in 16-byte paragraphs
  std::uint16_t length_ = 0;
};

// The most bytes of DOS memory that far lines held at once, each block's 16-byte header
// included: the memory a run needs beyond its program.
std::uint32_t far_line_high_water();

// The paragraphs of the block that a line of `current` paragraphs takes to hold `size`
// bytes: it doubles, from a read block's size, so that a line read piece by piece is moved
// only a few times, and it never passes the one segment that the longest line fits in.
// 0 when `size` does not fit one segment.
std::uint16_t far_line_paragraphs(std::uint16_t current, std::size_t size);

}  // namespace quorlith
