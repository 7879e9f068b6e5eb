// The real platform on Windows: files through the Win32 handle calls, the console on standard
// error, and the tick count from the local time of day. Every byte goes through ReadFile and
// WriteFile as it is, standard error included: the C runtime's text mode, which would turn
// LF into CR LF and end a file at 0x1A, is never in the way.
//
// File names are used as written: the bytes of a name are taken in the process's ANSI code
// page, the code page in which the command line reaches main, so a name given to a tool
// names the same file when the tool opens it. Windows matches names without regard to
// capitals, as DOS did: "VPQ.TXT" is found when "vpq.txt" is asked for.
//
// This header needs no Windows header: a handle travels as the number of the seam, and the
// conversions below are the one place that knows both forms.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"
#include "platform/ticks_of_day.h"

namespace quorlith {

// Files through CreateFileW, ReadFile, WriteFile, SetFilePointerEx, SetEndOfFile and
// CloseHandle; positions and lengths are 64-bit. The writer's lock is LockFileEx over one
// byte far beyond the end of any file, so readers, who never read that far, are not kept
// out; files are identified by GetFileInformationByHandle.
class Win32FileSystem : public FileSystem {
 public:
  // `lock_wait_milliseconds` is how long lock_for_writing waits for another writer; only the
  // tests give a shorter wait than the board's.
  explicit Win32FileSystem(std::uint32_t lock_wait_milliseconds = LOCK_WAIT_SECONDS * 1000)
      : lock_wait_milliseconds_(lock_wait_milliseconds) {}
  int open_read(const std::string& name, int& handle) override;
  int open_write(const std::string& name, int& handle) override;
  int create(const std::string& name, int& handle) override;
  int read(int handle, unsigned char* buffer, std::size_t size, std::size_t& got) override;
  int write(int handle, const unsigned char* data, std::size_t size, std::size_t& put) override;
  int seek(int handle, std::uint64_t offset) override;
  int set_length(int handle, std::uint64_t length) override;
  int close(int handle) override;
  int lock_for_writing(int handle) override;
  int identify_handle(int handle, FileId& id) override;
  int identify_name(const std::string& name, FileId& id) override;

 private:
  std::uint32_t lock_wait_milliseconds_;
};

// Console lines on standard error, each followed by "\n"; standard output stays unused.
class Win32Console : public Console {
 public:
  void write_line(std::string_view text) override;
  void write(std::string_view text) override;
};

// Ticks from the local time of day (the precise system time in the local time zone).
class Win32LocalClock : public TickSource {
 public:
  std::uint32_t ticks() override;
};

// The DOS extended error code for a Win32 error code (GetLastError) of a failed call. Codes
// 1 to 33 are the DOS codes themselves and pass unchanged, and so do the codes above that
// DOS knows too (80, a file of the name exists); the Win32 codes that only say the same as
// a DOS code in other words are given that code; 0 is FAILED_WITHOUT_CODE.
int extended_code_for_system_error(std::uint32_t error);

// True for the Win32 codes of a full disk (39 and 112), which a write reports as the short
// write the file layer turns into "disk full".
bool is_disk_full_error(std::uint32_t error);

// Ticks for a local time given as a FILETIME count: 100-nanosecond intervals since
// midnight at the start of 1 January 1601, in the local time zone.
std::uint32_t ticks_of_local_file_time(std::uint64_t intervals);

// Opens `name` through CreateFileW with the given access, share mode and creation
// disposition (the Win32 values), as the number `handle`. Returns 0 or the DOS extended
// error code. The other opening calls of the Windows platform go through it.
int open_native(const std::string& name, std::uint32_t access, std::uint32_t share,
                std::uint32_t disposition, int& handle);

// The wide form of `name` for the W calls: its bytes in the ANSI code page. Returns 0 or
// the DOS extended error code of a name that has no wide form.
int wide_name(const std::string& name, std::wstring& wide);

// The offset of the byte that lock_for_writing locks: past the end of any file a board
// holds, and below 2^63, which every file system's lock table takes.
inline constexpr std::uint64_t WRITER_LOCK_OFFSET = (std::uint64_t{1} << 63) - 2;

// A Win32 handle as the seam's number and back. A kernel handle's value fits in 32 bits on
// 32- and 64-bit Windows alike, which is what lets processes of both kinds share handles.
int handle_number(void* native);
void* native_handle(int handle);

}  // namespace quorlith
