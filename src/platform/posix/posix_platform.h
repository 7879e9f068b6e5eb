// The real platform: POSIX files, the console on standard error, and the tick count from the
// local time of day.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>

#include "platform/platform.h"
#include "platform/ticks_of_day.h"

namespace quorlith {

// Files through open(2), read(2), write(2), lseek(2), ftruncate(2) and close(2), locked with
// fcntl(2), identified by fstat(2) and stat(2) and looked up by lstat(2) and realpath(3); errno is
// turned into a DOS extended error code.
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
  int may_create(const std::string& name) override;
  void follow_links_as(std::uint32_t user) override;
  int running_user(std::uint32_t& user) override;

 private:
  std::optional<std::uint32_t> links_of_;  // whose links pass besides root's; unset: our own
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
