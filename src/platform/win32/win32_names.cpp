// Names on Windows: the UTF-8 of the seam turned into the UTF-16 of the W calls and back, the
// long form of a name that does not fit the classic 260-character path, the device names
// that every directory holds, and what a name is (a file, a directory, a link, a device),
// told without reading or writing it.
#include <windows.h>

#include <climits>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/win32/win32_platform.h"

namespace quorlith {
namespace {

constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

constexpr std::wstring_view LONG_PREFIX = L"\\\\?\\";
constexpr std::wstring_view LONG_UNC_PREFIX = L"\\\\?\\UNC\\";
constexpr std::wstring_view DEVICE_PREFIX = L"\\\\.\\";
constexpr std::wstring_view PIPE_PREFIX = L"\\\\.\\pipe\\";

bool starts_with(std::wstring_view text, std::wstring_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

int last_code() {
  return extended_code_for_system_error(::GetLastError());
}

// The full name of `wide` by the system's own rules: "." and ".." taken out, "/" made "\",
// a device name turned into its "\\.\" form. Empty when there is none.
std::wstring full_name(const std::wstring& wide) {
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    const DWORD needed =
        ::GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (needed == 0) {
      return {};
    }
    if (needed < full.size()) {
      full.resize(needed);
      return full;
    }
    full.resize(needed);
  }
}

// The UTF-8 of UTF-16 text; unpaired surrogates, which no UTF-8 holds, become U+FFFD.
std::string utf8_of(std::wstring_view wide) {
  if (wide.empty() || wide.size() > INT_MAX) {
    return {};
  }
  const int length = static_cast<int>(wide.size());
  const int needed =
      ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) {
    return {};
  }
  std::string text(static_cast<std::size_t>(needed), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, text.data(), needed, nullptr, nullptr);
  return text;
}

// A full name as the seam gives it back: without the long prefix, with "/" between its parts
// as on POSIX, so that the directory of a name is what comes before its last "/", and with no
// "/" at the end ("C:" for the root of drive C).
std::string seam_form(std::wstring_view full) {
  std::wstring plain;
  if (starts_with(full, LONG_UNC_PREFIX)) {
    plain = L"\\\\" + std::wstring(full.substr(LONG_UNC_PREFIX.size()));
  } else if (starts_with(full, LONG_PREFIX)) {
    plain = full.substr(LONG_PREFIX.size());
  } else {
    plain = full;
  }
  std::string text = utf8_of(plain);
  for (char& c : text) {
    if (c == '\\') {
      c = '/';
    }
  }
  while (text.size() > 1 && text.back() == '/') {
    text.pop_back();
  }
  return text;
}

// What a name in the device namespace is: a pipe's name behaves as a FIFO's, every other as a
// device's. `missing` for a name on a disk.
NameKind device_kind(const std::wstring& full) {
  if (!starts_with(full, DEVICE_PREFIX)) {
    return NameKind::missing;
  }
  return starts_with(full, PIPE_PREFIX) ? NameKind::fifo : NameKind::device;
}

// A name with FILE_ATTRIBUTE_REPARSE_POINT is a link when its tag says so: a symbolic link,
// or a junction, which leads elsewhere just as one does. Other reparse points (a file kept in
// the cloud, a deduplicated one) are the files they stand for.
bool is_link(const std::wstring& wide, DWORD attributes) {
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    return false;
  }
  WIN32_FIND_DATAW found{};
  const HANDLE search = ::FindFirstFileW(wide.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    return false;
  }
  ::FindClose(search);
  return found.dwReserved0 == IO_REPARSE_TAG_SYMLINK ||
         found.dwReserved0 == IO_REPARSE_TAG_MOUNT_POINT;
}

NameKind kind_of_handle(HANDLE file) {
  switch (::GetFileType(file)) {
    case FILE_TYPE_CHAR:
      return NameKind::device;
    case FILE_TYPE_PIPE:
      return NameKind::fifo;
    case FILE_TYPE_DISK: {
      BY_HANDLE_FILE_INFORMATION information{};
      if (!::GetFileInformationByHandle(file, &information)) {
        return NameKind::other;
      }
      return (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0
                 ? NameKind::directory
                 : NameKind::regular_file;
    }
    default:
      return NameKind::other;
  }
}

std::wstring final_name(HANDLE file) {
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD needed = ::GetFinalPathNameByHandleW(
        file, name.data(), static_cast<DWORD>(name.size()), FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (needed == 0) {
      return {};
    }
    if (needed < name.size()) {
      name.resize(needed);
      return name;
    }
    name.resize(needed);
  }
}

// The directory that create(name) would add `name` to, as a full name; empty when it has none.
std::wstring directory_of(const std::wstring& wide) {
  const std::wstring full = full_name(wide);
  const auto separator = full.find_last_of(L'\\');
  if (full.empty() || separator == std::wstring::npos) {
    return {};
  }
  // A drive's root keeps its "\": "C:" alone would be the drive's current directory.
  const bool root = separator == 2 && full[1] == L':';
  return full.substr(0, root ? separator + 1 : separator);
}

}  // namespace

