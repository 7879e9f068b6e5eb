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
// The input's layout is board_input.h's.
#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "board/board.h"
#include "board_input.h"
#include "fuzz_check.h"
#include "program/run_program.h"
#include "runtime/number.h"
#include "runtime/program_entry.h"
#include "runtime/random_draw.h"
#include "runtime/run_time_error.h"
#include "runtime/runtime.h"
#include "runtime/text_files.h"
#include "support/memory_file_system.h"

namespace quorlith {
namespace {

using fuzzing::BoardInput;
using fuzzing::DISPLAYS;
using fuzzing::InputFile;
using fuzzing::INPUTS;
using testing::Call;
using testing::CallRecord;
using testing::FixedClock;
using testing::MemoryFileSystem;
using testing::StringConsole;

using Board = BoardInput;

constexpr std::size_t CONFIGURATION = fuzzing::CONFIGURATION_INPUT;
constexpr std::size_t FORTUNES = fuzzing::FORTUNE_INPUT;
constexpr std::size_t TEMPLATE = fuzzing::TEMPLATE_INPUT;
const std::string OLD_DISPLAY(fuzzing::OLD_DISPLAY);

std::string input_name(std::size_t input) {
  return std::string(fuzzing::INPUT_NAMES[input]);
}
std::string display_name(std::size_t display) {
  return std::string(DISPLAY_FILES[display].name);
}

constexpr std::array<std::string_view, 3> FIXED_BANNER_LINES = {
    "Quorlith version 1.0", "Nimbrel software release #1", "         &                   "};
constexpr std::array<std::size_t, 3> FIXED_BANNER_ROWS = {0, 1, 5};
constexpr std::size_t BANNER_ROWS = 7;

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
        i += i + 1 < text.size() && text[i + 1] == '\n' ? 1U : 0U;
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
    return host_float(store_single(parse_number(text), UNREPORTED));
  } catch (const RunTimeError& error) {
    throw Stop{error.number};
  }
}

void model_generator(std::size_t display, const Board& board, ModelRun& run) {
  Lines fortunes(board.inputs[FORTUNES]);
  if (board.read_only[display]) {
    throw Stop{ERROR_ACCESS_DENIED};
  }
  // The display file's row: which lines it writes around the entry, and in which colours.
  const DisplayFile& file = DISPLAY_FILES[display];
  const DisplayLayout& layout = file.layout;
  ModelDisplay& out = run.displays[display];
  out = ModelDisplay{true, {}};
  Lines configuration(board.inputs[CONFIGURATION]);
  configuration.read();
  std::optional<Lines> banner_template;
  if (file.reads_template) {
    banner_template.emplace(board.inputs[TEMPLATE]);
  }
  const float count = stored(fortunes.read());
  FixedClock clock(board.tick);
  std::uint32_t random_state = 0;
  const float entry =
      host_float(draw_entry_number(clock, random_state, single_of(count), UNREPORTED));

  if (layout.opening == Opening::before_header_read) {
    out.line(layout.opening_line);
  }
  if (banner_template) {
    for (std::string line = banner_template->read(); line != SEPARATOR_LINE;
         line = banner_template->read()) {
      out.line(line);
    }
  }
  const std::string header = configuration.read();
  if (layout.opening == Opening::after_header_read) {
    out.line(layout.opening_line);
  }
  out.line(layout.header_colour, header);
  const std::string frame = configuration.read();
  out.line(layout.frame_colour, frame);
  std::int64_t separators = 0;
  do {
    separators += fortunes.read() == SEPARATOR_LINE ? 1 : 0;
  } while (static_cast<double>(separators) != static_cast<double>(entry));
  fortunes.read();
  for (std::string line = fortunes.read(); line != SEPARATOR_LINE; line = fortunes.read()) {
    out.line(layout.text_colour, line);
  }
  out.line(layout.frame_colour, frame);
  if (!layout.closing_line.empty()) {
    out.line(layout.closing_line);
  }
}

ModelRun model_run(const Board& board) {
  ModelRun run;
  try {
    Lines configuration(board.inputs[CONFIGURATION]);
    const float run_mode = stored(configuration.read());
    if (static_cast<float>(LOWEST_RUN_MODE) > run_mode ||
        static_cast<float>(HIGHEST_RUN_MODE) < run_mode) {
      run.configuration_message = true;
      return run;
    }
    for (std::size_t display = 0; display < DISPLAYS; ++display) {
      if (run_mode == static_cast<float>(RUN_MODE_ALL) ||
          run_mode == static_cast<float>(DISPLAY_FILES[display].run_mode)) {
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
  fuzzing::lay_out(board, fs);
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
    FUZZ_CHECK(fs.exists(input_name(i)) == (input.state != InputFile::missing));
    FUZZ_CHECK(input.state != InputFile::file || fs.contents(input_name(i)) == input.bytes);
  }
  for (std::size_t i = 0; i < DISPLAYS; ++i) {
    run.exists[i] = fs.exists(display_name(i));
    run.displays[i] = run.exists[i] ? fs.contents(display_name(i)) : "";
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
  configuration_message = rest == std::string(CONFIGURATION_MESSAGE) + "\n";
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
  return std::any_of(DISPLAY_FILES.begin(), DISPLAY_FILES.end(),
                     [&name](const DisplayFile& file) { return file.name == name; });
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
      if (record.call == Call::write && record.name == DISPLAY_FILES[i].name) {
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
  const Board board = fuzzing::board_from(data, size);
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
