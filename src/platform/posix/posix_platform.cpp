#include "platform/posix/posix_platform.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "platform/board_file_rule.h"
#include "platform/host_platform.h"

namespace quorlith {
namespace {

// File sizes and positions, inode numbers and seconds all take 64 bits: with fewer, a display
// file past 2 GiB, a share that reports 64-bit inode numbers or a clock past January 2038
// would fail the calls here. A 32-bit C library gives them only when asked to
// (src/platform/CMakeLists.txt does).
static_assert(sizeof(off_t) == 8, "file sizes and positions need 64 bits");
static_assert(sizeof(ino_t) == 8, "inode numbers need 64 bits");
static_assert(sizeof(time_t) == 8, "the clock needs 64-bit seconds");

// O_NONBLOCK keeps the open of a FIFO from waiting for a process at its other end; once the
// file is open the flag is cleared, so reads and writes wait as they do on any file.
int open_file(const std::string& name, int flags, int& handle) {
  int fd = -1;
  do {
    fd = ::open(name.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    return extended_code_for_errno(errno, false);
  }
  const int status = ::fcntl(fd, F_GETFL);
  if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) < 0) {
    const int error = errno;
    ::close(fd);
    return extended_code_for_errno(error, false);
  }
  handle = fd;
  return 0;
}

FileId id_of(const struct stat& status) {
  return FileId{static_cast<std::uint64_t>(status.st_dev),
                static_cast<std::uint64_t>(status.st_ino)};
}

constexpr std::int64_t NANOSECONDS = 1000000000;

struct timespec monotonic_now() {
  struct timespec now {};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return now;
}

std::int64_t nanoseconds_between(const struct timespec& from, const struct timespec& to) {
  return (std::int64_t{to.tv_sec} - std::int64_t{from.tv_sec}) * NANOSECONDS +
         (std::int64_t{to.tv_nsec} - std::int64_t{from.tv_nsec});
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
    case ENXIO:  // a FIFO with no reader, or a device that is not there
      return CODE_DEVICE_NOT_READY;
    case EROFS:
      return CODE_WRITE_PROTECTED;
    case EIO:
      return writing ? CODE_WRITE_FAULT : CODE_READ_FAULT;
    default:
      return CODE_GENERAL_FAILURE;
  }
}

int PosixFileSystem::open_read(const std::string& name, int& handle) {
  return opened(open_file(name, O_RDONLY, handle), handle);
}

int PosixFileSystem::open_write(const std::string& name, int& handle) {
  return opened(open_file(name, O_WRONLY, handle), handle);
}

int PosixFileSystem::create(const std::string& name, int& handle) {
  return opened(open_file(name, O_WRONLY | O_CREAT, handle), handle);
}

// A handle number is used again once closed, so nothing kept for an earlier one may hold.
int PosixFileSystem::opened(int code, int handle) {
  if (code == 0) {
    forget_place(handle);
  }
  return code;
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
  forget_place(handle);
  // After EINTR the descriptor is already released on Linux, so close is never retried.
  if (::close(handle) != 0 && errno != EINTR) {
    return extended_code_for_errno(errno, true);
  }
  return 0;
}

