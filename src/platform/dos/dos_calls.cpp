/*
 * Wraps DOS and BIOS interrupts and far memory access in inline assembly. Calls that need only
 * general registers fill a Registers and go through call_dos or call_video; those that need
 * another segment register or must keep more registers have assembly of their own. Pointers passed
 * as 16-bit offsets rely on all of the program's data lying in one segment.
 */
#include "platform/dos/dos_calls.h"

namespace quorlith::dos {

// Set by the start-up code from ES at entry, before anything else runs.
extern "C" std::uint16_t quorlith_psp_segment;

void call_dos(Registers& r) {
  std::uint8_t carry = 0;
  // The carry is stored within the same assembly block, because code the compiler places after it
  // may change the flags. The memory clobber is needed since DOS reads and writes buffers that the
  // compiler sees only as numbers in registers.
  asm volatile("int $0x21\n\tsetc %[carry]"
               : "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx), "+S"(r.si),
                 "+D"(r.di), [carry] "=m"(carry)
               :
               : "memory", "cc");
  r.carry = carry != 0;
}

void call_dos_in(std::uint16_t segment, Registers& r) {
  // Neither pop nor mov to a segment register touches the flags, so the carry from DOS is still
  // intact when setc stores it.
  std::uint8_t carry = 0;
  // The segment is read before DS changes, the carry written after DS is back.
  asm volatile("push %%ds\n\tmovw %[segment], %%ds\n\tint $0x21\n\tpop %%ds\n\tsetc %[carry]"
               : "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx), "+S"(r.si),
                 "+D"(r.di), [carry] "=m"(carry)
               : [segment] "m"(segment)
               : "memory", "cc");
  r.carry = carry != 0;
}

void call_video(Registers& r) {
  // Some video BIOSes lose BP while scrolling; it is the frame pointer here.
  asm volatile("push %%bp\n\tint $0x10\n\tpop %%bp"
               : "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx), "+S"(r.si), "+D"(r.di)
               :
               : "memory", "cc");
}

std::uint16_t extended_error() {
  std::uint16_t code = 0;
  // Function 59h wants BX = 0. It also returns an error class, an action and a locus in BX and CX,
  // which are declared lost and dropped; the pops run in reverse order of the pushes and leave the
  // code in AX alone.
  asm volatile(
      "push %%ds\n\tpush %%es\n\tpush %%bp\n\tpush %%si\n\tpush %%di\n\t"
      "movw $0x5900, %%ax\n\txorw %%bx, %%bx\n\tint $0x21\n\t"
      "pop %%di\n\tpop %%si\n\tpop %%bp\n\tpop %%es\n\tpop %%ds"
      : "=a"(code)
      :
      : "bx", "cx", "dx", "memory", "cc");
  return code;
}

std::uint16_t data_segment() {
  std::uint16_t segment = 0;
  asm("movw %%ds, %0" : "=r"(segment));
  return segment;
}

std::uint16_t psp_segment() {
  return quorlith_psp_segment;
}

std::uint16_t peek_word(std::uint16_t segment, std::uint16_t offset) {
  std::uint16_t value = 0;
  // Going through FS leaves DS, and with it the program's own data, in place. The offset is
  // widened to 32 bits because 32-bit addressing accepts any general register as base, and its
  // upper half must be zero to stay within the segment.
  asm volatile("movw %w1, %%fs\n\tmovw %%fs:(%k2), %0"
               : "=r"(value)
               : "r"(segment), "r"(std::uint32_t{offset})
               : "memory");
  return value;
}

std::uint32_t peek_dword(std::uint16_t segment, std::uint16_t offset) {
  std::uint32_t value = 0;
  asm volatile("movw %w1, %%fs\n\tmovl %%fs:(%k2), %0"
               : "=r"(value)
               : "r"(segment), "r"(std::uint32_t{offset})
               : "memory");
  return value;
}

void poke_dword(std::uint16_t segment, std::uint16_t offset, std::uint32_t value) {
  asm volatile("movw %w0, %%fs\n\tmovl %2, %%fs:(%k1)"
               :
               : "r"(segment), "r"(std::uint32_t{offset}), "r"(value)
               : "memory");
}

void copy_from_far(void* to, std::uint16_t segment, std::uint16_t offset, std::uint16_t size) {
  auto target = static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(to));
  // rep movsb copies from DS:SI to ES:DI, so only DS is switched; ES already names the data
  // segment. A size of 0 copies nothing, and the direction flag is taken to be clear, as in the
  // other far copies.
  asm volatile("push %%ds\n\tmovw %w3, %%ds\n\trep movsb\n\tpop %%ds"
               : "+S"(offset), "+D"(target), "+c"(size)
               : "r"(segment)
               : "memory");
}

