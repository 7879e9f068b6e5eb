// The start of the DOS program, before main: the .EXE's header points here. The loader gives
// CS the code segment and SS:SP a small stack inside the load image, DS and ES the program
// segment prefix. The start makes DS = ES = SS, refuses DOS 1 and too little memory, clears
// the uninitialised data, moves the stack to the top of the 64 KiB data segment, gives back the
// memory past it, runs the constructors of static objects, splits the command tail into
// arguments and calls main; main's result is the exit status, the ERRORLEVEL.
#include <cstdint>

#include "platform/dos/dos_calls.h"
#include "platform/dos/dos_heap.h"
#include "platform/dos/dos_layout.h"
#include "platform/dos/far_line.h"

int main(int argc, char** argv);

extern "C" {
std::uint16_t quorlith_psp_segment = 1;  // in the load image, so set before the clearing
unsigned char quorlith_start_stack[quorlith::dos::START_STACK_SIZE]
    __attribute__((aligned(16))) = {1};
// The linker script's names (dos_exe.ld) for the constructors' table and the end of the data.
// NOLINTBEGIN(bugprone-reserved-identifier,readability-identifier-naming)
extern void (*__init_array_start[])();
extern void (*__init_array_end[])();
extern unsigned char __bss_end[];
// NOLINTEND(bugprone-reserved-identifier,readability-identifier-naming)
int quorlith_refusal();
int quorlith_start();
}

asm(R"(
  .section .text.start, "ax"
  .globl _start
_start:
  movw %ss, %ax
  movw %ax, %ds
  movw %es, %bx
  movw %ax, %es
  movzwl %sp, %esp
  movw %bx, quorlith_psp_segment
  cld
  calll quorlith_refusal
  testw %ax, %ax
  jnz 1f
  movw $__bss_start, %di
  movw $__bss_end, %cx
  subw %di, %cx
  xorb %al, %al
  rep stosb
  movl $0xFFF0, %esp
  calll quorlith_start
1:
  movb $0x4C, %ah
  int $0x21
)");

namespace quorlith::dos {
namespace {

constexpr std::uint16_t DATA_SEGMENT_PARAGRAPHS = 0x1000;  // 64 KiB
constexpr std::uint16_t PSP_MEMORY_TOP = 0x0002;           // the segment past the memory given
constexpr std::uint16_t PSP_COMMAND_TAIL = 0x0080;
constexpr int MAX_ARGUMENTS = 40;

char command_tail[128];
char* arguments[MAX_ARGUMENTS + 2];
char program_name[] = "QUORLITH";

int split_command_tail() {
  copy_from_far(command_tail, psp_segment(), PSP_COMMAND_TAIL, sizeof command_tail);
  const std::uint8_t length = static_cast<std::uint8_t>(command_tail[0]);
  char* const text = command_tail + 1;
  text[length < 126 ? length : 126] = '\0';
  int count = 0;
  arguments[count++] = program_name;
  for (char* c = text; *c != '\0' && count <= MAX_ARGUMENTS;) {
    while (*c == ' ' || *c == '\t') {
      *c++ = '\0';
    }
    if (*c == '\0' || *c == '\r') {
      break;
    }
    arguments[count++] = c;
    while (*c != '\0' && *c != ' ' && *c != '\t' && *c != '\r') {
      ++c;
    }
    if (*c == '\r') {
      *c = '\0';
    }
  }
  arguments[count] = nullptr;
  return count;
}

// Gives DOS back the memory past the data segment (4Ah): what the loader granted beyond it
// serves the line buffers and any other program.
void keep_only_what_is_needed() {
  Registers r;
  r.ax = 0x4A00;
  r.bx = static_cast<std::uint16_t>(data_segment() + DATA_SEGMENT_PARAGRAPHS - psp_segment());
  asm volatile("movw %w0, %%es" : : "r"(psp_segment()) : "memory");
  call_dos(r);
  asm volatile("movw %w0, %%es" : : "r"(data_segment()) : "memory");
}

#if defined(QUORLITH_DOS_MEASURE)
// A measuring build (QUORLITH_DOS_MEASURE) fills the unused stack with a pattern and, at the
// end, leaves the deepest use of the stack and the most of the free store in use at once in
// the BIOS's intra-application area, 0040:00F0, where DOSCASE /M reads them.
constexpr unsigned char STACK_PATTERN = 0xA5;
constexpr std::uint16_t MEASURE_OFFSET = 0x00F0;

unsigned char* stack_bottom() {
  return reinterpret_cast<unsigned char*>(STACK_TOP - STACK_SIZE);
}

void mark_stack() {
  unsigned char here = 0;
  for (unsigned char* byte = stack_bottom(); byte + 64 < &here; ++byte) {
    *byte = STACK_PATTERN;
  }
}

void report_measures() {
  const unsigned char* byte = stack_bottom();
  while (*byte == STACK_PATTERN) {
    ++byte;
  }
  const auto depth = static_cast<std::uint32_t>(STACK_TOP - reinterpret_cast<std::uintptr_t>(byte));
  poke_dword(0x0040, MEASURE_OFFSET, depth);
  poke_dword(0x0040, MEASURE_OFFSET + 4, static_cast<std::uint32_t>(heap().high_water()));
  poke_dword(0x0040, MEASURE_OFFSET + 8, far_line_high_water());
}
#else
void mark_stack() {}
void report_measures() {}
#endif

}  // namespace
}  // namespace quorlith::dos

extern "C" int quorlith_refusal() {
  using namespace quorlith::dos;
  if ((dos_version() & 0xFF) < 2) {
    print_dollar_text("Requires DOS 2/3.XX$");
    end_under_dos_1();
  }
  const std::uint16_t top = peek_word(psp_segment(), PSP_MEMORY_TOP);
  if (top < data_segment() || top - data_segment() < DATA_SEGMENT_PARAGRAPHS) {
    print_dollar_text("Program too big$");
    return 1;
  }
  return 0;
}

extern "C" int quorlith_start() {
  using namespace quorlith::dos;
  keep_only_what_is_needed();
  start_heap();
  mark_stack();
  for (void (**constructor)() = __init_array_start; constructor != __init_array_end;
       ++constructor) {
    (*constructor)();
  }
  const int count = split_command_tail();
  const int status = main(count, arguments);
  report_measures();
  return status;
}
