#include "platform/posix/posix_platform.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>

#include "platform/host_platform.h"

namespace quorlith {
namespace {

constexpr int CODE_TOO_MANY_OPEN_FILES = 4;
constexpr int CODE_ACCESS_DENIED = 5;
constexpr int CODE_INVALID_HANDLE = 6;
constexpr int CODE_INSUFFICIENT_MEMORY = 8;
constexpr int CODE_WRITE_PROTECTED = 19;
constexpr int CODE_WRITE_FAULT = 29;
constexpr int CODE_READ_FAULT = 30;
constexpr int CODE_GENERAL_FAILURE = 31;

int open_file(const std::string& name, int flags, int& handle) {
  int fd = -1;
  do {
    fd = ::open(name.c_str(), flags | O_CLOEXEC | O_NOCTTY, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    return extended_code_for_errno(errno, false);
  }
  handle = fd;
  return 0;
}

bool is_disk_full(int error) {
#ifdef EDQUOT
  if (error == EDQUOT) {
    return true;
  }
#endif
  return error == ENOSPC || error == EFBIG;
}

void write_all(int fd, const struct iovec* pieces, int count) {
  struct iovec rest[2] = {};
  for (int i = 0; i < count; ++i) {
    rest[i] = pieces[i];
  }
  int first = 0;
  while (first < count) {
    const ssize_t done = ::writev(fd, rest + first, count - first);
    if (done < 0 && errno == EINTR) {
      continue;
    }
    if (done <= 0) {
      return;  // the console cannot be written; the program goes on regardless
    }
    auto left = static_cast<std::size_t>(done);
    while (first < count && left >= rest[first].iov_len) {
      left -= rest[first].iov_len;
      ++first;
    }
    if (first < count) {
      rest[first].iov_base = static_cast<char*>(rest[first].iov_base) + left;
      rest[first].iov_len -= left;
    }
  }
}

}  // namespace

int extended_code_for_errno(int error, bool writing) {
  switch (error) {
    case ENOENT:
      return CODE_FILE_NOT_FOUND;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return CODE_PATH_NOT_FOUND;
    case EMFILE:
    case ENFILE:
      return CODE_TOO_MANY_OPEN_FILES;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
      return CODE_ACCESS_DENIED;
    case EBADF:
      return CODE_INVALID_HANDLE;
    case ENOMEM:
      return CODE_INSUFFICIENT_MEMORY;
    case EROFS:
      return CODE_WRITE_PROTECTED;
    case EIO:
      return writing ? CODE_WRITE_FAULT : CODE_READ_FAULT;
    default:
      return CODE_GENERAL_FAILURE;
  }
}

int PosixFileSystem::open_read(const std::string& name, int& handle) {
  return open_file(name, O_RDONLY, handle);
}

int PosixFileSystem::open_write(const std::string& name, int& handle) {
  return open_file(name, O_WRONLY, handle);
}

int PosixFileSystem::create(const std::string& name, int& handle) {
  return open_file(name, O_WRONLY | O_CREAT, handle);
}

int PosixFileSystem::read(int handle, unsigned char* buffer, std::size_t size, std::size_t& got) {
  ssize_t done = -1;
  do {
    done = ::read(handle, buffer, size);
  } while (done < 0 && errno == EINTR);
  if (done < 0) {
    got = 0;
    return extended_code_for_errno(errno, false);
  }
  got = static_cast<std::size_t>(done);
  return 0;
}

// Goes on after a partial write until every byte is written; a full disk ends it early
// with `put` short of `size`, which the caller reports as such.
int PosixFileSystem::write(int handle, const unsigned char* data, std::size_t size,
                           std::size_t& put) {
  put = 0;
  while (put < size) {
    const ssize_t done = ::write(handle, data + put, size - put);
    if (done < 0 && errno == EINTR) {
      continue;
    }
    if (done < 0) {
      return is_disk_full(errno) ? 0 : extended_code_for_errno(errno, true);
    }
    if (done == 0) {
      return 0;
    }
    put += static_cast<std::size_t>(done);
  }
  return 0;
}

int PosixFileSystem::seek(int handle, std::uint64_t offset) {
  if (::lseek(handle, static_cast<off_t>(offset), SEEK_SET) < 0) {
    return extended_code_for_errno(errno, false);
  }
  return 0;
}

// A device or pipe has no length to set: writing to it goes on as if it were cut.
int PosixFileSystem::set_length(int handle, std::uint64_t length) {
  if (::ftruncate(handle, static_cast<off_t>(length)) == 0) {
    return 0;
  }
  const int error = errno;
  struct stat status {};
  if (error == EINVAL && ::fstat(handle, &status) == 0 && !S_ISREG(status.st_mode)) {
    return 0;
  }
  return extended_code_for_errno(error, true);
}

int PosixFileSystem::close(int handle) {
  // After EINTR the descriptor is already released on Linux, so close is never retried.
  if (::close(handle) != 0 && errno != EINTR) {
    return extended_code_for_errno(errno, true);
  }
  return 0;
}

void StderrConsole::write_line(std::string_view text) {
  char line_end = '\n';
  struct iovec pieces[2] = {{const_cast<char*>(text.data()), text.size()}, {&line_end, 1}};
  write_all(STDERR_FILENO, pieces, 2);
}

void StderrConsole::write(std::string_view text) {
  struct iovec piece = {const_cast<char*>(text.data()), text.size()};
  write_all(STDERR_FILENO, &piece, 1);
}

std::uint32_t LocalClock::ticks() {
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  struct tm local {};
  const time_t seconds = now.tv_sec;
  if (::localtime_r(&seconds, &local) == nullptr) {
    return 0;
  }
  // A leap second (tm_sec 60) counts as the day's last second.
  const int second_of_day = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
  return ticks_of_day(static_cast<std::uint32_t>(second_of_day),
                      static_cast<std::uint32_t>(now.tv_nsec));
}

}  // namespace quorlith

namespace quorlith {

FileSystem& host_file_system() {
  static PosixFileSystem file_system;
  return file_system;
}

Console& host_console() {
  static StderrConsole console;
  return console;
}

TickSource& host_clock() {
  static LocalClock clock;
  return clock;
}

}  // namespace quorlith
