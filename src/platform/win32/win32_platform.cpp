#include "platform/win32/win32_platform.h"

#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstddef>

#include "board/clock.h"
#include "platform/host_platform.h"

namespace quorlith {
namespace {

// Every opening shares reading, writing and deleting, as a POSIX host does by default: the
// board may show a display file while it is rewritten, and the import may replace a file
// that is open elsewhere.
constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// ReadFile and WriteFile take a 32-bit count; larger requests go in pieces of this size.
constexpr std::size_t LARGEST_CALL = std::size_t{1} << 30;

DWORD call_size(std::size_t size) {
  return static_cast<DWORD>(std::min(size, LARGEST_CALL));
}

int last_code() {
  return extended_code_for_system_error(::GetLastError());
}

// A pipe whose writer has gone, or a handle at its end, has no more data: that is the end
// of the data, not a failure.
bool is_end_of_data(DWORD error) {
  return error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF;
}

// How a wait for another program goes: tried again after a pause that grows from 1 ms to
// 20 ms, so that a waiting run gets the file soon after the other program lets it go, until
// `limit` milliseconds have passed since `began` (GetTickCount64).
struct Wait {
  ULONGLONG began;
  ULONGLONG limit;
  DWORD pause = 1;
};

// Pauses once and returns true, or returns false when the time is up.
bool pause_again(Wait& wait) {
  constexpr DWORD LONGEST_PAUSE = 20;
  const ULONGLONG waited = ::GetTickCount64() - wait.began;
  if (waited >= wait.limit) {
    return false;
  }
  ::Sleep(static_cast<DWORD>(std::min<ULONGLONG>(wait.pause, wait.limit - waited)));
  wait.pause = std::min(wait.pause * 2, LONGEST_PAUSE);
  return true;
}

// Writes all of `size` bytes to a standard handle; stops quietly when it cannot be written.
void write_all(DWORD which, const char* data, std::size_t size) {
  const HANDLE handle = ::GetStdHandle(which);
  while (size > 0) {
    DWORD done = 0;
    if (!::WriteFile(handle, data, call_size(size), &done, nullptr) || done == 0) {
      return;
    }
    data += done;
    size -= done;
  }
}

}  // namespace

int extended_code_for_system_error(std::uint32_t error) {
  switch (error) {
    case ERROR_SUCCESS:
      return FAILED_WITHOUT_CODE;
    case ERROR_OUTOFMEMORY:  // 14, which DOS keeps reserved
    case ERROR_NOT_ENOUGH_QUOTA:
      return CODE_INSUFFICIENT_MEMORY;
    case ERROR_ALREADY_EXISTS:
      return CODE_FILE_EXISTS;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_NO_UNICODE_TRANSLATION:
      return CODE_PATH_NOT_FOUND;
    case ERROR_DELETE_PENDING:  // a file being deleted cannot be opened again
    case ERROR_PRIVILEGE_NOT_HELD:
      return CODE_ACCESS_DENIED;
    default:
      return error <= INT_MAX ? static_cast<int>(error) : INT_MAX;
  }
}

bool is_disk_full_error(std::uint32_t error) {
  return error == ERROR_HANDLE_DISK_FULL || error == ERROR_DISK_FULL;
}

std::uint32_t ticks_of_local_file_time(std::uint64_t intervals) {
  constexpr std::uint64_t INTERVALS_PER_SECOND = 10000000;
  constexpr std::uint64_t NANOSECONDS_PER_INTERVAL = 100;
  const std::uint64_t seconds = intervals / INTERVALS_PER_SECOND;
  const std::uint64_t fraction = intervals % INTERVALS_PER_SECOND;
  return ticks_of_day(static_cast<std::uint32_t>(seconds % DAY_SECONDS),
                      static_cast<std::uint32_t>(fraction * NANOSECONDS_PER_INTERVAL));
}

int handle_number(void* native) {
  return static_cast<int>(reinterpret_cast<std::intptr_t>(native));
}

void* native_handle(int handle) {
  // NOLINTNEXTLINE(performance-no-int-to-ptr): the number is a handle the kernel gave.
  return reinterpret_cast<void*>(static_cast<std::intptr_t>(handle));
}

int open_native(const std::string& name, std::uint32_t access, std::uint32_t share,
                std::uint32_t disposition, int& handle) {
  std::wstring wide;
  if (const int code = wide_name(name, wide); code != 0) {
    return code;
  }
  const HANDLE file = ::CreateFileW(wide.c_str(), access, share, nullptr, disposition,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return last_code();
  }
  handle = handle_number(file);
  return 0;
}

int Win32FileSystem::open_read(const std::string& name, int& handle) {
  return open_native(name, GENERIC_READ, SHARE_ALL, OPEN_EXISTING, handle);
}

// Every opening here shares everything, so a sharing violation means another program has
// the file open and denies writers: it is waited for, as a second writer's lock is.
int Win32FileSystem::open_for_writing(const std::string& name, std::uint32_t disposition,
                                      int& handle) {
  Wait wait{::GetTickCount64(), lock_wait_milliseconds_};
  for (;;) {
    const int code = open_native(name, GENERIC_WRITE, SHARE_ALL, disposition, handle);
    if (code == 0) {
      last_opened_ = handle;
      last_open_began_ = wait.began;
    }
    if (code != CODE_SHARING_VIOLATION || !pause_again(wait)) {
      return code;
    }
  }
}

int Win32FileSystem::open_write(const std::string& name, int& handle) {
  return open_for_writing(name, OPEN_EXISTING, handle);
}

int Win32FileSystem::create(const std::string& name, int& handle) {
  return open_for_writing(name, OPEN_ALWAYS, handle);
}

int Win32FileSystem::read(int handle, unsigned char* buffer, std::size_t size, std::size_t& got) {
  got = 0;
  DWORD done = 0;
  if (!::ReadFile(native_handle(handle), buffer, call_size(size), &done, nullptr)) {
    const DWORD error = ::GetLastError();
    return is_end_of_data(error) ? 0 : extended_code_for_system_error(error);
  }
  got = done;
  return 0;
}

// Goes on after a partial write until every byte is written; a full disk ends it early
// with `put` short of `size`, which the caller reports as such.
int Win32FileSystem::write(int handle, const unsigned char* data, std::size_t size,
                           std::size_t& put) {
  put = 0;
  while (put < size) {
    DWORD done = 0;
    if (!::WriteFile(native_handle(handle), data + put, call_size(size - put), &done, nullptr)) {
      const DWORD error = ::GetLastError();
      return is_disk_full_error(error) ? 0 : extended_code_for_system_error(error);
    }
    if (done == 0) {
      return 0;
    }
    put += done;
  }
  return 0;
}

int Win32FileSystem::seek(int handle, std::uint64_t offset) {
  LARGE_INTEGER position{};
  position.QuadPart = static_cast<LONGLONG>(offset);
  if (!::SetFilePointerEx(native_handle(handle), position, nullptr, FILE_BEGIN)) {
    return last_code();
  }
  return 0;
}

// SetEndOfFile cuts at the file position, so the position is moved to `length` for it and
// put back after, as a POSIX ftruncate leaves it. A device or pipe has no length to set:
// writing to it goes on as if it were cut.
int Win32FileSystem::set_length(int handle, std::uint64_t length) {
  const HANDLE file = native_handle(handle);
  if (::GetFileType(file) != FILE_TYPE_DISK) {
    return 0;
  }
  LARGE_INTEGER none{};
  LARGE_INTEGER current{};
  if (!::SetFilePointerEx(file, none, &current, FILE_CURRENT)) {
    return last_code();
  }
  LARGE_INTEGER end{};
  end.QuadPart = static_cast<LONGLONG>(length);
  if (!::SetFilePointerEx(file, end, nullptr, FILE_BEGIN) || !::SetEndOfFile(file)) {
    const int code = last_code();
    ::SetFilePointerEx(file, current, nullptr, FILE_BEGIN);
    return code;
  }
  if (!::SetFilePointerEx(file, current, nullptr, FILE_BEGIN)) {
    return last_code();
  }
  return 0;
}

int Win32FileSystem::close(int handle) {
  if (handle == last_opened_) {
    last_opened_ = -1;
  }
  return ::CloseHandle(native_handle(handle)) ? 0 : last_code();
}

// A byte-range lock over the data would fail the reads of a board showing the file, so the
// lock is on one byte that no reader reaches; every run locks the same byte, which keeps a
// second writer out as flock does on POSIX. LockFileEx is tried without waiting and tried
// again as a held file is. The lock belongs to the handle and ends when it is closed or the
// process ends.
int Win32FileSystem::lock_for_writing(int handle) {
  const HANDLE file = native_handle(handle);
  // A device or pipe keeps no locks: it is written unlocked, as on a POSIX file system
  // without them.
  if (::GetFileType(file) != FILE_TYPE_DISK) {
    return 0;
  }
  // The open that gave the handle may have waited already; the two share one deadline.
  Wait wait{handle == last_opened_ ? last_open_began_ : ::GetTickCount64(),
            lock_wait_milliseconds_};
  for (;;) {
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(WRITER_LOCK_OFFSET & 0xFFFFFFFFu);
    where.OffsetHigh = static_cast<DWORD>(WRITER_LOCK_OFFSET >> 32);
    if (::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &where)) {
      return 0;
    }
    const DWORD error = ::GetLastError();
    if (error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION) {
      return 0;  // a file system without locks: written unlocked, as before locks existed
    }
    if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING) {
      return extended_code_for_system_error(error);
    }
    if (!pause_again(wait)) {
      return CODE_SHARING_VIOLATION;
    }
  }
}

