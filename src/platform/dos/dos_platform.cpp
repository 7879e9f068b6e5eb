// The seam on DOS: files through the DOS handle calls, the console on the text screen through
// the video BIOS, the clock from the BIOS tick count. DOS has no links, no file ids and, without
// SHARE, no locks: what stands in for them is said where it is done.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos/dos_calls.h"
#include "platform/host_platform.h"

namespace quorlith {
namespace {

using dos::call_dos;
using dos::call_dos_in;
using dos::call_video;
using dos::Registers;

constexpr std::uint16_t SCREEN_ATTRIBUTE = 0x07;  // light grey on black
constexpr std::uint8_t LAST_WINDOW_ROW = 23;      // row 24; row 25 is never written
// Sharing modes of the open call, from DOS 3 on: readers let everyone in, a writer keeps other
// writers out. Without SHARE, DOS ignores them.
constexpr std::uint16_t READ_DENY_NONE = 0x40;
constexpr std::uint16_t WRITE_DENY_WRITE = 0x21;
constexpr std::uint32_t TICKS_PER_SECOND_ROUNDED_UP = 19;

std::uint8_t major_version() {
  return static_cast<std::uint8_t>(dos::dos_version() & 0xFF);
}

// The code of the call that just failed with `plain` in AX: the extended error code where DOS
// gives one (3.0 and later); DOS 2's plain code otherwise, where every code from 19 up is one
// that the error table cannot tell apart and so reads as a write-protected disk.
int failure_code(std::uint16_t plain) {
  const std::uint16_t code = major_version() >= 3 ? dos::extended_error() : plain;
  if (code == 0) {
    return FAILED_WITHOUT_CODE;
  }
  if (major_version() < 3 && code >= CODE_WRITE_PROTECTED) {
    return CODE_WRITE_PROTECTED;
  }
  return code;
}

std::uint16_t offset_of(const void* data) {
  return static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(data));
}

// One DOS call with a handle in BX and a result in AX; 0 or the failure's code.
int handle_call(Registers& r) {
  call_dos(r);
  return r.carry ? failure_code(r.ax) : 0;
}

std::uint64_t fnv1a(std::string_view text) {
  std::uint64_t hash = 0xCBF29CE484222325;
  for (const char c : text) {
    hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001B3;
  }
  return hash;
}

class DosFileSystem : public FileSystem {
 public:
  int open_read(const std::string& name, int& handle) override {
    return open(name, major_version() >= 3 ? READ_DENY_NONE : 0, handle);
  }

  // A sharing violation means another run has the file: it is tried again until the lock's
  // deadline, as a lock would wait.
  int open_write(const std::string& name, int& handle) override {
    const std::uint32_t start = dos::bios_ticks();
    for (;;) {
      const int code = open(name, major_version() >= 3 ? WRITE_DENY_WRITE : 1, handle);
      const std::uint32_t waited = dos::bios_ticks() - start;
      if (code != CODE_SHARING_VIOLATION ||
          waited > LOCK_WAIT_SECONDS * TICKS_PER_SECOND_ROUNDED_UP) {
        return code;
      }
    }
  }

  int create(const std::string& name, int& handle) override {
    Registers r;
    r.ax = 0x3C00;
    r.cx = 0;  // no attribute
    r.dx = offset_of(name.c_str());
    const int code = handle_call(r);
    handle = r.ax;
    if (code == 0) {
      remember(name, handle);
    }
    return code;
  }

  // DOS has no links and no FIFOs, and a run's board files are never its devices' names.
  int open_board_file(const std::string& name, BoardOpen how, int& handle) override {
    return open_plainly(name, how, handle);
  }

  int read(int handle, unsigned char* buffer, std::size_t size, std::size_t& got) override {
    Registers r;
    r.ax = 0x3F00;
    r.bx = static_cast<std::uint16_t>(handle);
    r.cx = static_cast<std::uint16_t>(size > 0xFFF0 ? 0xFFF0 : size);
    r.dx = offset_of(buffer);
    const int code = handle_call(r);
    got = code == 0 ? r.ax : 0;
    return code;
  }

  int write(int handle, const unsigned char* data, std::size_t size, std::size_t& put) override {
    put = 0;
    while (put < size) {
      const std::size_t piece = size - put > 0xFFF0 ? 0xFFF0 : size - put;
      Registers r;
      r.ax = 0x4000;
      r.bx = static_cast<std::uint16_t>(handle);
      r.cx = static_cast<std::uint16_t>(piece);
      r.dx = offset_of(data + put);
      if (const int code = handle_call(r); code != 0) {
        return code;
      }
      put += r.ax;
      if (r.ax < piece) {
        return 0;  // the disk is full
      }
    }
    return 0;
  }

