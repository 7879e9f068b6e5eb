// The calls that only the sysop's tools make, on POSIX: renaming, removing and creating
// names, and the tool's own process.
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <stdio.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/host_platform.h"
#include "platform/posix/posix_platform.h"

namespace quorlith {
namespace {

int code_for_errno(int error, bool writing) {
  return error == EEXIST ? CODE_FILE_EXISTS : extended_code_for_errno(error, writing);
}

// Where the file system cannot rename without replacing, a hard link gives the same promise:
// it fails when the name is taken, and the temporary name is dropped only once it succeeded.
int link_then_unlink(const std::string& from, const std::string& to) {
  if (::link(from.c_str(), to.c_str()) != 0) {
    return code_for_errno(errno, true);
  }
  ::unlink(from.c_str());
  return 0;
}

// The names of new files that a signal which ends the process must not leave behind. A slot
// is filled before its flag is set and emptied after the name is renamed or removed, so the
// handler sees only whole names; it calls nothing but unlink(2), signal(2) and raise(3).
constexpr std::size_t PENDING_SLOTS = 4;
constexpr std::size_t PENDING_NAME_SIZE = 4096;
struct PendingName {
  volatile std::sig_atomic_t armed = 0;
  char name[PENDING_NAME_SIZE] = {};
};
std::array<PendingName, PENDING_SLOTS> pending_names;

// Every signal whose default action ends the process and that a handler may catch, but for
// the faults of the process itself, whose handlers belong to the debugger and the
// sanitizers. SIGPIPE and SIGXFSZ are ignored from the start (prepare_host_process).
constexpr int ENDING_SIGNALS[] = {
    SIGINT,    SIGTERM, SIGHUP,    SIGQUIT, SIGUSR1, SIGUSR2,
    SIGALRM,   SIGXCPU, SIGVTALRM, SIGPROF, SIGTRAP,
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};

// Calls `act` on each ending signal, the real-time ones included (their numbers are known
// only when the process runs).
template <typename Act>
void for_each_ending_signal(Act act) {
  for (const int signal_number : ENDING_SIGNALS) {
    act(signal_number);
  }
  for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
    act(signal_number);
  }
}

extern "C" void remove_pending_names(int signal_number) {
  for (PendingName& pending : pending_names) {
    if (pending.armed != 0) {
      ::unlink(pending.name);
    }
  }
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

// Installed once, with the first new file, in one call a signal: the handler goes in and the
// action it replaced comes back. A signal that the process was started with ignored (a job
// started with nohup) stays ignored: its action is put back while the ending signals are
// held, and one that came meanwhile is dropped with it, never handled.
void catch_ending_signals() {
  static bool installed = false;
  if (installed) {
    return;
  }
  installed = true;
  sigset_t all_ending;
  sigemptyset(&all_ending);
  for_each_ending_signal(
      [&all_ending](int signal_number) { sigaddset(&all_ending, signal_number); });
  sigset_t held_before;
  ::sigprocmask(SIG_BLOCK, &all_ending, &held_before);
  struct sigaction handler {};
  handler.sa_handler = remove_pending_names;
  handler.sa_mask = all_ending;
  for_each_ending_signal([&handler](int signal_number) {
    struct sigaction before {};
    // A signal unknown here (an emulator keeps some for itself) fails and is left alone.
    if (::sigaction(signal_number, &handler, &before) == 0 && before.sa_handler == SIG_IGN) {
      ::sigaction(signal_number, &before, nullptr);
    }
  });
  ::sigprocmask(SIG_SETMASK, &held_before, nullptr);
}

// Arms a slot for `name`; false when every slot is taken or the name does not fit.
bool remember_pending(const std::string& name) {
  if (name.size() >= PENDING_NAME_SIZE) {
    return false;
  }
  for (PendingName& pending : pending_names) {
    if (pending.armed == 0) {
      std::memcpy(pending.name, name.c_str(), name.size() + 1);
      pending.armed = 1;
      return true;
    }
  }
  return false;
}

void forget_pending(const std::string& name) {
  for (PendingName& pending : pending_names) {
    if (pending.armed != 0 && name == pending.name) {
      pending.armed = 0;
    }
  }
}

// Twelve hexadecimal digits from the system's random source.
bool random_part(std::string& part) {
  std::array<unsigned char, 6> bytes{};
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t done = ::getrandom(bytes.data() + got, bytes.size() - got, 0);
    if (done < 0 && errno == EINTR) {
      continue;
    }
    if (done <= 0) {
      return false;
    }
    got += static_cast<std::size_t>(done);
  }
  constexpr std::string_view DIGITS = "0123456789abcdef";
  part.clear();
  for (const unsigned char byte : bytes) {
    part.push_back(DIGITS[byte >> 4]);
    part.push_back(DIGITS[byte & 0x0Fu]);
  }
  return true;
}

FileFacts facts_of(const struct stat& status) {
  FileFacts facts;
  facts.id =
      FileId{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
  facts.size = static_cast<std::uint64_t>(status.st_size);
  facts.modified = static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 +
                   static_cast<std::int64_t>(status.st_mtim.tv_nsec);
  facts.owner_known = true;
  facts.owner = static_cast<std::uint32_t>(status.st_uid);
  facts.group = static_cast<std::uint32_t>(status.st_gid);
  facts.permissions = static_cast<std::uint32_t>(status.st_mode & 07777);
  facts.directory = S_ISDIR(status.st_mode);
  return facts;
}

// How many taken names a create_new call steps over before it gives up.
constexpr int MOST_CREATE_TRIES = 100;

// rename(2), renameat2(2) with RENAME_NOREPLACE (link(2) and unlink(2) where the file system
// lacks it), unlink(2), open(2) with O_EXCL for new files, fstat(2), lstat(2), fchown(2) and
// fchmod(2).
class PosixDirectoryCalls : public DirectoryCalls {
  static int rename_only(const std::string& from, const std::string& to, bool replace) {
    if (replace) {
      return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : code_for_errno(errno, true);
    }
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
      return 0;
    }
    if (errno == EINVAL || errno == ENOSYS) {
      return link_then_unlink(from, to);
    }
    return code_for_errno(errno, true);
  }

 public:
  int rename_file(const std::string& from, const std::string& to, bool replace) override {
    const int result = rename_only(from, to, replace);
    if (result == 0) {
      forget_pending(from);
    }
    return result;
  }

  int exchange_files(const std::string& from, const std::string& to) override {
    // Forgotten first: once the call succeeds, the name holds a file that is not ours to
    // remove, and a signal could come before anything after the call runs.
    forget_pending(from);
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE) == 0) {
      return 0;
    }
    return errno == EINVAL || errno == ENOSYS ? FAILED_WITHOUT_CODE : code_for_errno(errno, true);
  }

  int remove_file(const std::string& name) override {
    const int result = ::unlink(name.c_str()) == 0 ? 0 : code_for_errno(errno, true);
    forget_pending(name);
    return result;
  }

  int create_new(const std::string& beside, int& handle, std::string& name) override {
    const std::size_t base = base_name_start(beside);
    const std::string prefix = beside.substr(0, base) + "." + beside.substr(base) + ".";
    catch_ending_signals();
    std::string part;
    for (int tries = 0; tries < MOST_CREATE_TRIES; ++tries) {
      if (!random_part(part)) {
        return code_for_errno(errno, true);
      }
      const std::string candidate = prefix + part + ".tmp";
      if (!remember_pending(candidate)) {
        return extended_code_for_errno(ENAMETOOLONG, true);
      }
      // The name is taken before the file exists: nothing that can fail comes after the
      // open succeeds, so a file made is always one the caller knows of.
      name = candidate;
      int fd = -1;
      do {
        fd = ::open(candidate.c_str(),
                    O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
      } while (fd < 0 && errno == EINTR);
      if (fd >= 0) {
        handle = fd;
        return 0;
      }
      const int error = errno;
      name.clear();
      forget_pending(candidate);
      if (error != EEXIST) {
        return extended_code_for_errno(error, true);
      }
    }
    return CODE_FILE_EXISTS;
  }

  int describe_handle(int handle, FileFacts& facts) override {
    struct stat status {};
    if (::fstat(handle, &status) != 0) {
      return extended_code_for_errno(errno, false);
    }
    facts = facts_of(status);
    return 0;
  }

  int describe_name(const std::string& name, FileFacts& facts) override {
    struct stat status {};
    if (::lstat(name.c_str(), &status) != 0) {
      return extended_code_for_errno(errno, false);
    }
    facts = facts_of(status);
    return 0;
  }

  int give_access(int handle, const FileAccess& access) override {
    if (access.give_owner && ::fchown(handle, access.owner, access.group) != 0) {
      return extended_code_for_errno(errno, true);
    }
    // After the owner, as a change of owner may clear bits; never a set-id or sticky bit,
    // which would make the copy a program that runs as whoever owns it.
    if (::fchmod(handle, static_cast<mode_t>(access.permissions & 0777)) != 0) {
      return extended_code_for_errno(errno, true);
    }
    return 0;
  }
};