void copy_to_far(std::uint16_t segment, std::uint16_t offset, const void* from,
                 std::uint16_t size) {
  auto source = static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(from));
  // The mirror case: DS already names the source, so only ES is switched.
  asm volatile("push %%es\n\tmovw %w3, %%es\n\trep movsb\n\tpop %%es"
               : "+S"(source), "+D"(offset), "+c"(size)
               : "r"(segment)
               : "memory");
}

void copy_far(std::uint16_t to_segment, std::uint16_t to_offset, std::uint16_t from_segment,
              std::uint16_t from_offset, std::uint16_t size) {
  // Both segments change here, so the operands are held in registers, which stay readable whatever
  // DS holds.
  asm volatile(
      "push %%ds\n\tpush %%es\n\tmovw %w3, %%es\n\tmovw %w4, %%ds\n\trep movsb\n\t"
      "pop %%es\n\tpop %%ds"
      : "+S"(from_offset), "+D"(to_offset), "+c"(size)
      : "r"(to_segment), "r"(from_segment)
      : "memory");
}

std::uint16_t take_paragraphs(std::uint16_t paragraphs) {
  Registers r;
  r.ax = 0x4800;
  r.bx = paragraphs;
  call_dos(r);
  // On failure AX holds an error code, not a segment, so it is passed on only when the carry is
  // clear.
  return r.carry ? 0 : r.ax;
}

// 4Ah and 49h name the block in ES, which is the data segment again when the call returns.
bool resize_paragraphs(std::uint16_t segment, std::uint16_t paragraphs) {
  std::uint16_t ax = 0x4A00;
  std::uint8_t carry = 0;
  // BX is an in-and-out operand because DOS overwrites it on failure with the largest size
  // possible; that figure is dropped.
  asm volatile("push %%es\n\tmovw %w[segment], %%es\n\tint $0x21\n\tsetc %[carry]\n\tpop %%es"
               : "+a"(ax), "+b"(paragraphs), [carry] "=m"(carry)
               : [segment] "r"(segment)
               : "cx", "dx", "memory", "cc");
  return carry == 0;
}

void give_paragraphs(std::uint16_t segment) {
  std::uint16_t ax = 0x4900;
  // The carry is not looked at, so a caller learns nothing of a refusal by DOS.
  asm volatile("push %%es\n\tmovw %w1, %%es\n\tint $0x21\n\tpop %%es"
               : "+a"(ax)
               : "r"(segment)
               : "memory", "cc");
}

std::uint32_t bios_ticks() {
  return peek_dword(0x0040, 0x006C);
}

std::uint16_t dos_version() {
  Registers r;
  r.ax = 0x3000;
  call_dos(r);
  // DOS 3.30 gives 0x1E03: 3 in the low byte, 30 in the high.
  return r.ax;
}

void print_dollar_text(const char* text) {
  Registers r;
  r.ax = 0x0900;
  r.dx = static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(text));
  call_dos(r);
}

void end_process(std::uint8_t status) {
  Registers r;
  // The status travels in AL beside the function number: status 2 makes 0x4C02.
  r.ax = static_cast<std::uint16_t>(0x4C00 | status);
  call_dos(r);
  __builtin_unreachable();
}

void end_under_dos_1() {
  // The far return pops offset 0, then the prefix's segment, and so jumps to the int 20h there.
  // That interrupt needs CS to be the prefix's segment, which the jump provides.
  asm volatile("pushw %w0\n\tpushw $0\n\tlretw" : : "r"(quorlith_psp_segment));
  __builtin_unreachable();
}

}  // namespace quorlith::dos