  // A line is under 64 KiB, so one call writes it whole unless the disk fills.
  int write_far(int handle, FarText data, std::size_t& put) override {
    put = 0;
    Registers r;
    r.ax = 0x4000;
    r.bx = static_cast<std::uint16_t>(handle);
    r.cx = data.length;
    r.dx = data.offset;
    call_dos_in(data.segment, r);
    if (r.carry) {
      return failure_code(r.ax);
    }
    put = r.ax;
    return 0;
  }

  int seek(int handle, std::uint64_t offset) override {
    if (offset > 0xFFFFFFFF) {
      return CODE_ACCESS_DENIED;  // past the largest offset DOS has
    }
    Registers r;
    r.ax = 0x4200;
    r.bx = static_cast<std::uint16_t>(handle);
    r.cx = static_cast<std::uint16_t>(offset >> 16);
    r.dx = static_cast<std::uint16_t>(offset & 0xFFFF);
    return handle_call(r);
  }

  // DOS cuts or extends a file at the position of a write of 0 bytes.
  int set_length(int handle, std::uint64_t length) override {
    if (const int code = seek(handle, length); code != 0) {
      return code;
    }
    Registers r;
    r.ax = 0x4000;
    r.bx = static_cast<std::uint16_t>(handle);
    r.cx = 0;
    return handle_call(r);
  }

  int close(int handle) override {
    for (Opened& opened : opened_) {
      opened.in_use = opened.in_use && opened.handle != handle;
    }
    Registers r;
    r.ax = 0x3E00;
    r.bx = static_cast<std::uint16_t>(handle);
    return handle_call(r);
  }

  // The writer's sharing mode of open_write is the lock: there is nothing more to take.
  int lock_for_writing(int /*handle*/) override { return 0; }

  int identify_handle(int handle, FileId& id) override {
    for (const Opened& opened : opened_) {
      if (opened.handle == handle && opened.in_use) {
        id = opened.id;
        return 0;
      }
    }
    return FAILED_WITHOUT_CODE;
  }

  int identify_name(const std::string& name, FileId& id) override {
    std::string canonical;
    if (const int code = canonical_name(name, canonical); code != 0) {
      return code;
    }
    id = FileId{static_cast<unsigned char>(canonical.empty() ? 0 : canonical[0]), fnv1a(canonical)};
    return 0;
  }

 private:
  // A handle the program opened and the id of the file it leads to, which DOS cannot tell
  // from the handle itself.
  struct Opened {
    int handle = -1;
    bool in_use = false;
    FileId id;
  };

  int open(const std::string& name, std::uint16_t mode, int& handle) {
    Registers r;
    r.ax = static_cast<std::uint16_t>(0x3D00 | mode);
    r.dx = offset_of(name.c_str());
    const int code = handle_call(r);
    handle = r.ax;
    if (code == 0) {
      remember(name, handle);
    }
    return code;
  }

  void remember(const std::string& name, int handle) {
    for (Opened& opened : opened_) {
      if (!opened.in_use || opened.handle == handle) {
        opened.in_use = identify_name(name, opened.id) == 0;
        opened.handle = handle;
        return;
      }
    }
  }

  // The name as DOS itself resolves it (TRUENAME, 60h, DOS 3 and later): drive, every
  // directory, SUBST and JOIN undone. DOS 2 has no such call and no links either, so the
  // name in capitals stands for the file.
  static int canonical_name(const std::string& name, std::string& canonical) {
    char resolved[128] = {};
    if (major_version() >= 3) {
      Registers r;
      r.ax = 0x6000;
      r.si = offset_of(name.c_str());
      r.di = offset_of(resolved);
      if (const int code = handle_call(r); code != 0) {
        return code;
      }
      canonical.assign(resolved);
      return 0;
    }
    canonical = name;
    for (char& c : canonical) {
      c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return 0;
  }

  Opened opened_[8];
};

// The text screen: the cursor and the text window of rows 1 to 24, in attribute 7, written
// one cell at a time through the video BIOS.
class ScreenConsole : public Console {
 public:
  void write_line(std::string_view text) override {
    start();
    if (column_ + text.size() > width_ && text.size() <= width_) {
      next_row();
    }
    for (const char c : text) {
      show(c);
    }
    next_row();
    place_cursor();
  }

  // The run-time error report: its leading line feed is the move to the next row that
  // precedes it; every other byte is shown as a character.
  void write(std::string_view text) override {
    start();
    for (const char c : text) {
      if (c == '\n') {
        next_row();
      } else {
        show(c);
      }
    }
    place_cursor();
  }