// A device or pipe holds no data that a run could destroy by writing it, so it gets an id
// of its own kind, volume 0, which no file on a disk has; the name of one leads to no file.
int Win32FileSystem::identify_handle(int handle, FileId& id) {
  const HANDLE file = native_handle(handle);
  if (::GetFileType(file) != FILE_TYPE_DISK) {
    id = FileId{0, static_cast<std::uint64_t>(static_cast<std::uint32_t>(handle))};
    return 0;
  }
  BY_HANDLE_FILE_INFORMATION information{};
  if (!::GetFileInformationByHandle(file, &information)) {
    return last_code();
  }
  // The serial number of a volume is 32 bits; the top bit set keeps it apart from devices.
  id = FileId{(std::uint64_t{1} << 32) | information.dwVolumeSerialNumber,
              (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow};
  return 0;
}

// Opened with no access at all, so neither a share mode nor the read-only attribute stands
// in the way; FILE_FLAG_BACKUP_SEMANTICS lets the name be a directory's.
int Win32FileSystem::identify_name(const std::string& name, FileId& id) {
  std::wstring wide;
  if (const int code = wide_name(name, wide); code != 0) {
    return code;
  }
  const HANDLE file = ::CreateFileW(wide.c_str(), 0, SHARE_ALL, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return last_code();
  }
  int code = CODE_FILE_NOT_FOUND;
  if (::GetFileType(file) == FILE_TYPE_DISK) {
    code = identify_handle(handle_number(file), id);
  }
  ::CloseHandle(file);
  return code;
}

// A short line goes out in one call, so that lines of processes sharing the console do not
// run into each other; a long one takes a second call for its line end.
void Win32Console::write_line(std::string_view text) {
  char line[256];
  if (text.size() < sizeof line) {
    std::copy(text.begin(), text.end(), line);
    line[text.size()] = '\n';
    write_all(STD_ERROR_HANDLE, line, text.size() + 1);
    return;
  }
  write_all(STD_ERROR_HANDLE, text.data(), text.size());
  write_all(STD_ERROR_HANDLE, "\n", 1);
}

void Win32Console::write(std::string_view text) {
  write_all(STD_ERROR_HANDLE, text.data(), text.size());
}

std::uint32_t Win32LocalClock::ticks() {
  FILETIME now{};
  ::GetSystemTimePreciseAsFileTime(&now);
  FILETIME local{};
  if (!::FileTimeToLocalFileTime(&now, &local)) {
    return 0;
  }
  const std::uint64_t intervals =
      (std::uint64_t{local.dwHighDateTime} << 32) | std::uint64_t{local.dwLowDateTime};
  return ticks_of_local_file_time(intervals);
}

}  // namespace quorlith

