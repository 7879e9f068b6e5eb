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
  return open_file(name, O_RDONLY, handle);
}

int PosixFileSystem::open_write(const std::string& name, int& handle) {
  return open_file(name, O_WRONLY, handle);
}

int PosixFileSystem::create(const std::string& name, int& handle) {
  return open_file(name, O_WRONLY | O_CREAT, handle);
}

// ---- Board files --------------------------------------------------------------------------
//
// A board file's name is resolved a part at a time, each part opened with O_PATH|O_NOFOLLOW
// under the descriptor of the directory before it, so the decision on each link and the step
// through it concern one and the same inode: a link is read through its own descriptor, and
// the last part is opened with O_NOFOLLOW and checked to be the file that was looked at.

namespace {

// As many links as the kernel follows in one name before it gives up with ELOOP.
constexpr int MOST_LINKS = 40;
// A name that changed between the look and the open is looked at again, this many times.
constexpr int MOST_TRIES = 3;
constexpr int RACED = 1;  // not an extended code: the name changed under the resolution

class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  Descriptor& operator=(Descriptor&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  ~Descriptor() {
    if (fd_ >= 0) {
      ::close(fd_);
    }
  }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

int open_path(int directory, const char* part, int extra_flags) {
  int fd = -1;
  do {
    fd = ::openat(directory, part, O_PATH | O_CLOEXEC | extra_flags);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

bool is_null_device(const struct stat& status) {
  struct stat null_device {};
  return S_ISCHR(status.st_mode) && ::stat("/dev/null", &null_device) == 0 &&
         S_ISCHR(null_device.st_mode) && status.st_rdev == null_device.st_rdev;
}

NameKind kind_of(mode_t mode) {
  if (S_ISREG(mode)) {
    return NameKind::regular_file;
  }
  if (S_ISDIR(mode)) {
    return NameKind::directory;
  }
  if (S_ISFIFO(mode)) {
    return NameKind::fifo;
  }
  if (S_ISCHR(mode) || S_ISBLK(mode)) {
    return NameKind::device;
  }
  return S_ISLNK(mode) ? NameKind::symbolic_link : NameKind::other;
}

// 0 for a file a board may hold; the code of the refusal for any other kind.
int refuse_kind(const struct stat& status) {
  return refusal_of_kind(kind_of(status.st_mode), is_null_device(status));
}

bool may_follow(const struct stat& link, std::uint32_t user) {
  return may_follow_link(static_cast<std::uint32_t>(link.st_uid), user);
}

// Puts the parts of `path` on `pending`, the first part last, so that it is taken next.
void push_parts(const std::string& path, std::vector<std::string>& pending) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t slash = std::min(path.find('/', start), path.size());
    if (slash > start) {
      parts.push_back(path.substr(start, slash - start));
    } else if (slash == path.size() && !parts.empty()) {
      parts.emplace_back(".");  // a name that ends in a slash names a directory
    }
    start = slash + 1;
  }
  pending.insert(pending.end(), parts.rbegin(), parts.rend());
}

// Opens the last part, `part` in `directory`, which was looked at as `seen` (nullptr when it
// did not exist and `how` creates it).
int open_last(int directory, const std::string& part, BoardOpen how, const struct stat* seen,
              int& handle) {
  int flags = how == BoardOpen::read ? O_RDONLY : O_WRONLY;
  if (seen == nullptr) {
    flags |= O_CREAT | O_EXCL;
  }
  int fd = -1;
  do {
    fd = ::openat(directory, part.c_str(), flags | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK,
                  0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    // A link or a file that took the name's place after the look: look again.
    return errno == ELOOP || errno == EEXIST ? RACED : extended_code_for_errno(errno, false);
  }
  Descriptor opened(fd);
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    return extended_code_for_errno(errno, false);
  }
  if (seen != nullptr && (status.st_dev != seen->st_dev || status.st_ino != seen->st_ino)) {
    return RACED;
  }
  if (const int refused = refuse_kind(status); refused != 0) {
    return refused;
  }
  const int status_flags = ::fcntl(fd, F_GETFL);
  if (status_flags < 0 || ::fcntl(fd, F_SETFL, status_flags & ~O_NONBLOCK) < 0) {
    return extended_code_for_errno(errno, false);
  }
  handle = opened.release();
  return 0;
}

// A link's target: read through the link's own descriptor, so it is the link that was checked.
int read_link(int link, std::string& target) {
  char buffer[PATH_MAX];
  const ssize_t length = ::readlinkat(link, "", buffer, sizeof buffer);
  if (length < 0) {
    return extended_code_for_errno(errno, false);
  }
  if (static_cast<std::size_t>(length) >= sizeof buffer) {
    return CODE_PATH_NOT_FOUND;
  }
  target.assign(buffer, static_cast<std::size_t>(length));
  return 0;
}

// Sets `directory` to where the walk of the parts on `pending` starts. An absolute walk
// starts at its first part, opened by its absolute name rather than under a descriptor of
// "/": the same directory, and the one that an emulator mapping "/" to a target's system root
// (qemu-user's -L, under which the ARM builds are tested) maps back to the host's own.
int start_walk(bool absolute, std::vector<std::string>& pending, Descriptor& directory) {
  if (absolute && !pending.empty()) {
    pending.back().insert(0, 1, '/');
    directory = Descriptor(AT_FDCWD);
    return 0;
  }
  directory = Descriptor(open_path(AT_FDCWD, absolute ? "/" : ".", O_DIRECTORY));
  return directory.get() < 0 ? extended_code_for_errno(errno, false) : 0;
}

int resolve_board_file(const std::string& name, BoardOpen how, std::uint32_t user, int& handle) {
  std::vector<std::string> pending;
  push_parts(name, pending);
  Descriptor directory;
  if (const int code = start_walk(!name.empty() && name[0] == '/', pending, directory);
      code != 0 || pending.empty()) {
    return code != 0 ? code : CODE_ACCESS_DENIED;
  }
  int links = 0;
  while (!pending.empty()) {
    const std::string part = std::move(pending.back());
    pending.pop_back();
    const bool last = pending.empty();
    Descriptor node(open_path(directory.get(), part.c_str(), O_NOFOLLOW));
    if (node.get() < 0) {
      const int error = errno;
      if (error == ENOENT && last && how == BoardOpen::create) {
        return open_last(directory.get(), part, how, nullptr, handle);
      }
      return extended_code_for_errno(error, false);
    }
    struct stat status {};
    if (::fstat(node.get(), &status) != 0) {
      return extended_code_for_errno(errno, false);
    }
    if (S_ISLNK(status.st_mode)) {
      if (!may_follow(status, user)) {
        return CODE_LINK_REFUSED;
      }
      if (++links > MOST_LINKS) {
        return CODE_PATH_NOT_FOUND;
      }
      std::string target;
      if (const int code = read_link(node.get(), target); code != 0) {
        return code;
      }
      if (last) {
        // A link of /proc (a descriptor's, such as /dev/stdin's) names no path; where it leads
        // is asked of the kernel, only ever to refuse.
        struct stat through {};
        const Descriptor end(open_path(directory.get(), part.c_str(), 0));
        if (end.get() >= 0 && ::fstat(end.get(), &through) == 0 &&
            refuse_kind(through) == CODE_NOT_A_FILE) {
          return CODE_NOT_A_FILE;
        }
      }
      push_parts(target, pending);
      if (target.empty()) {
        return CODE_FILE_NOT_FOUND;
      }
      if (pending.empty()) {
        return CODE_ACCESS_DENIED;  // a link to the root directory
      }
      // A relative target is read in the link's directory, which for a link at the top of an
      // absolute walk is "/" itself.
      if (target[0] == '/' || directory.get() == AT_FDCWD) {
        if (const int code = start_walk(true, pending, directory); code != 0) {
          return code;
        }
      }
      continue;
    }
    if (!last) {
      if (!S_ISDIR(status.st_mode)) {
        return CODE_PATH_NOT_FOUND;
      }
      directory = std::move(node);
      continue;
    }
    if (const int refused = refuse_kind(status); refused != 0) {
      return refused;
    }
    return open_last(directory.get(), part, how, &status, handle);
  }
  return CODE_ACCESS_DENIED;  // the name ends in a directory
}

}  // namespace

// The parts of a name are strings: a shortage of memory while they are made is a failure of
// the open like any other, never an exception through the seam.
int PosixFileSystem::open_board_file(const std::string& name, BoardOpen how, int& handle) {
  try {
    int code = RACED;
    for (int attempt = 0; attempt < MOST_TRIES && code == RACED; ++attempt) {
      code = resolve_board_file(
          name, how, links_of_ ? *links_of_ : static_cast<std::uint32_t>(::geteuid()), handle);
    }
    return code == RACED ? CODE_SHARING_VIOLATION : code;
  } catch (const std::bad_alloc&) {
    return CODE_INSUFFICIENT_MEMORY;
  }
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

// Taking a write lock needs a descriptor opened for writing, so an account that may only read
// a screen cannot take one; its flock(2) is another kind of lock and keeps no run out. The
// lock belongs to the open file description (F_OFD_SETLK), so two handles of one process
// exclude each other as two processes do. fcntl(2) has no time limit of its own: the lock is
// tried without blocking and tried again after a pause that grows from 1 ms to 20 ms, and a
// display file is rewritten in milliseconds, so a waiting run gets it soon after the run before
// it closes it.
int PosixFileSystem::lock_for_writing(int handle) {
  constexpr std::int64_t FIRST_PAUSE = 1000000;
  constexpr std::int64_t LONGEST_PAUSE = 20000000;
  const std::int64_t limit = std::int64_t{LOCK_WAIT_SECONDS} * NANOSECONDS;
  const struct timespec start = monotonic_now();
  std::int64_t pause = FIRST_PAUSE;
  for (;;) {
    struct flock whole_file {};
    whole_file.l_type = F_WRLCK;
    whole_file.l_whence = SEEK_SET;  // from offset 0, with length 0: to any end the file gets
    if (::fcntl(handle, F_OFD_SETLK, &whole_file) == 0) {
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

namespace {

std::string absolute_name(const std::string& name) {
  char resolved[PATH_MAX] = {};
  return ::realpath(name.c_str(), resolved) != nullptr ? std::string(resolved) : std::string();
}

std::string joined(const std::string& directory, const std::string& part) {
  std::string path = directory;
  if (path != "/") {
    path += '/';
  }
  path += part;
  return path;
}

// The links that resolve_board_file passes through for `name`, walked the same way, a part at
// a time, but by names: a look decides nothing, so it need not hold what it looked at. Where
// the walk ends at a last part that does not exist, `facts.resolved` becomes the name a create
// would make.
void walk_links(const std::string& name, NameFacts& facts) {
  std::vector<std::string> pending;
  push_parts(name, pending);
  std::string directory = !name.empty() && name[0] == '/' ? "/" : ".";
  int links = 0;
  while (!pending.empty()) {
    const std::string part = std::move(pending.back());
    pending.pop_back();
    const std::string path = joined(directory, part);
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
      // The name a create would make, which the directory missing on the way, if any, keeps
      // from being made.
      const int error = errno;
      if (const std::string where = absolute_name(directory); error == ENOENT && !where.empty()) {
        facts.resolved = joined(where, part);
        for (auto rest = pending.rbegin(); rest != pending.rend(); ++rest) {
          facts.resolved += "/" + *rest;
        }
      }
      return;
    }
    if (S_ISLNK(status.st_mode)) {
      facts.link_owners.push_back(static_cast<std::uint32_t>(status.st_uid));
      char target[PATH_MAX];
      const ssize_t length = ::readlink(path.c_str(), target, sizeof target);
      if (++links > MOST_LINKS || length <= 0 ||
          static_cast<std::size_t>(length) >= sizeof target) {
        return;
      }
      const std::string to(target, static_cast<std::size_t>(length));
      directory = to[0] == '/' ? "/" : directory;
      push_parts(to, pending);
      continue;
    }
    if (pending.empty() || !S_ISDIR(status.st_mode)) {
      return;
    }
    directory = path;
  }
}

}  // namespace

int PosixFileSystem::look_up_name(const std::string& name, NameFacts& facts) {
  try {
    facts = NameFacts{};
    struct stat status {};
    if (::lstat(name.c_str(), &status) != 0) {
      return errno == ENOENT ? 0 : extended_code_for_errno(errno, false);
    }
    facts.kind = kind_of(status.st_mode);
    facts.leads_to = facts.kind;
    walk_links(name, facts);
    if (facts.kind == NameKind::symbolic_link) {
      // A link that leads nowhere leaves leads_to missing: a run's create would make its
      // target.
      facts.leads_to =
          ::stat(name.c_str(), &status) == 0 ? kind_of(status.st_mode) : NameKind::missing;
    }
    if (facts.leads_to != NameKind::missing) {
      facts.resolved = absolute_name(name);
      facts.null_device = is_null_device(status);
      facts.owner_known = true;
      facts.owner = static_cast<std::uint32_t>(status.st_uid);
      facts.group = static_cast<std::uint32_t>(status.st_gid);
      facts.permissions = static_cast<std::uint32_t>(status.st_mode & 07777);
    }
    return 0;
  } catch (const std::bad_alloc&) {
    return CODE_INSUFFICIENT_MEMORY;
  }
}

int PosixFileSystem::running_user(std::uint32_t& user) {
  user = static_cast<std::uint32_t>(::geteuid());
  return 0;
}

int PosixFileSystem::may_create(const std::string& name) {
  const auto slash = name.rfind('/');
  const std::string directory = slash == std::string::npos ? "."
                                : slash == 0               ? "/"
                                                           : name.substr(0, slash);
  return ::access(directory.c_str(), W_OK | X_OK) == 0 ? 0 : extended_code_for_errno(errno, true);
}

void PosixFileSystem::follow_links_as(std::uint32_t user) {
  links_of_ = user;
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
