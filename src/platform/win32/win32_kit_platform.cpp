// The calls that only the sysop's tools make, on Windows: renaming, removing and creating
// names, and the tool's own process.
#include <windows.h>
// After windows.h, which they need.
#include <bcrypt.h>
#include <shellapi.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <new>
#include <string>
#include <string_view>
#include <vector>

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

constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The names of new files that a console control event (Ctrl+C, Ctrl+Break, the console
// window closed, the user logging off) must not leave behind. A slot is filled before its
// flag is set and emptied after the name is renamed or removed, so the handler, which runs on
// a thread of its own, sees only whole names. The files are opened with FILE_SHARE_DELETE,
// so deleting one that is still open succeeds and takes effect as the process ends.
constexpr std::size_t PENDING_SLOTS = 4;
constexpr std::size_t PENDING_NAME_SIZE = 32768;  // the longest name Win32 takes, with its end
struct PendingName {
  std::atomic<bool> armed{false};
  std::array<wchar_t, PENDING_NAME_SIZE> name{};
};
std::array<PendingName, PENDING_SLOTS> pending_names;

BOOL WINAPI remove_pending_names(DWORD /*event*/) {
  for (PendingName& pending : pending_names) {
    if (pending.armed.load(std::memory_order_acquire)) {
      ::DeleteFileW(pending.name.data());
    }
  }
  return FALSE;  // the next handler, in the end the system's, ends the process as usual
}

// Installed once, with the first new file. A process started with Ctrl+C turned off keeps
// it off: the handler removes files only on the events that do reach the process.
void catch_console_events() {
  static std::atomic<bool> installed{false};
  if (!installed.exchange(true)) {
    ::SetConsoleCtrlHandler(remove_pending_names, TRUE);
  }
}

// Arms a slot for `name`; false when every slot is taken or the name does not fit.
bool remember_pending(const std::wstring& name) {
  if (name.size() >= PENDING_NAME_SIZE) {
    return false;
  }
  for (PendingName& pending : pending_names) {
    if (!pending.armed.load(std::memory_order_acquire)) {
      std::copy(name.begin(), name.end(), pending.name.begin());
      pending.name[name.size()] = L'\0';
      pending.armed.store(true, std::memory_order_release);
      return true;
    }
  }
  return false;
}

void forget_pending(const std::wstring& name) {
  for (PendingName& pending : pending_names) {
    if (pending.armed.load(std::memory_order_acquire) && name == pending.name.data()) {
      pending.armed.store(false, std::memory_order_release);
    }
  }
}

// Twelve hexadecimal digits from the system's random source.
bool random_part(std::string& part) {
  std::array<unsigned char, 6> bytes{};
  if (::BCryptGenRandom(nullptr, bytes.data(), static_cast<ULONG>(bytes.size()),
                        BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0) {
    return false;
  }
  constexpr std::string_view DIGITS = "0123456789abcdef";
  part.clear();
  for (const unsigned char byte : bytes) {
    part.push_back(DIGITS[byte >> 4]);
    part.push_back(DIGITS[byte & 0x0Fu]);
  }
  return true;
}

// How many taken names a create_new call steps over before it gives up.
constexpr int MOST_CREATE_TRIES = 100;

// The read-only attribute stops DeleteFileW and a replacing MoveFileExW, where on POSIX only
// the directory decides. The same promise holds here: a call that fails with access denied
// on a read-only name clears the attribute and tries once more, and puts it back when that
// fails too.
// An attribute set of 0 would mean "leave them as they are" to the calls that set them.
DWORD without_read_only(DWORD attributes) {
  const DWORD rest = attributes & ~DWORD{FILE_ATTRIBUTE_READONLY};
  return rest == 0 ? DWORD{FILE_ATTRIBUTE_NORMAL} : rest;
}

template <typename Call>
BOOL past_read_only(const std::wstring& name, Call call) {
  if (call()) {
    return TRUE;
  }
  const DWORD error = ::GetLastError();
  const DWORD attributes = ::GetFileAttributesW(name.c_str());
  if (error != ERROR_ACCESS_DENIED || attributes == INVALID_FILE_ATTRIBUTES ||
      (attributes & FILE_ATTRIBUTE_READONLY) == 0 ||
      !::SetFileAttributesW(name.c_str(), without_read_only(attributes))) {
    ::SetLastError(error);
    return FALSE;
  }
  if (call()) {
    return TRUE;
  }
  const DWORD again = ::GetLastError();
  ::SetFileAttributesW(name.c_str(), attributes);
  ::SetLastError(again);
  return FALSE;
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
    const auto move = [&] {
      return ::MoveFileExW(wide_from.c_str(), wide_to.c_str(),
                           replace ? MOVEFILE_REPLACE_EXISTING : 0);
    };
    if (!(replace ? past_read_only(wide_to, move) : move())) {
      return last_code();
    }
    forget_pending(wide_from);
    return 0;
  }

  int remove_file(const std::string& name) override {
    std::wstring wide;
    if (const int code = wide_name(name, wide); code != 0) {
      return code;
    }
    const BOOL removed = past_read_only(wide, [&] { return ::DeleteFileW(wide.c_str()); });
    const int result = removed ? 0 : last_code();
    forget_pending(wide);
    return result;
  }

  // CREATE_NEW fails on any name that exists, a symbolic link included, and so never
  // follows one.
  int create_new(const std::string& beside, int& handle, std::string& name) override {
    const std::size_t base = base_name_start(beside);
    const std::string prefix = beside.substr(0, base) + "." + beside.substr(base) + ".";
    catch_console_events();
    std::string part;
    std::wstring wide;
    for (int tries = 0; tries < MOST_CREATE_TRIES; ++tries) {
      if (!random_part(part)) {
        return FAILED_WITHOUT_CODE;
      }
      const std::string candidate = prefix + part + ".tmp";
      if (const int code = wide_name(candidate, wide); code != 0) {
        return code;
      }
      if (!remember_pending(wide)) {
        return CODE_PATH_NOT_FOUND;
      }
      // The name is taken before the file exists: nothing that can fail comes after the
      // open succeeds, so a file made is always one the caller knows of.
      name = candidate;
      const HANDLE file = ::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, SHARE_ALL,
                                        nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (file != INVALID_HANDLE_VALUE) {
        handle = handle_number(file);
        return 0;
      }
      const DWORD error = ::GetLastError();
      name.clear();
      forget_pending(wide);
      if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
        return extended_code_for_system_error(error);
      }
    }
    return CODE_FILE_EXISTS;
  }

  // Windows keeps who may read a file in access lists that a new file inherits from its
  // directory, as the old one did; what is the old file's own is the read-only attribute.
  // It is set through the open handle, which goes on writing: the attribute is weighed only
  // when a file is opened.
  int copy_access(const std::string& like, int handle) override {
    std::wstring wide;
    if (const int code = wide_name(like, wide); code != 0) {
      return code;
    }
    const DWORD old_attributes = ::GetFileAttributesW(wide.c_str());
    if (old_attributes == INVALID_FILE_ATTRIBUTES) {
      const DWORD error = ::GetLastError();
      return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
                 ? 0
                 : extended_code_for_system_error(error);
    }
    const HANDLE file = native_handle(handle);
    FILE_BASIC_INFO information{};
    if (!::GetFileInformationByHandleEx(file, FileBasicInfo, &information, sizeof information)) {
      return last_code();
    }
    const DWORD read_only = old_attributes & FILE_ATTRIBUTE_READONLY;
    if ((information.FileAttributes & FILE_ATTRIBUTE_READONLY) == read_only) {
      return 0;
    }
    information.FileAttributes = read_only != 0 ? information.FileAttributes | read_only
                                                : without_read_only(information.FileAttributes);
    // Zero times are left as they are.
    information.CreationTime.QuadPart = 0;
    information.LastAccessTime.QuadPart = 0;
    information.LastWriteTime.QuadPart = 0;
    information.ChangeTime.QuadPart = 0;
    if (!::SetFileInformationByHandle(file, FileBasicInfo, &information, sizeof information)) {
      return last_code();
    }
    return 0;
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

  // A device is no directory, whatever the system would make of it (wine enters NUL and
  // fails CON without a reason): path not found, as for a file, and as chdir(2) says of a
  // POSIX device.
  int change_directory(const std::string& path) override {
    std::wstring wide;
    if (const int code = wide_name(path, wide); code != 0) {
      return code;
    }
    if (names_a_device(wide)) {
      return CODE_PATH_NOT_FOUND;
    }
    return ::SetCurrentDirectoryW(wide.c_str()) ? 0 : last_code();
  }

  std::uint32_t process_number() override { return ::GetCurrentProcessId(); }
  // A console, not any character device: NUL is one too, and nobody types there.
  bool input_is_terminal() override {
    DWORD mode = 0;
    return ::GetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
  }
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

// A drive's colon counts only as the second character ("C:wisdom"): anywhere else it would
// name a stream of a file, which is no directory.
std::size_t base_name_start(std::string_view path) {
  const auto separator = path.find_last_of("\\/");
  if (separator != std::string_view::npos) {
    return separator + 1;
  }
  return path.size() >= 2 && path[1] == ':' ? 2 : 0;
}

// The words are split by CommandLineToArgvW, whose rules for quotes and backslashes are those
// the C runtime splits the narrow command line by. The UTF-8 strings and the array are kept
// for the life of the process, as the C runtime keeps argv.
void use_unicode_arguments(int& argc, char**& argv) {
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr) {
    return;
  }
  try {
    static std::vector<std::string> words;
    static std::vector<char*> pointers;
    words.clear();
    for (int i = 0; i < count; ++i) {
      words.push_back(utf8_name(wide[i]));
    }
    pointers.clear();
    for (std::string& word : words) {
      pointers.push_back(word.data());
    }
    pointers.push_back(nullptr);
    argc = count;
    argv = pointers.data();
  } catch (const std::bad_alloc&) {
    // Out of memory before the tool starts: it goes on with the code-page words it was given.
  }
  ::LocalFree(wide);
}

}  // namespace quorlith
