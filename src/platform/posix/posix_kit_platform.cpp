// The calls that only the sysop's tools make, on POSIX: renaming and removing names, and the
// tool's own process.
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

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

// rename(2), renameat2(2) with RENAME_NOREPLACE (link(2) and unlink(2) where the file system
// lacks it) and unlink(2).
class PosixDirectoryCalls : public DirectoryCalls {
 public:
  int rename_file(const std::string& from, const std::string& to, bool replace) override {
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

  int remove_file(const std::string& name) override {
    return ::unlink(name.c_str()) == 0 ? 0 : code_for_errno(errno, true);
  }
};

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

}  // namespace quorlith
