// Fuzzes the whole program, from its entry, over a board that the in-memory file system
// builds from the input: the configuration, the fortune file and the banner template, the
// display files an earlier run left, a clock tick and, if the input asks for one, a failing
// file-system call. Whatever the input, the program must end; only the display files of its
// run mode may change; each holds exactly what a reference model of the run says it holds,
// or, after an injected failure, an earlier state of it; the error report, if any, is the
// last text on the console; and the calls follow the reading and writing rules.
//
// The reference model reads the files as whole lists of lines and writes each display file
// as a list of pieces. It shares only the number conversion and the random draw with the
// program; both have fuzz targets and tests of their own.
//
// Input layout:
//   0-3  the tick, little-endian, modulo the ticks of a day
//   4    the failing call: value % 9, 0 for none, else the kind of call (Call order) + 1
//   5    it fails on its nth occurrence (0 counts as 1)
//   6    with the DOS code value % 41; code 0 makes a write short (elsewhere it is a failure
//        without a code)
//   7    bits 0-6: how many bytes a short write takes; bit 7: every later such call fails too
//   8    the file the failure is limited to: value % 8, 0 for any, else FILE_NAMES[value - 1]
//   9    display files: bit i, display file i is left from an earlier run; bit i + 4, it is
//        read-only as well
//   10   input files: bits 0-2, "vpq.txt", "fortunes.dat", "info.bbs" are missing; bits 3-5,
//        the name is a directory
//   then the bytes of "vpq.txt", "fortunes.dat" and "info.bbs", separated by SECTION_MARK
#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "runtime/number.h"
#include "runtime/program_entry.h"
#include "program/run_program.h"
#include "runtime/random_draw.h"
#include "runtime/run_time_error.h"
#include "runtime/runtime.h"
#include "runtime/text_files.h"
#include "support/memory_file_system.h"