namespace {

// Who a lock waits for: every other lock, or only another writer's.
enum class Waits { for_any_lock, for_writers };

struct flock whole_file(short type) {
  struct flock range {};
  range.l_type = type;
  range.l_whence = SEEK_SET;  // from offset 0, with length 0: to any end the file gets
  return range;
}

// True when what keeps `fd` from its write lock now is a read lock, which only a reader takes:
// the runs take write locks alone.
bool held_by_reader(int fd) {
  struct flock holder = whole_file(F_WRLCK);
  return ::fcntl(fd, F_OFD_GETLK, &holder) == 0 && holder.l_type == F_RDLCK;
}

// Takes an fcntl(2) write lock over the whole file open under `fd`, on its open file
// description (F_OFD_SETLK), so that two handles of one process exclude each other as two
// processes do. fcntl(2) has no time limit of its own: the lock is tried without blocking and
// tried again after a pause that grows from 1 ms to 20 ms, until LOCK_WAIT_SECONDS after
// `start`. A display file is rewritten in milliseconds, so a waiting run gets it soon after the
// run before it closes it. For Waits::for_writers a reader's read lock is not waited for: 0
// comes back without the lock.
int take_write_lock(int fd, Waits waits, const struct timespec& start) {
  constexpr std::int64_t FIRST_PAUSE = 1000000;
  constexpr std::int64_t LONGEST_PAUSE = 20000000;
  const std::int64_t limit = std::int64_t{LOCK_WAIT_SECONDS} * NANOSECONDS;
  std::int64_t pause = FIRST_PAUSE;
  for (;;) {
    struct flock range = whole_file(F_WRLCK);
    if (::fcntl(fd, F_OFD_SETLK, &range) == 0) {
      return 0;
    }
    const int error = errno;
    if (error == EINTR) {
      continue;
    }
    if (error == ENOLCK || error == EOPNOTSUPP || error == EINVAL) {
      return 0;  // the file system keeps no locks: write unlocked, as before locks existed
    }
    if (error != EAGAIN && error != EACCES) {
      return extended_code_for_errno(error, true);
    }
    if (waits == Waits::for_writers && held_by_reader(fd)) {
      return 0;
    }
    const std::int64_t waited = nanoseconds_between(start, monotonic_now());
    if (waited >= limit) {
      return CODE_SHARING_VIOLATION;
    }
    const std::int64_t nap = std::min(pause, limit - waited);
    const struct timespec interval = {static_cast<time_t>(nap / NANOSECONDS),
                                      static_cast<long>(nap % NANOSECONDS)};
    ::nanosleep(&interval, nullptr);
    pause = std::min(pause * 2, LONGEST_PAUSE);
  }
}

}  // namespace

// Runs take turns by the screen's lock file first: opening it for writing needs the right to
// write the screen, so an account that may only read the screen can hold no lock there, of any
// kind. Then by a write lock on the screen itself, which a run of another directory takes that
// reached the same file by a hard link; there only another writer's lock is waited for, since
// a reader can take a read lock through a descriptor it may only read. Where no lock file can
// be had (a directory the run may not add a file to) the screen's own lock is all there is.
// Both waits share one deadline.
int PosixFileSystem::lock_for_writing(int handle) {
  const struct timespec start = monotonic_now();
  const auto place = std::find_if(places_.begin(), places_.end(), [handle](const WritePlace& kept) {
    return kept.handle == handle;
  });
  if (place != places_.end() && place->lock < 0) {
    int lock = -1;
    if (const int code = open_lock_file(*place, handle, lock); code != 0) {
      return code;
    }
    place->lock = lock;
    if (lock >= 0) {
      if (const int code = take_write_lock(lock, Waits::for_any_lock, start); code != 0) {
        return code;
      }
    }
  }
  return take_write_lock(handle, Waits::for_writers, start);
}

void PosixFileSystem::forget_place(int handle) {
  const auto place = std::find_if(places_.begin(), places_.end(), [handle](const WritePlace& kept) {
    return kept.handle == handle;
  });
  if (place == places_.end()) {
    return;
  }
  for (const int fd : {place->directory, place->lock}) {
    if (fd >= 0) {
      ::close(fd);
    }
  }
  places_.erase(place);
}

int PosixFileSystem::identify_handle(int handle, FileId& id) {
  struct stat status {};
  if (::fstat(handle, &status) != 0) {
    return extended_code_for_errno(errno, false);
  }
  id = id_of(status);
  return 0;
}

int PosixFileSystem::identify_name(const std::string& name, FileId& id) {
  struct stat status {};
  if (::stat(name.c_str(), &status) != 0) {
    return extended_code_for_errno(errno, false);
  }
  id = id_of(status);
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

std::uint32_t local_ticks(std::int64_t seconds, std::uint32_t nanoseconds) {
  struct tm local {};
  const time_t moment = seconds;
  if (::localtime_r(&moment, &local) == nullptr) {
    return 0;
  }
  // A leap second (tm_sec 60) counts as the day's last second.
  const int second_of_day = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
  return ticks_of_day(static_cast<std::uint32_t>(second_of_day), nanoseconds);
}

std::uint32_t LocalClock::ticks() {
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return local_ticks(now.tv_sec, static_cast<std::uint32_t>(now.tv_nsec));
}

}  // namespace quorlith

namespace quorlith {

FileSystem& host_file_system() {
  static PosixFileSystem file_system;
  return file_system;
}

void prepare_host_process() {
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
  // Filled lowest first, so each open takes exactly the descriptor that is missing.
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) {
      continue;
    }
    const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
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