 private:
  void start() {
    if (started_) {
      return;
    }
    started_ = true;
    Registers mode;
    mode.ax = 0x0F00;
    call_video(mode);
    width_ = mode.ax >> 8;
    page_ = static_cast<std::uint8_t>(mode.bx >> 8);
    Registers cursor;
    cursor.ax = 0x0300;
    cursor.bx = static_cast<std::uint16_t>(page_ << 8);
    call_video(cursor);
    row_ = static_cast<std::uint8_t>(cursor.dx >> 8);
    column_ = cursor.dx & 0xFF;
    // A cursor left on row 25 is below the window: the window scrolls to make room.
    if (row_ > LAST_WINDOW_ROW) {
      row_ = LAST_WINDOW_ROW;
      scroll();
    }
  }

  void place_cursor() {
    Registers r;
    r.ax = 0x0200;
    r.bx = static_cast<std::uint16_t>(page_ << 8);
    r.dx = static_cast<std::uint16_t>(row_ * 0x100U + column_);  // DH the row, DL the column
    call_video(r);
  }

  void show(char c) {
    place_cursor();
    Registers r;
    r.ax = static_cast<std::uint16_t>(0x0900 | static_cast<unsigned char>(c));
    r.bx = static_cast<std::uint16_t>((page_ << 8) | SCREEN_ATTRIBUTE);
    r.cx = 1;
    call_video(r);
    if (++column_ == width_) {
      next_row();
    }
  }

  void next_row() {
    column_ = 0;
    if (row_ < LAST_WINDOW_ROW) {
      ++row_;
    } else {
      scroll();
    }
  }

  void scroll() {
    Registers r;
    r.ax = 0x0601;
    r.bx = SCREEN_ATTRIBUTE << 8;
    r.cx = 0;
    r.dx = static_cast<std::uint16_t>((LAST_WINDOW_ROW << 8) | (width_ - 1));
    call_video(r);
  }

  bool started_ = false;
  std::size_t width_ = 80;
  std::uint8_t page_ = 0;
  std::uint8_t row_ = 0;
  std::size_t column_ = 0;
};

class BiosClock : public TickSource {
 public:
  std::uint32_t ticks() override { return dos::bios_ticks(); }
};

class DosProcess : public Process {
 public:
  int read_input(unsigned char* buffer, std::size_t size, std::size_t& got) override {
    Registers r;
    r.ax = 0x3F00;
    r.bx = 0;
    r.cx = static_cast<std::uint16_t>(size > 0xFFF0 ? 0xFFF0 : size);
    r.dx = offset_of(buffer);
    const int code = handle_call(r);
    got = code == 0 ? r.ax : 0;
    return code;
  }

  void write_output(std::string_view text) override {
    Registers r;
    r.ax = 0x4000;
    r.bx = 1;
    r.cx = static_cast<std::uint16_t>(text.size());
    r.dx = offset_of(text.data());
    call_dos(r);
  }

  int change_directory(const std::string& path) override {
    Registers r;
    r.ax = 0x3B00;
    r.dx = offset_of(path.c_str());
    return handle_call(r);
  }

  // The segment of the program segment prefix is unique among the programs in memory.
  std::uint32_t process_number() override { return dos::psp_segment(); }
};

// Answers DOS's question after a hardware failure with "fail" (3, DOS 3.1 and later), so the
// call fails with its code and no one is asked to abort, retry or ignore.
asm(R"(
  .section .text
quorlith_critical_error:
  movb $3, %al
  iret
)");

void fail_hardware_errors() {
  // The handler lies in the code segment, which DS has to name for the call.
  asm volatile(
      "push %%ds\n\tpush %%cs\n\tpop %%ds\n\t"
      "movw $quorlith_critical_error, %%dx\n\tmovw $0x2524, %%ax\n\tint $0x21\n\tpop %%ds"
      :
      :
      : "ax", "dx", "memory", "cc");
}

}  // namespace

FileSystem& host_file_system() {
  static DosFileSystem files;
  return files;
}

Console& host_console() {
  static ScreenConsole console;
  return console;
}

TickSource& host_clock() {
  static BiosClock clock;
  return clock;
}

Process& host_process() {
  static DosProcess process;
  return process;
}

void prepare_host_process() {
  const std::uint16_t version = dos::dos_version();
  const bool has_fail = (version & 0xFF) > 3 || ((version & 0xFF) == 3 && (version >> 8) >= 10);
  if (has_fail) {
    fail_hardware_errors();
  }
}

void use_unicode_arguments(int& /*argc*/, char**& /*argv*/) {}

std::size_t base_name_start(std::string_view path) {
  const std::size_t last = path.find_last_of("\\/:");
  return last == std::string_view::npos ? 0 : last + 1;
}

}  // namespace quorlith
