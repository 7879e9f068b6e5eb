// Standard output as a preview sees it, on POSIX. A terminal there takes UTF-8 and escape
// sequences as they are, so nothing is set; only an interrupt that ends the run in the middle
// of a colour would leave the sysop's prompt coloured, so the ending signals reset it first.
#include <signal.h>
#include <unistd.h>

#include <array>
#include <csignal>

#include "platform/console.h"

namespace quorlith {
namespace {

constexpr std::array<int, 4> ENDING_SIGNALS = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr char RESET[] = "\x1b[0m";

// Calls nothing but write(2), signal(2) and raise(3).
extern "C" void reset_then_end(int signal_number) {
  const ssize_t ignored = ::write(STDOUT_FILENO, RESET, sizeof RESET - 1);
  static_cast<void>(ignored);
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

class PosixOutputConsole : public OutputConsole {
 public:
  OutputKind prepare() override {
    if (::isatty(STDOUT_FILENO) == 0) {
      return OutputKind::redirected;
    }
    if (!prepared_) {
      for (std::size_t i = 0; i < ENDING_SIGNALS.size(); ++i) {
        struct sigaction action {};
        action.sa_handler = reset_then_end;
        sigemptyset(&action.sa_mask);
        ::sigaction(ENDING_SIGNALS[i], nullptr, &saved_[i]);
        // A signal the process was started to ignore stays ignored.
        if (saved_[i].sa_handler != SIG_IGN) {
          ::sigaction(ENDING_SIGNALS[i], &action, nullptr);
        }
      }
      prepared_ = true;
    }
    return OutputKind::terminal;
  }

  void restore() override {
    if (!prepared_) {
      return;
    }
    for (std::size_t i = 0; i < ENDING_SIGNALS.size(); ++i) {
      ::sigaction(ENDING_SIGNALS[i], &saved_[i], nullptr);
    }
    prepared_ = false;
  }

 private:
  std::array<struct sigaction, ENDING_SIGNALS.size()> saved_{};
  bool prepared_ = false;
};

}  // namespace

OutputConsole& host_output_console() {
  static PosixOutputConsole console;
  return console;
}

void prepare_text_console() {}

}  // namespace quorlith
