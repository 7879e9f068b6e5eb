#include "platform/win32/win32_platform.h"

#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstddef>

#include "platform/host_platform.h"

namespace quorlith {
namespace {

constexpr int CODE_INSUFFICIENT_MEMORY = 8;
constexpr int CODE_ACCESS_DENIED = 5;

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
  constexpr std::uint64_t SECONDS_PER_DAY = 86400;
  const std::uint64_t seconds = intervals / INTERVALS_PER_SECOND;
  const std::uint64_t fraction = intervals % INTERVALS_PER_SECOND;
  return ticks_of_day(static_cast<std::uint32_t>(seconds % SECONDS_PER_DAY),
                      static_cast<std::uint32_t>(fraction * NANOSECONDS_PER_INTERVAL));
}

int wide_name(const std::string& name, std::wstring& wide) {
  wide.clear();
  if (name.empty()) {
    return 0;
  }
  if (name.size() > INT_MAX) {
    return CODE_PATH_NOT_FOUND;
  }
  const int length = static_cast<int>(name.size());
  const int needed =
      ::MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, name.data(), length, nullptr, 0);
  if (needed <= 0) {
    return last_code();
  }
  wide.resize(static_cast<std::size_t>(needed));
  if (::MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, name.data(), length, wide.data(),
                            needed) != needed) {
    return last_code();
  }
  return 0;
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

int Win32FileSystem::open_write(const std::string& name, int& handle) {
  return open_native(name, GENERIC_WRITE, SHARE_ALL, OPEN_EXISTING, handle);
}

int Win32FileSystem::create(const std::string& name, int& handle) {
  return open_native(name, GENERIC_WRITE, SHARE_ALL, OPEN_ALWAYS, handle);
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
  return ::CloseHandle(native_handle(handle)) ? 0 : last_code();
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

}  // namespace quorlith
