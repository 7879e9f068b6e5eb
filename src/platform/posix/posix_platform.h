// The real platform: POSIX files, the console on standard error, and the tick count from the
// local time of day.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/ticks_of_day.h"

namespace quorlith {

// Files through open(2), read(2), write(2), lseek(2), ftruncate(2) and close(2), locked with
// fcntl(2) on a lock file beside each screen and on the screen, identified by fstat(2) and stat(2)
// and looked up by lstat(2) and realpath(3); errno is turned into a DOS extended error code.
class PosixFileSystem : public FileSystem {
 public:
  int open_read(const std::string& name, int& handle) override;
  int open_write(const std::string& name, int& handle) override;
  int create(const std::string& name, int& handle) override;
  int read(int handle, unsigned char* buffer, std::size_t size, std::size_t& got) override;
  int write(int handle, const unsigned char* data, std::size_t size, std::size_t& put) override;
  int seek(int handle, std::uint64_t offset) override;
  int set_length(int handle, std::uint64_t length) override;
  int close(int handle) override;
  // Resolves the name one part at a time under O_PATH descriptors, reading each link itself
  // (readlinkat on the link's own descriptor), so no link is followed that was not checked.
  int open_board_file(const std::string& name, BoardOpen how, int& handle) override;
  int lock_for_writing(int handle) override;
  int identify_handle(int handle, FileId& id) override;
  int identify_name(const std::string& name, FileId& id) override;
  int look_up_name(const std::string& name, NameFacts& facts) override;
  // lstat(2) alone.
  int look_up_kind(const std::string& name, NameKind& kind) override;
  int may_create(const std::string& name) override;
  void follow_links_as(std::uint32_t user) override;
  int running_user(std::uint32_t& user) override;

  // A handle that open_board_file opened for writing: the directory descriptor (O_PATH, or
  // AT_FDCWD for "/") that holds its last name, that name, and the lock file's descriptor
  // once lock_for_writing has taken it (-1 before). All are closed with the handle.
  struct WritePlace {
    int handle;
    int directory;
    std::string part;
    int lock;
  };

 private:
  std::uint32_t links_user() const;
  int opened(int code, int handle);
  // Opens (or makes) the lock file beside the screen of `place`; `lock` -1 where none can be
  // had and the screen's own lock must do.
  int open_lock_file(const WritePlace& place, int screen, int& lock);
  // Closes what is kept for `handle`, if anything.
  void forget_place(int handle);

  std::optional<std::uint32_t> links_of_;  // whose links pass besides root's; unset: our own
  std::vector<WritePlace> places_;
};

// Console lines on standard error, each followed by "\n"; standard output stays unused.
class StderrConsole : public Console {
 public:
  void write_line(std::string_view text) override;
  void write(std::string_view text) override;
};

// Ticks from the local time of day (CLOCK_REALTIME in the local time zone).
class LocalClock : public TickSource {
 public:
  std::uint32_t ticks() override;
};

// The tick count at `seconds` since the epoch plus `nanoseconds` (below 10^9), in the local
// time zone; 0 when the C library cannot convert that moment.
std::uint32_t local_ticks(std::int64_t seconds, std::uint32_t nanoseconds);

// The DOS extended error code for an errno value of a failed call; `writing` tells a
// write fault from a read fault.
int extended_code_for_errno(int error, bool writing);

}  // namespace quorlith