namespace quorlith {
namespace {

using testing::Call;
using testing::CallRecord;
using testing::Fault;
using testing::FixedClock;
using testing::MemoryFileSystem;
using testing::StringConsole;

constexpr std::size_t CONTROL_BYTES = 11;
constexpr std::string_view SECTION_MARK = "\n~#~\n";
constexpr std::uint32_t TICKS_PER_DAY = 1573040;
constexpr int KINDS_OF_CALL = 8;
constexpr int DOS_CODES = 41;

constexpr std::uint32_t ERROR_LINE_TOO_LONG = 15;
constexpr std::uint32_t ERROR_FILE_NOT_FOUND = 53;
constexpr std::uint32_t ERROR_READ_PAST_END = 62;
constexpr std::uint32_t ERROR_ACCESS_DENIED = 75;

// The input files, by index.
constexpr std::size_t CONFIGURATION = 0;
constexpr std::size_t FORTUNES = 1;
constexpr std::size_t TEMPLATE = 2;
constexpr std::size_t INPUTS = 3;
// The display files, by index, in the order run mode 1 writes them; the plain file is 1.
constexpr std::size_t ANSI = 0;
constexpr std::size_t BANNER = 2;
constexpr std::size_t PIPE = 3;
constexpr std::size_t DISPLAYS = 4;
constexpr std::array<const char*, INPUTS> INPUT_NAMES = {"vpq.txt", "fortunes.dat", "info.bbs"};
constexpr std::array<const char*, DISPLAYS> DISPLAY_NAMES = {"cookie.ans", "cookie.asc",
                                                             "banner.txt", "ren.asc"};
constexpr std::array<const char*, INPUTS + DISPLAYS> FILE_NAMES = {
    "vpq.txt", "fortunes.dat", "info.bbs", "cookie.ans", "cookie.asc", "banner.txt", "ren.asc"};
const std::string OLD_DISPLAY = "shown by an earlier run\r\n";

// The display bytes, as the board's callers see them.
constexpr std::string_view ANSI_CLEAR = "\x1b[40m\x1b[2J";
constexpr std::string_view ANSI_HEADER = "\x1b[1;33m";
constexpr std::string_view ANSI_FRAME = "\x1b[0;34m";
constexpr std::string_view ANSI_TEXT = "\x1b[0;1m";
constexpr std::string_view PIPE_OPENING = "%CL";
constexpr std::string_view PIPE_HEADER = "|14";
constexpr std::string_view PIPE_FRAME = "|01";
constexpr std::string_view PIPE_TEXT = "|15";
constexpr std::string_view PIPE_CLOSING = "%PA";
constexpr std::string_view CONFIGURATION_MESSAGE = "error in con.fig file\n";
constexpr std::array<std::string_view, 3> FIXED_BANNER_LINES = {
    "Quorlith version 1.0", "Nimbrel software release #1", "         &                   "};
constexpr std::array<std::size_t, 3> FIXED_BANNER_ROWS = {0, 1, 5};
constexpr std::size_t BANNER_ROWS = 7;

struct InputFile {
  enum State { file, missing, directory } state = file;
  std::string bytes;
};

struct Board {
  std::uint32_t tick = 0;
  bool faulty = false;
  Fault fault{Call::read, 1, 0};
  std::array<InputFile, INPUTS> inputs;
  std::array<bool, DISPLAYS> left_over{};
  std::array<bool, DISPLAYS> read_only{};
};

Board board_from(const std::uint8_t* data, std::size_t size) {
  std::array<std::uint8_t, CONTROL_BYTES> control{};
  std::copy_n(data, std::min(size, CONTROL_BYTES), control.begin());
  Board board;
  board.tick = (control[0] | std::uint32_t{control[1]} << 8 | std::uint32_t{control[2]} << 16 |
                std::uint32_t{control[3]} << 24) %
               TICKS_PER_DAY;
  const int kind = control[4] % (KINDS_OF_CALL + 1);
  board.faulty = kind != 0;
  if (board.faulty) {
    const auto call = static_cast<Call>(kind - 1);
    int code = control[6] % DOS_CODES;
    if (code == 0 && call != Call::write) {
      code = FAILED_WITHOUT_CODE;
    }
    const std::size_t file = control[8] % (FILE_NAMES.size() + 1);
    board.fault = Fault(call, std::max(1, int{control[5]}), code, (control[7] & 0x80) != 0,
                        control[7] & 0x7F, file == 0 ? "" : FILE_NAMES[file - 1]);
  }
  for (std::size_t i = 0; i < DISPLAYS; ++i) {
    board.read_only[i] = (control[9] >> (i + 4) & 1) != 0;
    board.left_over[i] = board.read_only[i] || (control[9] >> i & 1) != 0;
  }
  std::string_view rest;
  if (size > CONTROL_BYTES) {
    rest =
        std::string_view(reinterpret_cast<const char*>(data) + CONTROL_BYTES, size - CONTROL_BYTES);
  }
  for (std::size_t i = 0; i < INPUTS; ++i) {
    const std::size_t mark = rest.find(SECTION_MARK);
    board.inputs[i].bytes = std::string(rest.substr(0, mark));
    rest = mark == std::string_view::npos ? std::string_view()
                                          : rest.substr(mark + SECTION_MARK.size());
    if ((control[10] >> (i + 3) & 1) != 0) {
      board.inputs[i].state = InputFile::directory;
    } else if ((control[10] >> i & 1) != 0) {
      board.inputs[i].state = InputFile::missing;
    }
  }
  return board;
}

// ---- The reference model --------------------------------------------------------------

// A run-time error in the model.
struct Stop {
  std::uint32_t number;
};

// A file read as its list of lines; the read after the last line raises `end_error`.
class Lines {
 public:
  explicit Lines(const InputFile& file) {
    if (file.state == InputFile::missing) {
      throw Stop{ERROR_FILE_NOT_FOUND};
    }
    if (file.state == InputFile::directory) {
      throw Stop{ERROR_ACCESS_DENIED};
    }
    const std::string text = file.bytes.substr(0, file.bytes.find('\x1a'));
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\r') {
        lines_.push_back(line);
        line.clear();
        i += i + 1 < text.size() && text[i + 1] == '\n' ? 1 : 0;
      } else if (line.size() == MAX_LINE_LENGTH) {
        end_error_ = ERROR_LINE_TOO_LONG;
        return;
      } else {
        line.push_back(text[i]);
      }
    }
    if (!line.empty()) {
      lines_.push_back(line);
    }
  }

  std::string read() {
    if (next_ == lines_.size()) {
      throw Stop{end_error_};
    }
    return lines_[next_++];
  }

 private:
  std::vector<std::string> lines_;
  std::uint32_t end_error_ = ERROR_READ_PAST_END;
  std::size_t next_ = 0;
};

// A display file as the model writes it: nothing, or emptied and then given these pieces.
struct ModelDisplay {
  bool opened = false;
  std::vector<std::string> pieces;

