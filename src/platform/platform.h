// The platform seam: every call that the program and the sysop's tools make to the operating
// system goes through these interfaces. host_platform.h gives the real implementations of
// the host the build is for (platform/posix/ for POSIX, platform/win32/ for Windows); the tests use
// an in-memory file system, a string console, a settable tick source and an in-memory process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#if defined(QUORLITH_FAR_LINES)
#include "platform/dos/far_line.h"
#endif

namespace quorlith {

// A failure for which the file system gives no reason (DOS extended error code 0).
inline constexpr int FAILED_WITHOUT_CODE = -1;

// The DOS extended error codes that the implementations of the seam give and the layers
// above it tell apart; the file layer turns each into a run-time error number.
inline constexpr int CODE_FILE_NOT_FOUND = 2;
inline constexpr int CODE_PATH_NOT_FOUND = 3;
inline constexpr int CODE_TOO_MANY_OPEN_FILES = 4;
inline constexpr int CODE_ACCESS_DENIED = 5;
inline constexpr int CODE_INVALID_HANDLE = 6;
inline constexpr int CODE_INSUFFICIENT_MEMORY = 8;
inline constexpr int CODE_WRITE_PROTECTED = 19;
// A device that is not ready: a display file that is a FIFO no process reads.
inline constexpr int CODE_DEVICE_NOT_READY = 21;
inline constexpr int CODE_WRITE_FAULT = 29;
inline constexpr int CODE_READ_FAULT = 30;
inline constexpr int CODE_GENERAL_FAILURE = 31;
// Another process has the file, or the file is one the run must not write (see FileSystem).
inline constexpr int CODE_SHARING_VIOLATION = 32;
// A file of the target name exists already.
inline constexpr int CODE_FILE_EXISTS = 80;
// DOS's unit not recognised: a board file that is a device, a FIFO or a socket (see
// open_board_file).
inline constexpr int CODE_NOT_A_FILE = 20;
// A symbolic link that another account owns, which a board file's name may not pass through
// (see open_board_file). The rule is the run's own, so DOS has no code for it: the value lies
// outside every code a platform gives.
inline constexpr int CODE_LINK_REFUSED = -2;

// How long lock_for_writing waits for another process to finish with a file.
inline constexpr int LOCK_WAIT_SECONDS = 10;

// Which file a name or an open handle leads to. Two ids are equal exactly when they name the
// same file: the device and inode number on POSIX, the volume serial number and the 64-bit
// file index on Windows. A hard link and the file it links share one id.
struct FileId {
  std::uint64_t volume = 0;
  std::uint64_t file = 0;
  friend bool operator==(const FileId&, const FileId&) = default;
};

// What a file is, as the sysop's tools weigh a file they replace: told by the handle they
// read it through, or by a name itself, no link followed (see DirectoryCalls::describe_name).
struct FileFacts {
  FileId id;
  std::uint64_t size = 0;
  // When its bytes last changed, in the file system's own units: only ever compared.
  std::int64_t modified = 0;
  // Its owner and group and its permission bits (POSIX st_mode & 07777); on Windows no owner,
  // and 0444 for a read-only file, 0666 for another.
  bool owner_known = false;
  std::uint32_t owner = 0;
  std::uint32_t group = 0;
  std::uint32_t permissions = 0;
  bool directory = false;
};

// What give_access gives a new file: permission bits, and an owner and group when
// `give_owner` is set. The set-user, set-group and sticky bits are never given.
struct FileAccess {
  std::uint32_t permissions = 0;
  bool give_owner = false;
  std::uint32_t owner = 0;
  std::uint32_t group = 0;
};

// How open_board_file opens a file: as open_read, open_write or create do.
enum class BoardOpen { read, write, create };

// What a name in a directory is. A device is a character or block special file.
enum class NameKind { missing, regular_file, directory, fifo, device, symbolic_link, other };

struct NameFacts {
  NameKind kind = NameKind::missing;      // the name itself: a symbolic link is not followed
  NameKind leads_to = NameKind::missing;  // the file the name leads to, every link followed
  // The absolute name of that file with every link resolved; empty when it leads nowhere.
  // For a name that leads nowhere through links, the absolute name a create would make, when
  // the file system can tell it.
  std::string resolved;
  // The owners of the symbolic links the name passes through, in the order they are followed.
  std::vector<std::uint32_t> link_owners;
  bool null_device = false;  // it leads to the null device
  // The owner and group of the file it leads to and its permission bits (POSIX st_mode &
  // 07777), where the file system tells them.
  bool owner_known = false;
  std::uint32_t owner = 0;
  std::uint32_t group = 0;
  std::uint32_t permissions = 0;
  // How many names (hard links) the file it leads to has; 0 where the file system does not
  // tell.
  std::uint64_t names = 0;
};

// An account of the host, as its permission bits judge it: its user id, its primary group and
// every group it belongs to (the primary one among them).
struct Account {
  std::uint32_t user = 0;
  std::uint32_t group = 0;
  std::vector<std::uint32_t> groups;
};

// Byte-level file calls. Each returns 0 on success or the DOS extended error code of its
// failure (2 file not found, 5 access denied, ..., or FAILED_WITHOUT_CODE), which the file
// layer turns into a run-time error number.
//
// No open waits for another process: a FIFO (named pipe) opened for reading while no process
// writes it opens at once and reads as an empty file; one opened for writing while no process
// reads it fails with CODE_DEVICE_NOT_READY. Once open, reads and writes wait as usual.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Opens an existing file for reading only.
  virtual int open_read(const std::string& name, int& handle) = 0;
  // Opens an existing file for writing only, at position 0; does not create it.
  virtual int open_write(const std::string& name, int& handle) = 0;
  // Creates an ordinary file (or opens it if it appeared meanwhile) for writing only.
  virtual int create(const std::string& name, int& handle) = 0;
  // Reads up to `size` bytes at the current position; `got` 0 means the data has ended.
  virtual int read(int handle, unsigned char* buffer, std::size_t size, std::size_t& got) = 0;
  // Writes `size` bytes at the current position. `put` < `size` with result 0 means the
  // file system took fewer bytes than it was given (the disk is full).
  virtual int write(int handle, const unsigned char* data, std::size_t size, std::size_t& put) = 0;
  // Sets the position to `offset` bytes from the start.
  virtual int seek(int handle, std::uint64_t offset) = 0;
  // Sets the file's length to `length` bytes.
  virtual int set_length(int handle, std::uint64_t length) = 0;
  virtual int close(int handle) = 0;