namespace quorlith {

FileSystem& host_file_system() {
  static Win32FileSystem file_system;
  return file_system;
}

Console& host_console() {
  static Win32Console console;
  return console;
}

TickSource& host_clock() {
  static Win32LocalClock clock;
  return clock;
}

// A board runs unattended, so no failure may wait for someone to click a box: a drive with
// no disk or a share that went away fails the call that met it (SEM_FAILCRITICALERRORS,
// SEM_NOOPENFILEERRORBOX), on top of what the process was started with.
// Every byte already goes through ReadFile and WriteFile, so there is no text mode to turn
// off, and a write to a pipe whose reader has gone fails with ERROR_NO_DATA instead of ending
// the process. What is left is a standard handle that is missing or closed: a write to it
// would fail quietly, but a handle the program opens later must not be taken for it.
void prepare_host_process() {
  ::SetErrorMode(::GetErrorMode() | SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  constexpr DWORD STANDARD[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  for (const DWORD which : STANDARD) {
    const HANDLE current = ::GetStdHandle(which);
    if (current != nullptr && current != INVALID_HANDLE_VALUE) {
      ::SetLastError(ERROR_SUCCESS);
      if (::GetFileType(current) != FILE_TYPE_UNKNOWN || ::GetLastError() == ERROR_SUCCESS) {
        continue;
      }
    }
    const DWORD access = which == STD_INPUT_HANDLE ? GENERIC_READ : GENERIC_WRITE;
    const HANDLE null_device = ::CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                             nullptr, OPEN_EXISTING, 0, nullptr);
    if (null_device != INVALID_HANDLE_VALUE) {
      ::SetStdHandle(which, null_device);
    }
  }
}

}  // namespace quorlith