  std::string bytes() const {
    std::string all;
    for (const std::string& piece : pieces) {
      all += piece;
    }
    return all;
  }
  void line(std::string_view first, std::string_view second = {}) {
    for (const std::string_view text : {first, second}) {
      if (!text.empty()) {
        pieces.emplace_back(text);
      }
    }
    pieces.emplace_back("\r\n");
  }
};

struct ModelRun {
  std::uint32_t error = 0;
  bool configuration_message = false;
  std::array<ModelDisplay, DISPLAYS> displays;
};

float stored(std::string_view text) {
  try {
    return store_single(parse_number(text), UNREPORTED);
  } catch (const RunTimeError& error) {
    throw Stop{error.number};
  }
}

void model_generator(std::size_t display, const Board& board, ModelRun& run) {
  Lines fortunes(board.inputs[FORTUNES]);
  if (board.read_only[display]) {
    throw Stop{ERROR_ACCESS_DENIED};
  }
  ModelDisplay& out = run.displays[display];
  out = ModelDisplay{true, {}};
  Lines configuration(board.inputs[CONFIGURATION]);
  configuration.read();
  std::optional<Lines> banner_template;
  if (display == BANNER) {
    banner_template.emplace(board.inputs[TEMPLATE]);
  }
  const float count = stored(fortunes.read());
  FixedClock clock(board.tick);
  std::uint32_t random_state = 0;
  const float entry = draw_entry_number(clock, random_state, count, UNREPORTED);

  if (display == ANSI) {
    out.line(ANSI_CLEAR);
  }
  if (banner_template) {
    for (std::string line = banner_template->read(); line != "*"; line = banner_template->read()) {
      out.line(line);
    }
  }
  const std::string header = configuration.read();
  static constexpr std::array<std::string_view, DISPLAYS> HEADER = {ANSI_HEADER, "", "",
                                                                    PIPE_HEADER};
  static constexpr std::array<std::string_view, DISPLAYS> FRAME = {ANSI_FRAME, "", "", PIPE_FRAME};
  static constexpr std::array<std::string_view, DISPLAYS> TEXT = {ANSI_TEXT, "", "", PIPE_TEXT};
  if (display == PIPE) {
    out.line(PIPE_OPENING);
  }
  out.line(HEADER[display], header);
  const std::string frame = configuration.read();
  out.line(FRAME[display], frame);
  std::int64_t separators = 0;
  do {
    separators += fortunes.read() == "*" ? 1 : 0;
  } while (static_cast<double>(separators) != static_cast<double>(entry));
  fortunes.read();
  for (std::string line = fortunes.read(); line != "*"; line = fortunes.read()) {
    out.line(TEXT[display], line);
  }
  out.line(FRAME[display], frame);
  if (display == PIPE) {
    out.line(PIPE_CLOSING);
  }
}

ModelRun model_run(const Board& board) {
  ModelRun run;
  try {
    Lines configuration(board.inputs[CONFIGURATION]);
    const float run_mode = stored(configuration.read());
    if (1.0F > run_mode || 6.0F < run_mode) {
      run.configuration_message = true;
      return run;
    }
    for (std::size_t display = ANSI; display < DISPLAYS; ++display) {
      if (run_mode == 1.0F || run_mode == static_cast<float>(display + 2)) {
        model_generator(display, board, run);
      }
    }
  } catch (const Stop& stop) {
    run.error = stop.number;
  }
  return run;
}

// ---- The program ----------------------------------------------------------------------

struct ProgramRun {
  int status = 0;
  std::string console;
  std::array<bool, DISPLAYS> exists{};
  std::array<std::string, DISPLAYS> displays;
  std::vector<CallRecord> calls;
};

