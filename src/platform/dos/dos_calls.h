// The DOS and BIOS calls of the DOS build, each one software interrupt: DOS through int 21h,
// the text screen through int 10h, the tick count and the screen's cells read from the BIOS
// data area and video memory. The program runs in real mode with DS = ES = SS, its data
// segment; a call that changes a segment register restores it before it returns.
#pragma once

#include <cstdint>

namespace quorlith::dos {

// The registers a call passes and returns, and the carry flag that DOS sets on a failure.
struct Registers {
  std::uint16_t ax = 0;
  std::uint16_t bx = 0;
  std::uint16_t cx = 0;
  std::uint16_t dx = 0;
  std::uint16_t si = 0;
  std::uint16_t di = 0;
  bool carry = false;
};

void call_dos(Registers& registers);    // int 21h
void call_video(Registers& registers);  // int 10h
// int 21h with DS = `segment` for the call: a call whose DS:DX names bytes outside the
// program's data segment.
void call_dos_in(std::uint16_t segment, Registers& registers);

// The extended error code of the last failing DOS call (59h, DOS 3 and later). The call
// destroys DS, ES, SI, DI and BP, which are kept around it.
std::uint16_t extended_error();

// The segment of the program's data, and that of its program segment prefix.
std::uint16_t data_segment();
std::uint16_t psp_segment();

// Far memory: a 16-bit word or a 32-bit double word at segment:offset, or bytes copied there.
std::uint16_t peek_word(std::uint16_t segment, std::uint16_t offset);
std::uint32_t peek_dword(std::uint16_t segment, std::uint16_t offset);
void poke_dword(std::uint16_t segment, std::uint16_t offset, std::uint32_t value);
void copy_from_far(void* to, std::uint16_t segment, std::uint16_t offset, std::uint16_t size);
void copy_to_far(std::uint16_t segment, std::uint16_t offset, const void* from, std::uint16_t size);
void copy_far(std::uint16_t to_segment, std::uint16_t to_offset, std::uint16_t from_segment,
              std::uint16_t from_offset, std::uint16_t size);

// Memory blocks of DOS, in 16-byte paragraphs: take (48h) gives a block's segment or 0 when
// DOS has no block that large; resize (4Ah) grows or shrinks one in place; give (49h) hands
// it back.
std::uint16_t take_paragraphs(std::uint16_t paragraphs);
bool resize_paragraphs(std::uint16_t segment, std::uint16_t paragraphs);
void give_paragraphs(std::uint16_t segment);

// The BIOS count of timer ticks since midnight at 0040:006C, in one read: a 32-bit load is
// one instruction, which the timer interrupt cannot split.
std::uint32_t bios_ticks();

// The DOS version: the major number in the low byte, the minor in the high; 0 under DOS 1.
std::uint16_t dos_version();

// Shows a text ending in "$" on standard output (09h, which DOS 1 has too).
void print_dollar_text(const char* text);

// Ends the program with `status` (4Ch); under DOS 1, which lacks 4Ch, through the int 20h at
// the start of the program segment prefix, which gives no status.
[[noreturn]] void end_process(std::uint8_t status);
[[noreturn]] void end_under_dos_1();

}  // namespace quorlith::dos
