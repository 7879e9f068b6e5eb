// The real platform on Windows: files through the Win32 handle calls, the console on standard
// error, and the tick count from the local time of day. Every byte goes through ReadFile and
// WriteFile as it is, standard error included: the C runtime's text mode, which would turn
// LF into CR LF and end a file at 0x1A, is never in the way.
//
// File names are UTF-8, as on a POSIX host, and reach the W calls as UTF-16, so any name
// works whatever the ANSI code page; the kit's tools take their arguments from the wide
// command line for the same reason (use_unicode_arguments). A name whose full form reaches
// 260 characters is given to the system in its long form ("\\?\C:\..."), so a board deep
// in a tree of folders works without the system's long-path setting. Windows matches names
// without regard to capitals, as DOS did: "VPQ.TXT" is found when "vpq.txt" is asked for.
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
//
// A file that another program holds open without sharing it for writing (the board showing
// a screen to a caller) is waited for as the lock is: open_write and create retry the
// sharing violation, and the lock_for_writing that follows them waits only for what is left
// of the same LOCK_WAIT_SECONDS, both measured by GetTickCount64. After that the open fails
// with CODE_SHARING_VIOLATION.
class Win32FileSystem : public FileSystem {
 public:
  // `lock_wait_milliseconds` is how long an open for writing and its lock wait for another
  // program; only the tests give a shorter wait than the board's.
  explicit Win32FileSystem(std::uint32_t lock_wait_milliseconds = LOCK_WAIT_SECONDS * 1000)
      : lock_wait_milliseconds_(lock_wait_milliseconds) {}
  int open_read(const std::string& name, int& handle) override;
  int open_write(const std::string& name, int& handle) override;
  int create(const std::string& name, int& handle) override;
  // A board's account cannot make a symbolic link, and a directory holds no FIFOs: a board
  // file opens as open_read, open_write or create opens it.
  int open_board_file(const std::string& name, BoardOpen how, int& handle) override {
    return open_plainly(name, how, handle);
  }
  int read(int handle, unsigned char* buffer, std::size_t size, std::size_t& got) override;
  int write(int handle, const unsigned char* data, std::size_t size, std::size_t& put) override;
  int seek(int handle, std::uint64_t offset) override;
  int set_length(int handle, std::uint64_t length) override;
  int close(int handle) override;
  int lock_for_writing(int handle) override;
  int identify_handle(int handle, FileId& id) override;
  int identify_name(const std::string& name, FileId& id) override;
  // The kind from GetFileAttributesW and the reparse tag of a link; where a name leads from a
  // handle opened with no access rights, as identify_name opens one, and its resolved name
  // from GetFinalPathNameByHandleW, with "/" between its parts. A device name (CON, NUL,
  // COM1, ... in any directory) is a device and a name under \\.\pipe\ a FIFO, both told
  // from the name alone.
  int look_up_name(const std::string& name, NameFacts& facts) override;
  // Opens the directory asking for FILE_ADD_FILE alone, the right a create needs of it.
  int may_create(const std::string& name) override;

 private:
  int open_for_writing(const std::string& name, std::uint32_t disposition, int& handle);

  std::uint32_t lock_wait_milliseconds_;
  // The handle the last open for writing gave, and the tick count at which that open began:
  // its lock waits until the same deadline.
  int last_opened_ = -1;
  std::uint64_t last_open_began_ = 0;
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

// The wide form of `name` for the W calls: its UTF-8 as UTF-16, in its long form where it
// needs one. Returns 0 or the DOS extended error code of a name that is not UTF-8.
int wide_name(const std::string& name, std::wstring& wide);

// `wide` with the long prefix ("\\?\", or "\\?\UNC\" on a share) when its full name
// reaches 260 characters, the most that a name without it may have; otherwise `wide` itself.
std::wstring long_form(const std::wstring& wide);

// The UTF-8 of a wide name; an unpaired surrogate, which no UTF-8 holds, becomes U+FFFD.
std::string utf8_name(const std::wstring& wide);

// True when the system takes `wide` for a device (CON, NUL, COM1, "\\.\..."), whatever
// directory it stands in.
bool names_a_device(const std::wstring& wide);

// The offset of the byte that lock_for_writing locks: past the end of any file a board
// holds, and below 2^63, which every file system's lock table takes.
inline constexpr std::uint64_t WRITER_LOCK_OFFSET = (std::uint64_t{1} << 63) - 2;

// A Win32 handle as the seam's number and back. A kernel handle's value fits in 32 bits on
// 32- and 64-bit Windows alike, which is what lets processes of both kinds share handles.
int handle_number(void* native);
void* native_handle(int handle);

}  // namespace quorlith