// The account's entry in the user database, wherever the C library keeps it (files, NSS),
// with a buffer grown until the entry fits.
int look_up_user(const std::string& name, Account& account) {
  std::vector<char> buffer(1024);
  for (;;) {
    struct passwd entry {};
    struct passwd* found = nullptr;
    const int error = ::getpwnam_r(name.c_str(), &entry, buffer.data(), buffer.size(), &found);
    if (error == ERANGE && buffer.size() < (std::size_t{1} << 20)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (error != 0) {
      return extended_code_for_errno(error, false);
    }
    if (found == nullptr) {
      return CODE_FILE_NOT_FOUND;
    }
    account.user = static_cast<std::uint32_t>(entry.pw_uid);
    account.group = static_cast<std::uint32_t>(entry.pw_gid);
    return 0;
  }
}

// Every group the account belongs to, as the login that starts the board's runs gives them.
int look_up_groups(const std::string& name, Account& account) {
  std::vector<gid_t> groups(32);
  for (int tries = 0; tries < 8; ++tries) {
    int count = static_cast<int>(groups.size());
    if (::getgrouplist(name.c_str(), static_cast<gid_t>(account.group), groups.data(), &count) >=
        0) {
      account.groups.assign(groups.begin(), groups.begin() + count);
      return 0;
    }
    groups.resize(static_cast<std::size_t>(count) > groups.size() ? static_cast<std::size_t>(count)
                                                                  : groups.size() * 2);
  }
  return FAILED_WITHOUT_CODE;
}

class PosixProcess : public Process {
 public:
  int read_input(unsigned char* buffer, std::size_t size, std::size_t& got) override {
    got = 0;
    for (;;) {
      const ssize_t done = ::read(STDIN_FILENO, buffer, size);
      if (done < 0 && errno == EINTR) {
        continue;
      }
      if (done < 0) {
        return extended_code_for_errno(errno, false);
      }
      got = static_cast<std::size_t>(done);
      return 0;
    }
  }

  void write_output(std::string_view text) override {
    while (!text.empty()) {
      const ssize_t put = ::write(STDOUT_FILENO, text.data(), text.size());
      if (put < 0 && errno == EINTR) {
        continue;
      }
      if (put <= 0) {
        return;
      }
      text.remove_prefix(static_cast<std::size_t>(put));
    }
  }

  int change_directory(const std::string& path) override {
    return ::chdir(path.c_str()) == 0 ? 0 : extended_code_for_errno(errno, false);
  }

  std::uint32_t process_number() override { return static_cast<std::uint32_t>(::getpid()); }
  bool input_is_terminal() override { return ::isatty(STDIN_FILENO) == 1; }
  bool runs_as_superuser() override { return ::geteuid() == 0; }

  int look_up_account(const std::string& name, Account& account) override {
    account = Account{};
    if (const int code = look_up_user(name, account); code != 0) {
      return code;
    }
    return look_up_groups(name, account);
  }

  std::string account_name(std::uint32_t user) override {
    std::vector<char> buffer(1024);
    for (;;) {
      struct passwd entry {};
      struct passwd* found = nullptr;
      const int error =
          ::getpwuid_r(static_cast<uid_t>(user), &entry, buffer.data(), buffer.size(), &found);
      if (error == ERANGE && buffer.size() < (std::size_t{1} << 20)) {
        buffer.resize(buffer.size() * 2);
        continue;
      }
      return error == 0 && found != nullptr ? std::string(entry.pw_name) : std::string();
    }
  }
};

}  // namespace

DirectoryCalls& host_directory_calls() {
  static PosixDirectoryCalls calls;
  return calls;
}

Process& host_process() {
  static PosixProcess process;
  return process;
}

std::size_t base_name_start(std::string_view path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string_view::npos ? 0 : slash + 1;
}

// The arguments are the bytes the tool was given, which a name on POSIX is.
void use_unicode_arguments(int& /*argc*/, char**& /*argv*/) {}

}  // namespace quorlith
