// DOSCASE.EXE, the DOS half of the end-to-end tests: runs one case of the DOS program at a
// pinned tick and records what it left.
//
//   DOSCASE [/M] [/K kilobytes] tick columns program [arguments]
//
// With /M, the figures that a measuring build of the program leaves at 0040:00F0 (its deepest
// stack, its free store's peak and the most memory its far lines held, in bytes) are written
// to MEASURE.TXT.
// With /K, all of DOS's free memory but `kilobytes` is held for the length of the run, which
// leaves the program less than it needs.
// Sets the colour text mode of 40 or 80 columns, which clears the screen, stops the timer interrupt
// at the interrupt controller and writes `tick` (decimal) to the BIOS count at 0040:006C, so every
// read of the clock in the run gives it; runs `program` (int 21h, 4B00h), starts the timer again,
// then writes SCREEN.TXT, the 25 rows of the text screen as characters (trailing blanks dropped, CR
// LF after each), and STATUS.TXT, the program's exit status (4Dh) in decimal. A tick of "-" leaves
// the clock running. Its own exit status is 0, or 1 when the program could not be run.
#include <cstdint>
#include <string_view>

#include "platform/dos/dos_calls.h"

namespace {

using quorlith::dos::call_dos;
using quorlith::dos::call_video;
using quorlith::dos::Registers;

constexpr std::uint16_t VIDEO_SEGMENT = 0xB800;
constexpr int SCREEN_ROWS = 25;

std::uint16_t offset_of(const void* data) {
  return static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(data));
}

// The parameter block of 4B00h: the environment (0, the caller's), the command tail and the
// two FCBs as far pointers.
struct ExecBlock {
  std::uint16_t environment;
  std::uint16_t tail_offset;
  std::uint16_t tail_segment;
  std::uint16_t fcb1_offset;
  std::uint16_t fcb1_segment;
  std::uint16_t fcb2_offset;
  std::uint16_t fcb2_segment;
} __attribute__((packed));

extern "C" {
std::uint16_t doscase_exec_result = 0;
std::uint8_t doscase_exec_failed = 0;
void doscase_exec(std::uint16_t name, std::uint16_t block);
}

// DOS 2 and 3 keep no register across 4B00h but CS and IP; SS and SP are kept in the code
// segment, the one segment known on return.
asm(R"(
  .section .text
  .globl doscase_exec
doscase_exec:
  pushal
  push %ds
  push %es
  movw %ss, %cs:saved_ss
  movw %sp, %cs:saved_sp
  movw 40(%esp), %dx
  movw 44(%esp), %bx
  movw $0x4B00, %ax
  int $0x21
  cli
  movw %cs:saved_ss, %ss
  movw %cs:saved_sp, %sp
  sti
  pop %es
  pop %ds
  setc doscase_exec_failed
  movw %ax, doscase_exec_result
  popal
  retl
saved_ss: .word 0
saved_sp: .word 0
)");

// Modes 1 and 3: colour text of 40 or 80 columns and 25 rows.
void set_text_mode(std::uint32_t columns) {
  Registers mode;
  mode.ax = columns == 40 ? 0x0001 : 0x0003;
  call_video(mode);
}

void set_timer_interrupt(bool enabled) {
  asm volatile(
      "cli\n\tinb $0x21, %%al\n\t"
      "andb $0xFE, %%al\n\torb %b0, %%al\n\toutb %%al, $0x21\n\tsti"
      :
      : "q"(static_cast<std::uint8_t>(enabled ? 0 : 1))
      : "al", "memory");
}

void pin_tick(std::uint32_t tick) {
  set_timer_interrupt(false);
  asm volatile("cli" ::: "memory");
  quorlith::dos::poke_dword(0x0040, 0x006C, tick);
  asm volatile("sti" ::: "memory");
}

std::uint32_t decimal_value(std::string_view text) {
  std::uint32_t value = 0;
  for (const char c : text) {
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
  }
  return value;
}

int create_file(const char* name) {
  Registers r;
  r.ax = 0x3C00;
  r.dx = offset_of(name);
  call_dos(r);
  return r.carry ? -1 : r.ax;
}

void write_bytes(int handle, const char* data, std::size_t size) {
  Registers r;
  r.ax = 0x4000;
  r.bx = static_cast<std::uint16_t>(handle);
  r.cx = static_cast<std::uint16_t>(size);
  r.dx = offset_of(data);
  call_dos(r);
}

