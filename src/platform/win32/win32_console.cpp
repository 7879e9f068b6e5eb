// Standard output as a preview sees it, on Windows, and the console of the kit's other tools,
// which takes only the UTF-8 code page. A console prints UTF-8 as the characters
// of its own code page and escape sequences as text unless told otherwise, so for the run
// its output code page becomes UTF-8 and virtual-terminal processing is turned on; a console
// that refuses the latter gets plain text. Both settings belong to the console, which the
// sysop's shell shares, so they come back at the end and on every console control event,
// whose handler runs on a thread of its own: the saved settings are written before the
// handler can see them.
#include <windows.h>

#include <atomic>
#include <cstdlib>

#include "platform/console.h"

#ifndef ENABLE_VIRTUAL_TERMINAL_PROCESSING
#define ENABLE_VIRTUAL_TERMINAL_PROCESSING 0x0004
#endif

namespace quorlith {
namespace {

constexpr char RESET[] = "\x1b[0m";

struct SavedConsole {
  HANDLE output = INVALID_HANDLE_VALUE;
  DWORD mode = 0;
  UINT code_page = 0;
  bool escapes = false;
  std::atomic<bool> armed{false};
};
SavedConsole saved;

void give_back() {
  if (saved.armed.exchange(false, std::memory_order_acq_rel)) {
    if (saved.escapes) {
      DWORD put = 0;
      ::WriteFile(saved.output, RESET, sizeof RESET - 1, &put, nullptr);
    }
    ::SetConsoleMode(saved.output, saved.mode);
    ::SetConsoleOutputCP(saved.code_page);
  }
}

BOOL WINAPI give_back_on_event(DWORD /*event*/) {
  give_back();
  return FALSE;  // the next handler, in the end the system's, ends the process as usual
}

class Win32OutputConsole : public OutputConsole {
 public:
  OutputKind prepare() override {
    const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (output == INVALID_HANDLE_VALUE || output == nullptr || !::GetConsoleMode(output, &mode)) {
      return OutputKind::redirected;
    }
    if (!saved.armed.load(std::memory_order_acquire)) {
      saved.output = output;
      saved.mode = mode;
      saved.code_page = ::GetConsoleOutputCP();
      saved.escapes = false;
      saved.armed.store(true, std::memory_order_release);
      if (!handler_installed_) {
        ::SetConsoleCtrlHandler(give_back_on_event, TRUE);
        handler_installed_ = true;
      }
      ::SetConsoleOutputCP(CP_UTF8);
      saved.escapes = (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
                      ::SetConsoleMode(output, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
    }
    return saved.escapes ? OutputKind::terminal : OutputKind::plain_console;
  }

  void restore() override { give_back(); }

 private:
  bool handler_installed_ = false;
};

}  // namespace

OutputConsole& host_output_console() {
  static Win32OutputConsole console;
  return console;
}

void prepare_text_console() {
  for (const DWORD which : {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
    const HANDLE handle = ::GetStdHandle(which);
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr || !::GetConsoleMode(handle, &mode)) {
      continue;
    }
    // One code page serves every handle of the console: setting it once is enough.
    saved.output = handle;
    saved.mode = mode;
    saved.code_page = ::GetConsoleOutputCP();
    saved.escapes = false;
    saved.armed.store(true, std::memory_order_release);
    ::SetConsoleCtrlHandler(give_back_on_event, TRUE);
    std::atexit(give_back);
    ::SetConsoleOutputCP(CP_UTF8);
    return;
  }
}

}  // namespace quorlith
