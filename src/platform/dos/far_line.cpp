// A far line's block is taken from DOS when the line first needs bytes and grown in place
// when DOS can (4Ah); otherwise a larger block is taken, the line moved into it and the old
// one given back, so a line that cannot grow stays whole.
#include "platform/dos/far_line.h"

#include <cstdint>
#include <utility>

#include "platform/dos/dos_calls.h"

namespace quorlith {
namespace {

constexpr std::size_t PARAGRAPH = 16;
constexpr std::size_t COMPARE_PIECE = 64;

// Paragraphs of DOS memory the far lines hold, a block's header paragraph included.
std::uint32_t paragraphs_held = 0;
std::uint32_t most_paragraphs_held = 0;

void hold(std::uint32_t more, std::uint32_t fewer) {
  paragraphs_held = paragraphs_held + more - fewer;
  most_paragraphs_held =
      paragraphs_held > most_paragraphs_held ? paragraphs_held : most_paragraphs_held;
}

}  // namespace

std::uint32_t far_line_high_water() {
  return most_paragraphs_held * PARAGRAPH;
}

void copy_far_text(FarText text, std::size_t from, char* to, std::size_t size) {
  dos::copy_from_far(to, text.segment, static_cast<std::uint16_t>(text.offset + from),
                     static_cast<std::uint16_t>(size));
}

bool far_equals(FarText far, std::string_view near) {
  if (far.size() != near.size()) {
    return false;
  }
  char piece[COMPARE_PIECE];
  for (std::size_t done = 0; done < near.size(); done += COMPARE_PIECE) {
    const std::size_t size =
        near.size() - done < COMPARE_PIECE ? near.size() - done : COMPARE_PIECE;
    copy_far_text(far, done, piece, size);
    if (near.substr(done, size) != std::string_view(piece, size)) {
      return false;
    }
  }
  return true;
}

FarLine::FarLine(FarLine&& other) noexcept
    : segment_(std::exchange(other.segment_, 0)),
      paragraphs_(std::exchange(other.paragraphs_, 0)),
      length_(std::exchange(other.length_, 0)) {}

FarLine& FarLine::operator=(FarLine&& other) noexcept {
  if (this != &other) {
    release();
    segment_ = std::exchange(other.segment_, 0);
    paragraphs_ = std::exchange(other.paragraphs_, 0);
    length_ = std::exchange(other.length_, 0);
  }
  return *this;
}

FarLine::~FarLine() {
  release();
}

void FarLine::release() {
  if (segment_ != 0) {
    dos::give_paragraphs(segment_);
    hold(0, paragraphs_ + 1U);
  }
  segment_ = 0;
  paragraphs_ = 0;
  length_ = 0;
}

bool FarLine::reserve(std::size_t size) {
  if (size <= std::size_t{paragraphs_} * PARAGRAPH) {
    return true;
  }
  const std::uint16_t paragraphs = far_line_paragraphs(paragraphs_, size);
  if (paragraphs == 0) {
    return false;
  }
  if (segment_ != 0) {
    if (dos::resize_paragraphs(segment_, paragraphs)) {
      hold(paragraphs, paragraphs_);
      paragraphs_ = paragraphs;
      return true;
    }
    // A grow that fails leaves the block as large as DOS could make it, which may be all the
    // memory there is: it is brought back to its size before a block is looked for elsewhere.
    static_cast<void>(dos::resize_paragraphs(segment_, paragraphs_));
  }
  const std::uint16_t segment = dos::take_paragraphs(paragraphs);
  if (segment == 0) {
    return false;
  }
  hold(paragraphs + 1U, 0);
  if (segment_ != 0) {
    dos::copy_far(segment, 0, segment_, 0, length_);
    dos::give_paragraphs(segment_);
    hold(0, paragraphs_ + 1U);
  }
  segment_ = segment;
  paragraphs_ = paragraphs;
  return true;
}

bool FarLine::append(std::string_view piece) {
  if (piece.empty()) {
    return true;
  }
  if (!reserve(length_ + piece.size())) {
    return false;
  }
  dos::copy_to_far(segment_, length_, piece.data(), static_cast<std::uint16_t>(piece.size()));
  length_ = static_cast<std::uint16_t>(length_ + piece.size());
  return true;
}

bool FarLine::assign(FarText text) {
  length_ = 0;
  if (!reserve(text.size())) {
    return false;
  }
  if (!text.empty()) {
    dos::copy_far(segment_, 0, text.segment, text.offset, text.length);
  }
  length_ = text.length;
  return true;
}

}  // namespace quorlith