  // Opens a file of the board, one the program reads or a display file it writes, as
  // open_read, open_write or create would, but only where a run as one account can trust what
  // another account has put in the board's directories:
  // - A symbolic link is passed through, anywhere in the name or in the names links lead to,
  //   only when it belongs to the account the process runs as or to root; any other fails
  //   with CODE_LINK_REFUSED, whoever owns the directory it stands in. The last name is
  //   opened without following a link, so a link put in its place after the decision is not
  //   followed either.
  // - The file must be a regular file or the null device. A device, a FIFO or a socket fails
  //   with CODE_NOT_A_FILE and is never opened, so no open has a device's side effects and no
  //   read or write waits on another program; a directory fails with access denied.
  // - An existing file opened for writing that has more than one name, in a directory that
  //   another account may write, fails with CODE_LINK_REFUSED (board_file_rule.h).
  // Every file system states its own: the POSIX one applies these rules; Windows, where making
  // a symbolic link takes a right that a board's account does not hold and a directory holds
  // no FIFOs, and DOS, which has neither, open plainly.
  virtual int open_board_file(const std::string& name, BoardOpen how, int& handle) = 0;

  // Makes the process that opened `handle` (by open_write or create) the only writer of the
  // file until the handle is closed; closing it, or the process ending, ends the lock. While
  // another handle holds the lock the call waits, LOCK_WAIT_SECONDS at most, and then fails
  // with CODE_SHARING_VIOLATION, leaving the file as it is. Two handles of one process are
  // two writers: the second waits for the first like any other. Readers are not kept out, and
  // none can keep a writer out.
  // On POSIX a handle that open_board_file opened for writing takes, first, an fcntl(2) write
  // lock over the screens' lock file (DISPLAY_LOCK_FILE) in the directory that holds the
  // file's last name, opened or made by the same board-file rule and given the screen's owner,
  // group and write bits alone, so that an account that may only read the screens cannot open
  // it, nor hold a run by any lock; a directory that takes no new file gets none. Then, on
  // every handle, a write lock over the whole file itself on the open file description
  // (F_OFD_SETLK), which keeps out a writer that reached the same file by another name; there
  // a reader's read lock is passed by without the lock. Both are tried without blocking and
  // retried, under one deadline. The lock file stays open until the handle is closed. A file
  // system that has no locks at all gives 0 without one. On Windows, where a lock over the
  // bytes would fail the readers' reads, open_write and create may instead open with a share
  // mode that denies other writers, retry a sharing violation for up to LOCK_WAIT_SECONDS and
  // fail with CODE_SHARING_VIOLATION after that, and this call then only returns 0.
  virtual int lock_for_writing(int handle) = 0;
  // The id of the file open under `handle` (POSIX fstat(2); Windows
  // GetFileInformationByHandle).
  virtual int identify_handle(int handle, FileId& id) = 0;
  // The id of the file `name` leads to, following symbolic links, without reading, writing or
  // creating it (POSIX stat(2); on Windows a handle opened with no access rights and every
  // share mode, asked with GetFileInformationByHandle and closed). A name that leads to no
  // file fails with CODE_FILE_NOT_FOUND or CODE_PATH_NOT_FOUND.
  virtual int identify_name(const std::string& name, FileId& id) = 0;

