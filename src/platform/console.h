// The terminal that a tool's standard output leads to, readied for a preview: UTF-8 text
// with the escape sequences of an ANSI terminal. Only quorlith-show uses it; the console
// lines on standard error stay plain text.
#pragma once

namespace quorlith {

// What standard output leads to once it is readied.
enum class OutputKind {
  redirected,     // a file, a pipe or a device that is no console: the text goes out as it is
  terminal,       // a terminal that takes UTF-8 and obeys escape sequences
  plain_console,  // a console that takes UTF-8 but would print escape sequences as text
};

class OutputConsole {
 public:
  virtual ~OutputConsole() = default;
  // Readies standard output for the run and tells what it leads to. Whatever it changes,
  // restore gives back, and so does an interrupt that ends the process, which also resets
  // the terminal's colours first: POSIX, on SIGINT, SIGTERM, SIGHUP or SIGQUIT with a
  // terminal on standard output (nothing else is changed there); Windows, where standard
  // output is a console, its output code page is set to UTF-8 and virtual-terminal
  // processing turned on when the console has it, and both come back at restore and on any
  // console control event. Fails never: what cannot be readied is reported by the kind.
  virtual OutputKind prepare() = 0;
  // Gives back what prepare changed. Does nothing without a prepare, or the second time.
  virtual void restore() = 0;
};

// The real one, for the host the build is for; one object for the whole process.
OutputConsole& host_output_console();

}  // namespace quorlith
