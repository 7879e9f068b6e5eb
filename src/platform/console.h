// The terminal that a tool's standard output leads to, readied for a preview: UTF-8 text
// with the escape sequences of an ANSI terminal. Only quorlith-show uses it; the other tools
// ready the console for UTF-8 text alone.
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

// Readies the console for a tool whose text (file names, findings, summaries) is UTF-8, on
// standard output and standard error alike. POSIX: nothing, a terminal takes the bytes as
// they are. Windows, where either is a console: its output code page becomes UTF-8 for the
// run, so that names print right whatever code page the console had, and comes back at the
// end of the process and on any console control event. quorlith-show readies standard output
// through host_output_console instead, which does the same and more.
void prepare_text_console();

}  // namespace quorlith