  // What `name` is, told without opening, reading or creating anything (POSIX lstat(2),
  // stat(2) and realpath(3)). A name that leads nowhere is no failure: its kind is missing.
  // A file system that cannot tell fails with FAILED_WITHOUT_CODE, and its callers then take
  // every name that opens for a file.
  virtual int look_up_name(const std::string& /*name*/, NameFacts& /*facts*/) {
    return FAILED_WITHOUT_CODE;
  }
  // The kind of `name` itself, a symbolic link not followed, as look_up_name tells it, for a
  // caller that needs nothing more; a file system may tell it with fewer calls.
  virtual int look_up_kind(const std::string& name, NameKind& kind) {
    NameFacts facts;
    const int code = look_up_name(name, facts);
    kind = facts.kind;
    return code;
  }
  // 0 when create(name) could add the file `name` to its directory now (POSIX access(2) on
  // the directory, for writing and searching), otherwise the code create would fail with:
  // access denied for a directory the process may not write, path not found for none. Like
  // look_up_name, a file system that cannot tell fails with FAILED_WITHOUT_CODE.
  virtual int may_create(const std::string& /*name*/) { return FAILED_WITHOUT_CODE; }
  // From now on open_board_file passes the symbolic links of the account `user` (and root's)
  // in place of those of the account the process runs as, so that a tool run by root opens
  // a board's files as a run of that account would. A file system without links ignores it.
  virtual void follow_links_as(std::uint32_t /*user*/) {}
  // The account the process runs as (POSIX: its effective user id), whose links a board
  // file's name may pass through. A file system that has no accounts fails with
  // FAILED_WITHOUT_CODE.
  virtual int running_user(std::uint32_t& /*user*/) { return FAILED_WITHOUT_CODE; }
#if defined(QUORLITH_FAR_LINES)
  // Writes the bytes of a line that lies outside the program's data segment, as write does.
  virtual int write_far(int handle, FarText data, std::size_t& put) = 0;
#endif

 protected:
  // Opens `name` as open_read, open_write or create does, as `how` says: the board file of a
  // file system that has no link or device to refuse.
  int open_plainly(const std::string& name, BoardOpen how, int& handle) {
    switch (how) {
      case BoardOpen::read:
        return open_read(name, handle);
      case BoardOpen::write:
        return open_write(name, handle);
      case BoardOpen::create:
        break;
    }
    return create(name, handle);
  }
};

// The text screen. Raises nothing: a console that cannot be written is no reason to stop.
class Console {
 public:
  virtual ~Console() = default;
  // Shows `text` and moves to the start of the next line.
  virtual void write_line(std::string_view text) = 0;
  // Shows `text` and stays right after it.
  virtual void write(std::string_view text) = 0;
};

// The count of timer ticks since local midnight, 1193180/65536 ticks a second, 0 to 1573039.
class TickSource {
 public:
  virtual ~TickSource() = default;
  virtual std::uint32_t ticks() = 0;
};