ProgramRun run_program_on(const Board& board, bool with_fault) {
  MemoryFileSystem fs;
  for (std::size_t i = 0; i < INPUTS; ++i) {
    const InputFile& input = board.inputs[i];
    if (input.state == InputFile::file) {
      fs.add_file(INPUT_NAMES[i], input.bytes);
    } else if (input.state == InputFile::directory) {
      fs.add_directory(INPUT_NAMES[i]);
    }
  }
  for (std::size_t i = 0; i < DISPLAYS; ++i) {
    if (board.left_over[i]) {
      fs.add_file(DISPLAY_NAMES[i], OLD_DISPLAY, board.read_only[i]);
    }
  }
  if (with_fault) {
    fs.fail(board.fault);
  }
  StringConsole console;
  FixedClock clock(board.tick);
  ProgramRun run;
  {
    FileTable files(fs);
    Runtime runtime{files, console, clock};
    run.status = program_entry(runtime, run_program);
    // The program's end closes everything it opened, unless closing fails (cutting an
    // output file at its end is part of closing it): then it stops there and leaves the rest
    // to the operating system.
    if (!with_fault || (board.fault.call != Call::close && board.fault.call != Call::set_length)) {
      FUZZ_CHECK(fs.open_handles() == 0);
    }
  }
  // No input file changes, whatever happens.
  for (std::size_t i = 0; i < INPUTS; ++i) {
    const InputFile& input = board.inputs[i];
    FUZZ_CHECK(fs.exists(INPUT_NAMES[i]) == (input.state != InputFile::missing));
    FUZZ_CHECK(input.state != InputFile::file || fs.contents(INPUT_NAMES[i]) == input.bytes);
  }
  for (std::size_t i = 0; i < DISPLAYS; ++i) {
    run.exists[i] = fs.exists(DISPLAY_NAMES[i]);
    run.displays[i] = run.exists[i] ? fs.contents(DISPLAY_NAMES[i]) : "";
  }
  run.console = console.text;
  run.calls = fs.calls();
  return run;
}

// The console text after the banner: nothing, the configuration message, or the report as
// the very last text. Returns the reported error number, 0 for no report.
std::uint32_t check_console(const std::string& text, bool& configuration_message) {
  std::size_t start = 0;
  for (std::size_t row = 0; row < BANNER_ROWS; ++row) {
    const std::size_t end = text.find('\n', start);
    FUZZ_CHECK(end != std::string::npos);
    for (std::size_t i = 0; i < FIXED_BANNER_ROWS.size(); ++i) {
      FUZZ_CHECK(row != FIXED_BANNER_ROWS[i] ||
                 std::string_view(text).substr(start, end - start) == FIXED_BANNER_LINES[i]);
    }
    start = end + 1;
  }
  const std::string_view rest = std::string_view(text).substr(start);
  configuration_message = rest == CONFIGURATION_MESSAGE;
  if (rest.empty() || configuration_message) {
    return 0;
  }
  constexpr std::string_view REPORT = "\nError ";
  constexpr std::string_view LOCATION = " at pgm-ctr: ";
  FUZZ_CHECK(rest.substr(0, REPORT.size()) == REPORT);
  const std::size_t location = rest.find(LOCATION);
  FUZZ_CHECK(location != std::string_view::npos);
  const std::string_view number = rest.substr(REPORT.size(), location - REPORT.size());
  const std::string_view place = rest.substr(location + LOCATION.size());
  for (const std::string_view digits : {number, place}) {
    FUZZ_CHECK(!digits.empty() && digits.size() <= 10 && digits[0] != '0');
    FUZZ_CHECK(digits.find_first_not_of("0123456789") == std::string_view::npos);
  }
  const unsigned long value = std::stoul(std::string(number));
  FUZZ_CHECK(value >= 1 && value <= 255);
  return static_cast<std::uint32_t>(value);
}

bool is_display(const std::string& name) {
  return std::find(DISPLAY_NAMES.begin(), DISPLAY_NAMES.end(), name) != DISPLAY_NAMES.end();
}

// Reading takes one 128-byte read per block, each refill after setting the position to the
// byte that follows the old block; only display files are opened for writing, and no empty
// piece is written.
void check_calls(const std::vector<CallRecord>& calls) {
  std::map<std::string, std::size_t> offset;  // bytes read since the file was opened
  std::map<std::string, Call> previous;       // the last call on each name
  for (const CallRecord& record : calls) {
    switch (record.call) {
      case Call::open_read:
        offset[record.name] = 0;
        break;
      case Call::read:
        FUZZ_CHECK(record.size == READ_BLOCK_SIZE);
        FUZZ_CHECK(previous.count(record.name) != 0);
        FUZZ_CHECK(previous[record.name] == Call::open_read || previous[record.name] == Call::seek);
        offset[record.name] += record.done;
        break;
      case Call::seek:
        FUZZ_CHECK(record.size == offset[record.name]);
        break;
      case Call::write:
        FUZZ_CHECK(record.size > 0);
        [[fallthrough]];
      case Call::open_write:
      case Call::create:
      case Call::set_length:
      case Call::lock:
        FUZZ_CHECK(is_display(record.name));
        break;
      case Call::close:
      case Call::identify:
        break;
    }
    previous[record.name] = record.call;
  }
}

