// The operating-system calls that the sysop's tools make beyond the program's FileSystem:
// moving a finished file into place, removing a temporary one, whole files, standard input
// and output, the working directory and the process number.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "services/platform.h"

namespace quorlith {

// DOS extended error code 80: a file of the target name exists already.
inline constexpr int CODE_FILE_EXISTS = 80;

// Calls on names in a directory. Each returns 0 on success or the DOS extended error code of
// its failure, as the FileSystem calls do.
class DirectoryCalls {
 public:
  virtual ~DirectoryCalls() = default;
  // Gives the file `from` the name `to` in one step, so `to` is never seen half written.
  // With `replace` false an existing `to` stays as it is and the call fails with
  // CODE_FILE_EXISTS.
  virtual int rename_file(const std::string& from, const std::string& to, bool replace) = 0;
  virtual int remove_file(const std::string& name) = 0;
};

// rename(2), renameat2(2) with RENAME_NOREPLACE (link(2) and unlink(2) where the file system
// lacks it) and unlink(2).
class PosixDirectoryCalls : public DirectoryCalls {
 public:
  int rename_file(const std::string& from, const std::string& to, bool replace) override;
  int remove_file(const std::string& name) override;
};

// All bytes of the file `name`, read through `fs`; returns 0 or the DOS extended error code.
int read_whole_file(FileSystem& fs, const std::string& name, std::string& bytes);

// All bytes of standard input; returns 0 or the DOS extended error code.
int read_standard_input(std::string& bytes);

// Writes `text` to standard output; a closed or full output stops it quietly.
void write_standard_output(std::string_view text);

// Makes `path` the working directory; returns 0 or the DOS extended error code.
int change_directory(const std::string& path);

// The process's own number, unique among the processes running now.
std::uint32_t process_number();

}  // namespace quorlith