std::wstring long_form(const std::wstring& wide) {
  if (starts_with(wide, LONG_PREFIX) || starts_with(wide, DEVICE_PREFIX)) {
    return wide;
  }
  const std::wstring full = full_name(wide);
  if (full.size() < MAX_PATH || device_kind(full) != NameKind::missing) {
    return wide;
  }
  if (starts_with(full, L"\\\\")) {
    return std::wstring(LONG_UNC_PREFIX) + full.substr(2);
  }
  return std::wstring(LONG_PREFIX) + full;
}

int wide_name(const std::string& name, std::wstring& wide) {
  wide.clear();
  if (name.empty()) {
    return 0;
  }
  if (name.size() > INT_MAX) {
    return CODE_PATH_NOT_FOUND;
  }
  const int length = static_cast<int>(name.size());
  const int needed =
      ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name.data(), length, nullptr, 0);
  if (needed <= 0) {
    return last_code();
  }
  std::wstring converted(static_cast<std::size_t>(needed), L'\0');
  if (::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name.data(), length, converted.data(),
                            needed) != needed) {
    return last_code();
  }
  wide = long_form(converted);
  return 0;
}

std::string utf8_name(const std::wstring& wide) {
  return utf8_of(wide);
}

bool names_a_device(const std::wstring& wide) {
  return device_kind(full_name(wide)) != NameKind::missing;
}

// A device or pipe is told by its name alone: opening one, even with no access rights, may
// take the place of the process that waits at a pipe's other end. A name on a disk is opened
// with no access rights, which neither reads nor writes it and which no share mode refuses.
int Win32FileSystem::look_up_name(const std::string& name, NameFacts& facts) {
  facts = NameFacts{};
  std::wstring wide;
  if (const int code = wide_name(name, wide); code != 0) {
    return code;
  }
  const std::wstring full = full_name(wide);
  if (const NameKind device = device_kind(full); device != NameKind::missing) {
    facts.kind = device;
    facts.leads_to = device;
    facts.resolved = seam_form(full);
    return 0;
  }
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = ::GetLastError();
    // A directory missing on the way is, as on POSIX, only a name that leads nowhere.
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
               ? 0
               : extended_code_for_system_error(error);
  }
  const bool link = is_link(wide, attributes);
  facts.kind = link                                           ? NameKind::symbolic_link
               : (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? NameKind::directory
                                                              : NameKind::regular_file;
  const HANDLE file = ::CreateFileW(wide.c_str(), 0, SHARE_ALL, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    // A link that leads nowhere leaves leads_to missing: a run's create would make its target.
    facts.leads_to = link ? NameKind::missing : facts.kind;
    return 0;
  }
  facts.leads_to = kind_of_handle(file);
  std::wstring resolved = final_name(file);
  ::CloseHandle(file);
  // A system that gives no final name (wine gives none past 260 characters) leaves the full
  // name, which is where a name that is no link leads.
  if (resolved.empty() && !link) {
    resolved = full;
  }
  facts.resolved = seam_form(resolved);
  return 0;
}

// Creating a file asks the directory for FILE_ADD_FILE, so the directory is opened asking for
// that right alone: the system weighs the directory's access list as the create would, and
// nothing is made. The read-only attribute of a directory stops no create on Windows.
int Win32FileSystem::may_create(const std::string& name) {
  std::wstring wide;
  if (const int code = wide_name(name, wide); code != 0) {
    return code;
  }
  const std::wstring directory = long_form(directory_of(wide));
  if (directory.empty() || names_a_device(directory)) {
    return CODE_PATH_NOT_FOUND;
  }
  const DWORD attributes = ::GetFileAttributesW(directory.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = ::GetLastError();
    return error == ERROR_FILE_NOT_FOUND ? CODE_PATH_NOT_FOUND
                                         : extended_code_for_system_error(error);
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return CODE_PATH_NOT_FOUND;
  }
  const HANDLE opened = ::CreateFileW(directory.c_str(), FILE_ADD_FILE, SHARE_ALL, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (opened == INVALID_HANDLE_VALUE) {
    return last_code();
  }
  ::CloseHandle(opened);
  return 0;
}

}  // namespace quorlith
