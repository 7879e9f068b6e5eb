// The board files of a POSIX host: names walked a part at a time, so that a run follows no
// link of another account and opens nothing but a file (see open_board_file), and what a name
// is, for the check's look at a board.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "board/board.h"
#include "platform/board_file_rule.h"
#include "platform/posix/posix_platform.h"

namespace quorlith {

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
  Descriptor(Descriptor&& other) noexcept : fd_(other.release()) {}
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

// True when an account other than `user` may change what `directory` holds. The directory of
// a last part that was named absolutely is "/".
bool open_to_others(int directory, std::uint32_t user) {
  struct stat status {};
  const int got = directory == AT_FDCWD ? ::stat("/", &status) : ::fstat(directory, &status);
  return got != 0 ||
         others_may_write_directory(static_cast<std::uint32_t>(status.st_uid),
                                    static_cast<std::uint32_t>(status.st_mode & 07777), user);
}

// Opens the last part, `part` in `directory`, which was looked at as `seen` (nullptr when it
// did not exist and `how` creates it).
// A file it creates gets `create_mode`, less the umask.
int open_last(int directory, const std::string& part, BoardOpen how, const struct stat* seen,
              std::uint32_t user, int& handle, mode_t create_mode) {
  int flags = how == BoardOpen::read ? O_RDONLY : O_WRONLY;
  if (seen == nullptr) {
    flags |= O_CREAT | O_EXCL;
  }
  int fd = -1;
  do {
    fd = ::openat(directory, part.c_str(), flags | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK,
                  create_mode);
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
  // A file the run made itself has one name; only an existing one can have a second.
  if (how == BoardOpen::write && status.st_nlink > 1 &&
      hard_link_refusal(status.st_nlink, open_to_others(directory, user)) != 0) {
    return CODE_LINK_REFUSED;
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
// A relative walk starts at `start`.
int start_walk(bool absolute, std::vector<std::string>& pending, Descriptor& directory,
               int start = AT_FDCWD) {
  if (absolute && !pending.empty()) {
    pending.back().insert(0, 1, '/');
    directory = Descriptor(AT_FDCWD);
    return 0;
  }
  directory = Descriptor(open_path(absolute ? AT_FDCWD : start, absolute ? "/" : ".", O_DIRECTORY));
  return directory.get() < 0 ? extended_code_for_errno(errno, false) : 0;
}

// Where a board file that was opened for writing stands: the directory that holds its last
// name, and that name, as the walk reached them.
struct Place {
  Descriptor directory;
  std::string part;
};

// Opens `name`, read from the directory `start` when relative, and tells where it was found.
int resolve_board_file(int start, const std::string& name, BoardOpen how, std::uint32_t user,
                       int& handle, Place& place, mode_t create_mode = 0666) {
  std::vector<std::string> pending;
  push_parts(name, pending);
  Descriptor directory;
  if (const int code = start_walk(!name.empty() && name[0] == '/', pending, directory, start);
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
        const int code = open_last(directory.get(), part, how, nullptr, user, handle, create_mode);
        if (code == 0) {
          place = Place{std::move(directory), part};
        }
        return code;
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
    const int code = open_last(directory.get(), part, how, &status, user, handle, create_mode);
    if (code == 0) {
      place = Place{std::move(directory), part};
    }
    return code;
  }
  return CODE_ACCESS_DENIED;  // the name ends in a directory
}

}  // namespace

// The parts of a name are strings: a shortage of memory while they are made is a failure of
// the open like any other, never an exception through the seam.
int PosixFileSystem::open_board_file(const std::string& name, BoardOpen how, int& handle) {
  try {
    Place place;
    int code = RACED;
    for (int attempt = 0; attempt < MOST_TRIES && code == RACED; ++attempt) {
      code = resolve_board_file(AT_FDCWD, name, how, links_user(), handle, place);
    }
    if (code == 0) {
      forget_place(handle);
    }
    if (code == 0 && how != BoardOpen::read) {
      // Kept until the handle is closed, for the lock file that lock_for_writing takes.
      try {
        places_.push_back(WritePlace{handle, place.directory.get(), std::move(place.part), -1});
        place.directory.release();
      } catch (const std::bad_alloc&) {
        ::close(handle);
        throw;
      }
    }
    return code == RACED ? CODE_SHARING_VIOLATION : code;
  } catch (const std::bad_alloc&) {
    return CODE_INSUFFICIENT_MEMORY;
  }
}

std::uint32_t PosixFileSystem::links_user() const {
  return links_of_ ? *links_of_ : static_cast<std::uint32_t>(::geteuid());
}

namespace {

// A lock file is made writable by its maker alone, so that no other account opens it before it
// has its screen's access; it never gets a read bit, since an account that could open it for
// reading could take an fcntl read lock on it, which would hold every run.
constexpr mode_t LOCK_FILE_MADE = 0200;
constexpr mode_t WRITE_BITS = 0222;

// Gives a lock file that a run has just made the owner and group of its screen, and the
// screen's write bits alone, so that every account that may write the screen may take the
// lock, and no other. Root gives the owner too; any other account keeps its own, and the
// screen's group where it belongs to that group. Failures leave what the file got when made.
void take_access_of(int lock, int screen) {
  struct stat status {};
  if (::fstat(screen, &status) != 0 || !S_ISREG(status.st_mode)) {
    return;
  }
  if (::fchown(lock, status.st_uid, status.st_gid) != 0) {
    [[maybe_unused]] const int ignored = ::fchown(lock, static_cast<uid_t>(-1), status.st_gid);
  }
  [[maybe_unused]] const int ignored = ::fchmod(lock, status.st_mode & WRITE_BITS);
}

// True when the last name of `place` still leads to the file open under `screen`.
bool still_names(const PosixFileSystem::WritePlace& place, int screen) {
  struct stat named {};
  struct stat opened {};
  return ::fstatat(place.directory, place.part.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         ::fstat(screen, &opened) == 0 && named.st_dev == opened.st_dev &&
         named.st_ino == opened.st_ino;
}

}  // namespace

// The lock file is opened as the screen is, by the board's file rule, in the directory the
// screen's own walk ended in; so it is never another account's link, a FIFO or a device. A
// directory the run may not add a file to leaves the screen without one: 0 with `lock` -1, as
// when the name no longer leads to the screen.
int PosixFileSystem::open_lock_file(const WritePlace& place, int screen, int& lock) {
  lock = -1;
  if (!still_names(place, screen)) {
    return 0;
  }
  const std::string name =
      (place.directory == AT_FDCWD ? "/" : "") + std::string(DISPLAY_LOCK_FILE);
  const std::uint32_t user = links_user();
  int code = RACED;
  for (int attempt = 0; attempt < MOST_TRIES && code == RACED; ++attempt) {
    Place ignored;
    code = resolve_board_file(place.directory, name, BoardOpen::write, user, lock, ignored);
    if (code == CODE_FILE_NOT_FOUND) {
      code = resolve_board_file(place.directory, name, BoardOpen::create, user, lock, ignored,
                                LOCK_FILE_MADE);
      if (code == 0) {
        take_access_of(lock, screen);
      } else if (code == CODE_ACCESS_DENIED || code == CODE_WRITE_PROTECTED) {
        lock = -1;
        return 0;
      }
    }
  }
  return code == RACED ? CODE_SHARING_VIOLATION : code;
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
      facts.names = static_cast<std::uint64_t>(status.st_nlink);
    }
    return 0;
  } catch (const std::bad_alloc&) {
    return CODE_INSUFFICIENT_MEMORY;
  }
}

int PosixFileSystem::look_up_kind(const std::string& name, NameKind& kind) {
  kind = NameKind::missing;
  struct stat status {};
  if (::lstat(name.c_str(), &status) != 0) {
    return errno == ENOENT ? 0 : extended_code_for_errno(errno, false);
  }
  kind = kind_of(status.st_mode);
  return 0;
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

}  // namespace quorlith