// The fault-free run agrees with the model byte for byte and write for write.
void check_against_model(const Board& board, const ProgramRun& program, const ModelRun& model) {
  bool configuration_message = false;
  const std::uint32_t reported = check_console(program.console, configuration_message);
  FUZZ_CHECK(reported == model.error);
  FUZZ_CHECK(configuration_message == model.configuration_message);
  const bool failed = model.error != 0 || model.configuration_message;
  FUZZ_CHECK(program.status == (failed ? EXIT_FAILED : EXIT_NORMAL));
  for (std::size_t i = 0; i < DISPLAYS; ++i) {
    const ModelDisplay& expected = model.displays[i];
    if (!expected.opened) {
      FUZZ_CHECK(program.exists[i] == board.left_over[i]);
      FUZZ_CHECK(!program.exists[i] || program.displays[i] == OLD_DISPLAY);
      continue;
    }
    FUZZ_CHECK(program.exists[i] && program.displays[i] == expected.bytes());
    std::vector<std::size_t> writes;
    for (const CallRecord& record : program.calls) {
      if (record.call == Call::write && record.name == DISPLAY_NAMES[i]) {
        writes.push_back(record.size);
      }
    }
    FUZZ_CHECK(writes.size() == expected.pieces.size());
    for (std::size_t w = 0; w < writes.size(); ++w) {
      FUZZ_CHECK(writes[w] == expected.pieces[w].size());
    }
  }
}

// The calls that make progress: all but closes, and but the create that stands in for an
// open of a file that was reported missing.
std::vector<CallRecord> progress(const std::vector<CallRecord>& calls) {
  std::vector<CallRecord> result;
  for (const CallRecord& record : calls) {
    if (record.call == Call::close) {
      continue;
    }
    if (record.call == Call::create && !result.empty() && result.back().call == Call::open_write &&
        result.back().name == record.name) {
      result.pop_back();
    }
    result.push_back(record);
  }
  return result;
}

bool opens_for_writing(Call call) {
  return call == Call::open_write || call == Call::create;
}

// The same call on the same file, asking for as many bytes. An open for writing stands for
// the other kind, since a failure may make the program create a file it would have opened.
bool same_step(const CallRecord& made, const CallRecord& expected) {
  if (made.name != expected.name) {
    return false;
  }
  if (opens_for_writing(made.call) && opens_for_writing(expected.call)) {
    return true;
  }
  return made.call == expected.call &&
         (made.call == Call::set_length || made.size == expected.size);
}

// A failing call only ends the run early: the calls made are those of the fault-free run up
// to the failure, and each display file is as it was before the run or holds a beginning of
// what the fault-free run wrote.
void check_faulty_run(const Board& board, const ProgramRun& faulty, const ProgramRun& clean,
                      const ModelRun& model) {
  bool configuration_message = false;
  const std::uint32_t reported = check_console(faulty.console, configuration_message);
  FUZZ_CHECK(faulty.status == (reported != 0 || configuration_message ? EXIT_FAILED : EXIT_NORMAL));
  const std::vector<CallRecord> made = progress(faulty.calls);
  const std::vector<CallRecord> expected = progress(clean.calls);
  std::size_t same = 0;
  while (same < made.size() && same < expected.size() && same_step(made[same], expected[same])) {
    ++same;
  }
  // After the failure the program only ends: it cuts its output files at their ends.
  for (std::size_t i = same; i < made.size(); ++i) {
    FUZZ_CHECK(made[i].call == Call::set_length);
  }
  for (std::size_t i = 0; i < DISPLAYS; ++i) {
    const bool untouched = faulty.exists[i] == board.left_over[i] &&
                           (!faulty.exists[i] || faulty.displays[i] == OLD_DISPLAY);
    const std::string complete = model.displays[i].bytes();
    const bool begun = model.displays[i].opened && faulty.exists[i] &&
                       complete.compare(0, faulty.displays[i].size(), faulty.displays[i]) == 0 &&
                       faulty.displays[i].size() <= complete.size();
    FUZZ_CHECK(untouched || begun);
  }
}

}  // namespace
}  // namespace quorlith

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quorlith;
  const Board board = board_from(data, size);
  const ModelRun model = model_run(board);
  const ProgramRun clean = run_program_on(board, false);
  check_calls(clean.calls);
  check_against_model(board, clean, model);
  if (board.faulty) {
    const ProgramRun faulty = run_program_on(board, true);
    check_calls(faulty.calls);
    check_faulty_run(board, faulty, clean, model);
  }
  return 0;
}
