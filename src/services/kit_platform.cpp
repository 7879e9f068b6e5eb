/*
 * Moves and removes files, reads whole inputs and writes standard output through POSIX calls,
 * turning errno into DOS extended error codes where a result is returned. read_whole_file instead
 * goes through the caller's FileSystem and passes its codes on. The one state that outlasts a call
 * is the process's working directory, against which later relative names resolve.
 */
#include "services/kit_platform.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "services/posix_platform.h"

namespace quorlith {
namespace {

constexpr std::size_t CHUNK_SIZE = 65536;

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

}  // namespace

int PosixDirectoryCalls::rename_file(const std::string& from, const std::string& to, bool replace) {
  if (replace) {
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : code_for_errno(errno, true);
  }
  // The kernel tests for `to` and renames in one step; a separate test beforehand would let
  // another process create `to` in between.
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    return 0;
  }
  // EINVAL comes from a file system without the flag, ENOSYS from a kernel without the call. A
  // taken name gives EEXIST, which skips the fallback and returns 80.
  if (errno == EINVAL || errno == ENOSYS) {
    return link_then_unlink(from, to);
  }
  return code_for_errno(errno, true);
}

int PosixDirectoryCalls::remove_file(const std::string& name) {
  return ::unlink(name.c_str()) == 0 ? 0 : code_for_errno(errno, true);
}

int read_whole_file(FileSystem& fs, const std::string& name, std::string& bytes) {
  int handle = -1;
  if (const int code = fs.open_read(name, handle); code != 0) {
    return code;
  }
  // Cleared only after the open succeeds, so a failed open leaves the caller's bytes alone, while
  // a failed read leaves those read so far.
  bytes.clear();
  std::array<unsigned char, CHUNK_SIZE> chunk{};
  for (;;) {
    std::size_t got = 0;
    if (const int code = fs.read(handle, chunk.data(), chunk.size(), got); code != 0) {
      fs.close(handle);
      return code;
    }
    if (got == 0) {
      break;
    }
    bytes.append(reinterpret_cast<const char*>(chunk.data()), got);
  }
  return fs.close(handle);
}

int read_standard_input(std::string& bytes) {
  bytes.clear();
  std::array<char, CHUNK_SIZE> chunk{};
  for (;;) {
    const ssize_t got = ::read(STDIN_FILENO, chunk.data(), chunk.size());
    // A signal arriving before any data is no failure, so the read is repeated.
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got < 0) {
      return extended_code_for_errno(errno, false);
    }
    if (got == 0) {
      return 0;
    }
    bytes.append(chunk.data(), static_cast<std::size_t>(got));
  }
}

void write_standard_output(std::string_view text) {
  while (!text.empty()) {
    const ssize_t put = ::write(STDOUT_FILENO, text.data(), text.size());
    if (put < 0 && errno == EINTR) {
      continue;
    }
    if (put <= 0) {
      return;
    }
    // A pipe may take only part: if 4 of 10 bytes go out, the next pass offers the remaining 6.
    text.remove_prefix(static_cast<std::size_t>(put));
  }
}

int change_directory(const std::string& path) {
  return ::chdir(path.c_str()) == 0 ? 0 : extended_code_for_errno(errno, false);
}

std::uint32_t process_number() {
  return static_cast<std::uint32_t>(::getpid());
}

}  // namespace quorlith
