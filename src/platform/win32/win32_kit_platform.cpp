// The calls that only the sysop's tools make, on Windows: renaming and removing names, and
// the tool's own process.
#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <string>

#include "platform/host_platform.h"
#include "platform/win32/win32_platform.h"

namespace quorlith {
namespace {

int last_code() {
  return extended_code_for_system_error(::GetLastError());
}

DWORD call_size(std::size_t size) {
  return static_cast<DWORD>(std::min(size, std::size_t{1} << 30));
}

// MoveFileExW renames within a volume in one step; without MOVEFILE_REPLACE_EXISTING it
// leaves an existing target alone and fails, which is the promise of a rename that does not
// replace. Across volumes it fails (17, not the same device) rather than copy.
class Win32DirectoryCalls : public DirectoryCalls {
 public:
  int rename_file(const std::string& from, const std::string& to, bool replace) override {
    std::wstring wide_from;
    std::wstring wide_to;
    if (const int code = wide_name(from, wide_from); code != 0) {
      return code;
    }
    if (const int code = wide_name(to, wide_to); code != 0) {
      return code;
    }
    const DWORD flags = replace ? MOVEFILE_REPLACE_EXISTING : 0;
    return ::MoveFileExW(wide_from.c_str(), wide_to.c_str(), flags) ? 0 : last_code();
  }

  int remove_file(const std::string& name) override {
    std::wstring wide;
    if (const int code = wide_name(name, wide); code != 0) {
      return code;
    }
    return ::DeleteFileW(wide.c_str()) ? 0 : last_code();
  }
};

class Win32Process : public Process {
 public:
  int read_input(unsigned char* buffer, std::size_t size, std::size_t& got) override {
    got = 0;
    DWORD done = 0;
    if (!::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), buffer, call_size(size), &done, nullptr)) {
      // The writer of a pipe has closed its end: the input has ended.
      const DWORD error = ::GetLastError();
      return error == ERROR_BROKEN_PIPE ? 0 : extended_code_for_system_error(error);
    }
    got = done;
    return 0;
  }

  void write_output(std::string_view text) override {
    const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
    while (!text.empty()) {
      DWORD put = 0;
      if (!::WriteFile(output, text.data(), call_size(text.size()), &put, nullptr) || put == 0) {
        return;
      }
      text.remove_prefix(put);
    }
  }

  int change_directory(const std::string& path) override {
    std::wstring wide;
    if (const int code = wide_name(path, wide); code != 0) {
      return code;
    }
    return ::SetCurrentDirectoryW(wide.c_str()) ? 0 : last_code();
  }

  std::uint32_t process_number() override { return ::GetCurrentProcessId(); }
};

}  // namespace

DirectoryCalls& host_directory_calls() {
  static Win32DirectoryCalls calls;
  return calls;
}

Process& host_process() {
  static Win32Process process;
  return process;
}

}  // namespace quorlith
