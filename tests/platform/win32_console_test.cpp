// Standard output readied for a preview on Windows: a console gets UTF-8 and, where it has
// it, virtual-terminal processing for the run and has both back afterwards; anything else
// is left alone. The kit's other tools have a console of either handle take UTF-8. The test
// process's own output is a pipe, so it makes a console for itself.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>

#include "platform/console.h"
#include "support/temporary_directory.h"

#ifndef ENABLE_VIRTUAL_TERMINAL_PROCESSING
#define ENABLE_VIRTUAL_TERMINAL_PROCESSING 0x0004
#endif

namespace quorlith {
namespace {

constexpr UINT PC_CODE_PAGE = 437;

// Standard output moved to `handle` for the length of a test.
class StandardOutputOn {
 public:
  explicit StandardOutputOn(HANDLE handle) : saved_(::GetStdHandle(STD_OUTPUT_HANDLE)) {
    ::SetStdHandle(STD_OUTPUT_HANDLE, handle);
  }
  ~StandardOutputOn() { ::SetStdHandle(STD_OUTPUT_HANDLE, saved_); }
  StandardOutputOn(const StandardOutputOn&) = delete;
  StandardOutputOn& operator=(const StandardOutputOn&) = delete;

 private:
  HANDLE saved_;
};

TEST(Win32Console, AConsoleGetsUtf8AndEscapesForTheRunAndHasItsSettingsBack) {
  const bool made = ::AllocConsole() != 0;
  const HANDLE console =
      ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
  DWORD start_mode = 0;
  if (console == INVALID_HANDLE_VALUE || !::GetConsoleMode(console, &start_mode)) {
    GTEST_SKIP() << "no console to be had here";
  }
  {
    const StandardOutputOn on(console);
    // Start from the PC's code page without escapes, so that each change shows.
    ::SetConsoleOutputCP(PC_CODE_PAGE);
    ::SetConsoleMode(console, start_mode & ~static_cast<DWORD>(ENABLE_VIRTUAL_TERMINAL_PROCESSING));
    DWORD before = 0;
    ASSERT_TRUE(::GetConsoleMode(console, &before));
    const UINT code_page = ::GetConsoleOutputCP();

    OutputConsole& output = host_output_console();
    const OutputKind kind = output.prepare();
    ASSERT_NE(kind, OutputKind::redirected);
    EXPECT_EQ(::GetConsoleOutputCP(), static_cast<UINT>(CP_UTF8));
    DWORD during = 0;
    ASSERT_TRUE(::GetConsoleMode(console, &during));
    EXPECT_EQ(kind == OutputKind::terminal, (during & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0);
    EXPECT_EQ(output.prepare(), kind) << "a second prepare changes nothing";

    output.restore();
    EXPECT_EQ(::GetConsoleOutputCP(), code_page);
    DWORD after = 0;
    ASSERT_TRUE(::GetConsoleMode(console, &after));
    EXPECT_EQ(after, before);
    output.restore();
    EXPECT_EQ(::GetConsoleOutputCP(), code_page) << "a second restore changes nothing";
  }
  ::SetConsoleMode(console, start_mode);
  ::CloseHandle(console);
  if (made) {
    ::FreeConsole();
  }
}

// The check and the import print UTF-8 names on both standard output and standard error: a
// console behind either takes UTF-8 for the run, and has its code page back afterwards.
TEST(Win32Console, TheKitsTextConsoleTakesUtf8WhereverTheConsoleIs) {
  const bool made = ::AllocConsole() != 0;
  const HANDLE console =
      ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
  DWORD mode = 0;
  if (console == INVALID_HANDLE_VALUE || !::GetConsoleMode(console, &mode)) {
    GTEST_SKIP() << "no console to be had here";
  }
  const testing::TemporaryDirectory directory("console");
  const std::wstring name = std::filesystem::path(directory.path("out")).wstring();
  const HANDLE file = ::CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  const HANDLE saved_error = ::GetStdHandle(STD_ERROR_HANDLE);
  for (const bool output_is_console : {true, false}) {
    SCOPED_TRACE(output_is_console ? "standard output" : "standard error alone");
    const StandardOutputOn on(output_is_console ? console : file);
    ::SetStdHandle(STD_ERROR_HANDLE, console);
    ::SetConsoleOutputCP(PC_CODE_PAGE);
    prepare_text_console();
    EXPECT_EQ(::GetConsoleOutputCP(), static_cast<UINT>(CP_UTF8));
    host_output_console().restore();
    EXPECT_EQ(::GetConsoleOutputCP(), PC_CODE_PAGE);
    ::SetStdHandle(STD_ERROR_HANDLE, saved_error);
  }
  ::CloseHandle(file);
  ::CloseHandle(console);
  if (made) {
    ::FreeConsole();
  }
}

TEST(Win32Console, OutputToAFileIsLeftAsItIs) {
  const testing::TemporaryDirectory directory("console");
  const std::wstring name = std::filesystem::path(directory.path("out")).wstring();
  const HANDLE file = ::CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  {
    const StandardOutputOn on(file);
    EXPECT_EQ(host_output_console().prepare(), OutputKind::redirected);
    host_output_console().restore();
  }
  ::CloseHandle(file);
}

}  // namespace
}  // namespace quorlith
