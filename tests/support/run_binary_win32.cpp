// The process runner on Windows: CreateProcessW with the command line quoted so that the
// program's C runtime splits it back into exactly the words given, and with the three
// standard handles as the only ones the program inherits.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <memory>

#include "support/run_binary.h"
#include "support/temporary_directory.h"

namespace quorlith::testing {
namespace {

std::wstring widen(const std::string& text) {
  if (text.empty()) {
    return {};
  }
  const int size =
      ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

// One word as the C runtime's command-line parser reads it back: in quotes when it is empty
// or holds a blank or a quote; a quote inside is escaped with a backslash, and backslashes
// count as escapes only right before a quote, so those are doubled there and at the end.
void append_quoted(std::wstring& line, const std::wstring& word) {
  if (!word.empty() && word.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += word;
    return;
  }
  line += L'"';
  std::size_t backslashes = 0;
  for (const wchar_t c : word) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') {
      line.append(backslashes * 2 + 1, L'\\');
    } else {
      line.append(backslashes, L'\\');
    }
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

std::wstring command_line(const std::vector<std::string>& words) {
  std::wstring line;
  for (const std::string& word : words) {
    if (!line.empty()) {
      line += L' ';
    }
    append_quoted(line, widen(word));
  }
  return line;
}

std::wstring name_of(const std::wstring& variable) {
  // A leading "=" belongs to the name: the hidden per-drive directories such as "=C:".
  const auto equals = variable.find(L'=', 1);
  return variable.substr(0, equals);
}

bool same_name(const std::wstring& a, const std::wstring& b) {
  return ::CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

// This process's environment with `changes` applied, as the block CreateProcessW takes:
// "NAME=value" strings each ended by a NUL, sorted by name without regard to case, and one
// more NUL at the end.
std::wstring environment_block(const std::vector<std::pair<std::string, std::string>>& changes) {
  std::vector<std::wstring> variables;
  if (wchar_t* block = ::GetEnvironmentStringsW(); block != nullptr) {
    for (const wchar_t* at = block; *at != L'\0'; at += std::wcslen(at) + 1) {
      variables.emplace_back(at);
    }
    ::FreeEnvironmentStringsW(block);
  }
  for (const auto& [name, value] : changes) {
    const std::wstring wide_name = widen(name);
    variables.erase(std::remove_if(variables.begin(), variables.end(),
                                   [&](const std::wstring& variable) {
                                     return same_name(name_of(variable), wide_name);
                                   }),
                    variables.end());
    variables.push_back(wide_name + L"=" + widen(value));
  }
  std::sort(variables.begin(), variables.end(), [](const std::wstring& a, const std::wstring& b) {
    return ::CompareStringOrdinal(name_of(a).c_str(), -1, name_of(b).c_str(), -1, TRUE) ==
           CSTR_LESS_THAN;
  });
  std::wstring block;
  for (const std::wstring& variable : variables) {
    block += variable;
    block += L'\0';
  }
  block += L'\0';
  return block;
}

struct HandleCloser {
  void operator()(void* handle) const {
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) {
      ::CloseHandle(handle);
    }
  }
};
using Handle = std::unique_ptr<void, HandleCloser>;

Handle open_standard_file(const std::string& path, bool writing) {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  void* handle =
      ::CreateFileW(widen(path).c_str(), writing ? GENERIC_WRITE : GENERIC_READ,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inheritable,
                    writing ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  return Handle(handle == INVALID_HANDLE_VALUE ? nullptr : handle);
}

}  // namespace

ProcessRun run_host_program(const std::string& directory, std::vector<std::string> command,
                            const std::string& capture, const RunOptions& options) {
  command.insert(command.begin(), options.launcher.begin(), options.launcher.end());
  write_file(capture + ".in", options.input);
  const std::string program = find_program(command.front());
  const Handle in = open_standard_file(capture + ".in", false);
  const Handle out = open_standard_file(capture + ".out", true);
  const Handle err = open_standard_file(capture + ".err", true);
  if (program.empty() || !in || !out || !err) {
    ADD_FAILURE() << "could not run " << command.front() << ": no such program, or the files "
                  << capture << ".* cannot be opened";
    return ProcessRun{-1, "", ""};
  }

  // Only the three standard handles are passed on, even were other handles of this process
  // marked inheritable.
  void* inherited[3] = {in.get(), out.get(), err.get()};
  SIZE_T list_size = 0;
  ::InitializeProcThreadAttributeList(nullptr, 1, 0, &list_size);
  std::vector<unsigned char> list_bytes(list_size);
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list_bytes.data());
  if (!::InitializeProcThreadAttributeList(attributes, 1, 0, &list_size) ||
      !::UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                   sizeof inherited, nullptr, nullptr)) {
    ADD_FAILURE() << "could not set up the handles for " << command.front();
    return ProcessRun{-1, "", ""};
  }
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = in.get();
  startup.StartupInfo.hStdOutput = out.get();
  startup.StartupInfo.hStdError = err.get();
  startup.lpAttributeList = attributes;

  const std::wstring application = widen(program);
  std::wstring line = command_line(command);  // CreateProcessW may write into it
  std::wstring environment = environment_block(options.environment);
  const std::wstring working_directory = widen(directory);
  PROCESS_INFORMATION started{};
  const BOOL created = ::CreateProcessW(application.c_str(), line.data(), nullptr, nullptr, TRUE,
                                        CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT,
                                        environment.data(), working_directory.c_str(),
                                        &startup.StartupInfo, &started);
  const DWORD failure = created ? 0 : ::GetLastError();
  ::DeleteProcThreadAttributeList(attributes);
  if (!created) {
    ADD_FAILURE() << "could not run " << command.front() << ": error " << failure;
    return ProcessRun{-1, "", ""};
  }
  const Handle process(started.hProcess);
  const Handle thread(started.hThread);
  DWORD exit_code = 0;
  if (::WaitForSingleObject(process.get(), INFINITE) != WAIT_OBJECT_0 ||
      !::GetExitCodeProcess(process.get(), &exit_code)) {
    ADD_FAILURE() << "lost the process of " << command.front();
    return ProcessRun{-1, "", ""};
  }
  return ProcessRun{static_cast<int>(exit_code), read_file(capture + ".out"),
                    read_file(capture + ".err")};
}

}  // namespace quorlith::testing