void close_file(int handle) {
  Registers r;
  r.ax = 0x3E00;
  r.bx = static_cast<std::uint16_t>(handle);
  call_dos(r);
}

void write_screen() {
  const std::uint16_t width = quorlith::dos::peek_word(0x0040, 0x004A);
  const int handle = create_file("SCREEN.TXT");
  char row[260];
  for (int y = 0; y < SCREEN_ROWS; ++y) {
    std::size_t length = 0;
    for (std::uint16_t x = 0; x < width; ++x) {
      const auto cell = static_cast<std::uint16_t>((y * width + x) * 2);
      row[length++] = static_cast<char>(quorlith::dos::peek_word(VIDEO_SEGMENT, cell) & 0xFF);
    }
    while (length > 0 && row[length - 1] == ' ') {
      --length;
    }
    row[length++] = '\r';
    row[length++] = '\n';
    write_bytes(handle, row, length);
  }
  close_file(handle);
}

void write_status(std::uint8_t status) {
  char digits[4];
  std::size_t length = 0;
  if (status >= 100) {
    digits[length++] = static_cast<char>('0' + status / 100);
  }
  if (status >= 10) {
    digits[length++] = static_cast<char>('0' + status / 10 % 10);
  }
  digits[length++] = static_cast<char>('0' + status % 10);
  const int handle = create_file("STATUS.TXT");
  write_bytes(handle, digits, length);
  close_file(handle);
}

}  // namespace

// Takes all free memory but `kilobytes` (48h): a first call learns the largest block.
void hold_memory_but(std::uint32_t kilobytes) {
  Registers largest;
  largest.ax = 0x4800;
  largest.bx = 0xFFFF;
  call_dos(largest);
  const std::uint32_t keep = kilobytes * 64;  // paragraphs
  if (largest.bx > keep) {
    Registers take;
    take.ax = 0x4800;
    take.bx = static_cast<std::uint16_t>(largest.bx - keep);
    call_dos(take);
  }
}

void write_decimal(int handle, std::uint32_t value) {
  char digits[12];
  std::size_t start = sizeof digits;
  do {
    digits[--start] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  write_bytes(handle, digits + start, sizeof digits - start);
}

void write_measures() {
  const int handle = create_file("MEASURE.TXT");
  write_bytes(handle, "stack ", 6);
  write_decimal(handle, quorlith::dos::peek_dword(0x0040, 0x00F0));
  write_bytes(handle, "\r\nheap ", 7);
  write_decimal(handle, quorlith::dos::peek_dword(0x0040, 0x00F4));
  write_bytes(handle, "\r\nfar ", 6);
  write_decimal(handle, quorlith::dos::peek_dword(0x0040, 0x00F8));
  write_bytes(handle, "\r\n", 2);
  close_file(handle);
}

int main(int argc, char** argv) {
  bool measure = false;
  if (argc > 1 && std::string_view(argv[1]) == "/M") {
    measure = true;
    --argc;
    ++argv;
  }
  if (argc > 2 && std::string_view(argv[1]) == "/K") {
    hold_memory_but(decimal_value(argv[2]));
    argc -= 2;
    argv += 2;
  }
  if (argc < 4) {
    return 1;
  }
  // The command tail: a count byte, the arguments after the program's name, CR.
  static char tail[128];
  std::size_t length = 0;
  for (int i = 4; i < argc && length < 120; ++i) {
    tail[1 + length++] = ' ';
    for (const char* c = argv[i]; *c != '\0' && length < 120; ++c) {
      tail[1 + length++] = *c;
    }
  }
  tail[0] = static_cast<char>(length);
  tail[1 + length] = '\r';
  static char fcb[16];
  const std::uint16_t segment = quorlith::dos::data_segment();
  static ExecBlock block;
  block = ExecBlock{0, offset_of(tail), segment, offset_of(fcb), segment, offset_of(fcb), segment};

  set_text_mode(decimal_value(argv[2]));
  const std::string_view tick = argv[1];
  if (tick != "-") {
    pin_tick(decimal_value(tick));
  }
  doscase_exec(offset_of(argv[3]), offset_of(&block));
  set_timer_interrupt(true);
  if (doscase_exec_failed != 0) {
    return 1;
  }
  Registers status;
  status.ax = 0x4D00;
  call_dos(status);
  write_screen();
  write_status(static_cast<std::uint8_t>(status.ax & 0xFF));
  if (measure) {
    write_measures();
  }
  return 0;
}