// Calls on names in a directory, which only the sysop's tools make. Each returns 0 on success
// or the DOS extended error code of its failure, as the FileSystem calls do.
class DirectoryCalls {
 public:
  virtual ~DirectoryCalls() = default;
  // Gives the file `from` the name `to` in one step, so `to` is never seen half written.
  // With `replace` false an existing `to` stays as it is and the call fails with
  // CODE_FILE_EXISTS.
  virtual int rename_file(const std::string& from, const std::string& to, bool replace) = 0;
  // Swaps the files of the names `from` and `to` in one step, both of which must exist, so
  // that the file taken from `to` is exactly the one that then stands at `from` (POSIX
  // renameat2 with RENAME_EXCHANGE). `from` is no longer a new file the process removes when
  // a signal ends it. Fails with FAILED_WITHOUT_CODE, changing nothing, where the system or
  // the file system cannot (Windows, a file system without the call).
  virtual int exchange_files(const std::string& from, const std::string& to) = 0;
  virtual int remove_file(const std::string& name) = 0;
  // Creates a new, empty ordinary file for reading and writing, in the directory of the path
  // `beside`, named "." + the base name of `beside` + "." + a part the caller cannot
  // predict (from the system's random source) + ".tmp", and gives its handle (a handle of
  // the FileSystem of the same platform) and its full name. The call never opens a name
  // that exists, a symlink included, and never follows one (POSIX: open with
  // O_CREAT|O_EXCL|O_NOFOLLOW; Windows: CreateFileW with CREATE_NEW); when the name is
  // taken it tries again with a new random part. The file gets the permissions that a
  // created file gets (on POSIX 0666 less the umask). The handle reads what was written
  // through it after a seek, so its maker never has to open the file again by name, which
  // another account that may write the directory could by then have put a link in place of.
  // Until the name is renamed or removed through these calls, a process ended by any signal
  // that ends a process by default and can be caught (on POSIX SIGINT, SIGTERM, SIGHUP,
  // SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGVTALRM, SIGPROF, SIGTRAP, SIGPOLL,
  // SIGPWR and the real-time signals, each unless the process was started with it ignored;
  // on Windows a console control event) removes the file first. The faults of the process
  // itself (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGSYS) are left to the debugger and
  // the sanitizers that report them.
  virtual int create_new(const std::string& beside, int& handle, std::string& name) = 0;
  // The facts of the file open under `handle`, a handle of the FileSystem of the same
  // platform (POSIX fstat(2); Windows GetFileInformationByHandle).
  virtual int describe_handle(int handle, FileFacts& facts) = 0;
  // The facts of the name `name` itself: a symbolic link is not followed but described, so a
  // name that became a link is no longer the file it was (POSIX lstat(2); Windows a handle
  // opened with no access rights on the name's own reparse point). A name that leads to no
  // file fails with CODE_FILE_NOT_FOUND or CODE_PATH_NOT_FOUND.
  virtual int describe_name(const std::string& name, FileFacts& facts) = 0;
  // Gives the file open under `handle` the permission bits of `access` less the set-user,
  // set-group and sticky bits (on Windows: read-only when no write bit is set), and its
  // owner and group when `access.give_owner` is set (POSIX only, and only root may).
  virtual int give_access(int handle, const FileAccess& access) = 0;
};

// The process a tool runs in: its standard input and output, its working directory and its
// number. The console (standard error) is a Console of its own.
class Process {
 public:
  virtual ~Process() = default;
  // Reads up to `size` bytes of standard input; `got` 0 means it has ended. Returns 0 or the
  // DOS extended error code.
  virtual int read_input(unsigned char* buffer, std::size_t size, std::size_t& got) = 0;
  // Writes `text` to standard output; a closed or full output stops it quietly.
  virtual void write_output(std::string_view text) = 0;
  // Makes `path` the working directory; returns 0 or the DOS extended error code.
  virtual int change_directory(const std::string& path) = 0;
  // The process's own number, unique among the processes running now.
  virtual std::uint32_t process_number() = 0;
  // True when standard input is a terminal, where a person types what the tool reads.
  virtual bool input_is_terminal() { return false; }
  // True when the process runs as the superuser, whom no permission bit refuses (POSIX: an
  // effective user id of 0). A host that cannot tell says false.
  virtual bool runs_as_superuser() { return false; }
  // The account named `name`: 0, CODE_FILE_NOT_FOUND when the host has no account of that
  // name, or FAILED_WITHOUT_CODE where files have no owner and permission bits that an
  // account could be judged by (Windows), which the base gives.
  virtual int look_up_account(const std::string& /*name*/, Account& /*account*/) {
    return FAILED_WITHOUT_CODE;
  }
  // The name of the account with user id `user`, as a sysop knows it, or "" when the host has
  // none of that id or no accounts at all (the base).
  virtual std::string account_name(std::uint32_t /*user*/) { return {}; }
};

// Everything a tool of the kit works with.
struct KitPlatform {
  FileSystem& files;
  DirectoryCalls& directory;
  Process& process;
  Console& console;
};

}  // namespace quorlith
