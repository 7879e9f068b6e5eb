// Each source line is decoded from UTF-8 and laid out on a row of character cells the way a
// terminal would print it: a tab moves the cursor to the next stop, a backspace moves it
// back, and a character printed over another keeps whichever shows ink. The row's cells are
// the cleaned line.
#include "kit/import/fortune_import.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

#include "board/board.h"
#include "kit/common/cp437.h"
#include "kit/common/separator_lines.h"
#include "runtime/run_time_error.h"
#include "runtime/text_files.h"

namespace quorlith {
namespace {

constexpr std::string_view UNIX_SEPARATOR_LINE = "%";
constexpr std::string_view SEPARATOR = SEPARATOR_LINE;
constexpr std::size_t TAB_STOP = 8;
constexpr std::uint32_t NOT_UTF8 = 0xFFFFFFFF;
constexpr std::uint32_t BYTE_ORDER_MARK = 0xFEFF;
constexpr std::size_t MOST_NAMED = 12;
constexpr std::string_view LINE_END = "\r\n";

// Typographic characters that CP437 lacks, written as the ASCII a typewriter would use.
struct NearForm {
  std::uint32_t code_point;
  std::string_view ascii;
};
constexpr std::array<NearForm, 16> NEAR_FORMS = {{
    {0x2010, "-"},
    {0x2011, "-"},
    {0x2012, "-"},
    {0x2013, "-"},
    {0x2014, "-"},
    {0x2015, "-"},
    {0x2212, "-"},
    {0x2018, "'"},
    {0x2019, "'"},
    {0x201A, "'"},
    {0x201B, "'"},
    {0x201C, "\""},
    {0x201D, "\""},
    {0x201E, "\""},
    {0x201F, "\""},
    {0x2026, "..."},
}};

struct Cleaned {
  std::string line;
  std::map<std::uint32_t, std::size_t> without_cp437;
  std::size_t not_utf8 = 0;
  std::size_t control_bytes = 0;
};

bool is_continuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

// Decodes the character at `at` and moves past it. A byte that starts no well-formed sequence
// (overlong forms and surrogates included), or a sequence cut short, gives NOT_UTF8.
std::uint32_t next_character(std::string_view text, std::size_t& at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t length = 1;
  std::uint32_t value = lead;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0Fu;
    low = lead == 0xE0 ? 0xA0 : 0x80;
    high = lead == 0xED ? 0x9F : 0xBF;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07u;
    low = lead == 0xF0 ? 0x90 : 0x80;
    high = lead == 0xF4 ? 0x8F : 0xBF;
  } else if (lead >= 0x80) {
    ++at;
    return NOT_UTF8;
  }
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char byte = at + i < text.size() ? static_cast<unsigned char>(text[at + i]) : 0;
    if (!is_continuation(byte) || (i == 1 && (byte < low || byte > high))) {
      at += i;  // a cut-short sequence is one bad character, not one per byte
      return NOT_UTF8;
    }
    value = (value << 6) | (byte & 0x3Fu);
  }
  at += length;
  return value;
}

// Prints `c` at the cursor. Over a character already there, an underscore is an underline
// and leaves that character, blank included; a blank leaves any other character. Anything
// else replaces what was there.
void print_cell(std::string& cells, std::size_t& cursor, char c) {
  if (cursor < cells.size()) {
    char& old = cells[cursor];
    if (c == ' ') {
      old = old == '_' ? ' ' : old;
    } else if (c != '_') {
      old = c;
    }
  } else {
    if (cursor > cells.size()) {
      cells.append(cursor - cells.size(), ' ');
    }
    cells.push_back(c);
  }
  ++cursor;
}

bool is_printable_ascii(char c) {
  return c >= 0x20 && c < 0x7F;
}

// What `code_point` is written as: its CP437 byte, its near ASCII form, or "?".
std::string cp437_form(std::uint32_t code_point) {
  if (code_point < 0x80) {
    return std::string(1, static_cast<char>(code_point));
  }
  if (const unsigned char byte = cp437_high_byte(code_point); byte != 0) {
    return std::string(1, static_cast<char>(byte));
  }
  for (const NearForm& near : NEAR_FORMS) {
    if (near.code_point == code_point) {
      return std::string(near.ascii);
    }
  }
  return "?";
}

Cleaned clean_line(std::string_view text) {
  Cleaned cleaned;
  cleaned.line.reserve(text.size());
  std::size_t cursor = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    // Nearly every byte of a collection is printable ASCII, which is its own CP437 form: a
    // run of them printed at the end of the row is appended whole.
    std::size_t run_end = at;
    while (run_end < text.size() && is_printable_ascii(text[run_end])) {
      ++run_end;
    }
    if (run_end > at) {
      if (cursor == cleaned.line.size()) {
        cleaned.line.append(text.substr(at, run_end - at));
        cursor += run_end - at;
      } else {
        for (; at < run_end; ++at) {
          print_cell(cleaned.line, cursor, text[at]);
        }
      }
      at = run_end;
      continue;
    }
    const std::uint32_t c = next_character(text, at);
    if (c == '\t') {
      cursor = (cursor / TAB_STOP + 1) * TAB_STOP;
    } else if (c == '\b') {
      cursor = cursor > 0 ? cursor - 1 : 0;
    } else if (c < 0x20 || c == 0x7F) {
      ++cleaned.control_bytes;
    } else if (c == NOT_UTF8) {
      ++cleaned.not_utf8;
      print_cell(cleaned.line, cursor, '?');
    } else if (c != BYTE_ORDER_MARK) {
      const std::string form = cp437_form(c);
      // A character of CP437 becomes one byte from 0x80 up; any ASCII form is a stand-in.
      if (c >= 0x80 && static_cast<unsigned char>(form[0]) < 0x80) {
        ++cleaned.without_cp437[c];
      }
      for (const char cell : form) {
        print_cell(cleaned.line, cursor, cell);
      }
    }
  }
  const auto last = cleaned.line.find_last_not_of(' ');
  cleaned.line.resize(last == std::string::npos ? 0 : last + 1);
  return cleaned;
}

// The source's name as its labels show it, with no byte that would break a line.
std::string label_name(std::string_view name) {
  std::string shown(name);
  for (char& c : shown) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      c = '?';
    }
  }
  return shown;
}

std::string left_out_reasons(const ImportResult& result, const ImportOptions& options) {
  std::vector<std::string> reasons;
  if (result.holding_separator > 0) {
    reasons.push_back(grouped(result.holding_separator) + " with a line read as \"*\"");
  }
  if (result.too_wide > 0) {
    reasons.push_back(grouped(result.too_wide) + " wider than " + grouped(options.width) +
                      " columns");
  }
  if (result.too_long > 0) {
    reasons.push_back(grouped(result.too_long) + " longer than " + grouped(options.most_lines) +
                      (options.most_lines == 1 ? " line" : " lines"));
  }
  std::string text;
  for (const std::string& reason : reasons) {
    text += (text.empty() ? ": " : ", ") + reason;
  }
  return text;
}

// False for the characters that a terminal acts on or shows as nothing: the C1 controls,
// which some terminals obey, and the invisible format characters (zero-width spaces and
// joiners, direction marks and overrides, line and paragraph separators, tags). The summary
// names those by number alone.
bool prints_as_itself(std::uint32_t code_point) {
  const auto within = [code_point](std::uint32_t low, std::uint32_t high) {
    return code_point >= low && code_point <= high;
  };
  return !(within(0x80, 0x9F) || code_point == 0xAD || within(0x200B, 0x200F) ||
           within(0x2028, 0x202E) || within(0x2060, 0x206F) || within(0xFFF9, 0xFFFB) ||
           within(0xE0000, 0xE007F) || within(0xD800, 0xDFFF));
}

// A name the sysop gave, as the summary shows it: bytes that would move the cursor or set a
// terminal's state (C0 controls, DEL, and C1 controls in UTF-8) become "?".
std::string shown_name(std::string_view name) {
  std::string shown;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto byte = static_cast<unsigned char>(name[i]);
    if (byte == 0xC2 && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) >= 0x80 &&
        static_cast<unsigned char>(name[i + 1]) <= 0x9F) {
      shown.push_back('?');
      ++i;
    } else {
      shown.push_back(byte < 0x20 || byte == 0x7F ? '?' : name[i]);
    }
  }
  return shown;
}

std::string code_point_text(std::uint32_t code_point) {
  char text[16] = {};
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(code_point));
  return text;
}

std::string without_cp437_line(const ImportResult& result) {
  std::size_t total = 0;
  std::string named;
  std::size_t listed = 0;
  for (const auto& [code_point, times] : result.without_cp437) {
    total += times;
    if (listed++ < MOST_NAMED) {
      // Appended piece by piece: g++ 12 warns falsely of overlap (-Wrestrict) at -O3 when a
      // literal is put before a temporary string.
      named.append(named.empty() ? "" : ", ").append(code_point_text(code_point));
      if (prints_as_itself(code_point)) {
        named.append(" ").append(utf8_of(code_point));
      }
      named.append(" as ").append(cp437_form(code_point));
      named.append(" (").append(grouped(times)).append(")");
    }
  }
  if (listed > MOST_NAMED) {
    named += " and " + grouped(listed - MOST_NAMED) + " more";
  }
  return grouped(total) + (total == 1 ? " character has" : " characters have") +
         " no CP437 form: " + named + ".";
}

// Writes `bytes` whole; returns 0 or the run-time error number of the failure, 61 when the
// file system took fewer bytes than it was given.
std::uint32_t write_block(FileSystem& fs, int handle, std::string_view bytes) {
  std::size_t put = 0;
  if (const int code =
          fs.write(handle, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), put);
      code != 0) {
    return error_number_for_code(code);
  }
  return put < bytes.size() ? ERROR_DISK_FULL : 0;
}

char rot13(char c) {
  if ((c >= 'a' && c <= 'm') || (c >= 'A' && c <= 'M')) {
    return static_cast<char>(c + 13);
  }
  if ((c >= 'n' && c <= 'z') || (c >= 'N' && c <= 'Z')) {
    return static_cast<char>(c - 13);
  }
  return c;
}

std::uint32_t big_endian_word(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  }
  return value;
}

// The lines in memory, for import_fortunes.
class LinesInMemory : public FortuneLines {
 public:
  explicit LinesInMemory(std::vector<std::string>& lines) : lines_(lines) {}
  std::uint32_t put(std::string_view line) override {
    lines_.emplace_back(line);
    return 0;
  }

 private:
  std::vector<std::string>& lines_;
};

}  // namespace

FortuneImport::FortuneImport(const ImportOptions& options, FortuneLines& out)
    : options_(options), out_(out) {}

void FortuneImport::start_source(std::string_view name, bool rot13_text) {
  name_ = label_name(name);
  rot13_ = rot13_text;
  partial_.clear();
  line_number_ = 0;
  if (rot13_text) {
    result_.decoded.push_back(name_);
  }
}

bool FortuneImport::take(std::string_view bytes) {
  while (stop_ == ImportStop::none && !bytes.empty()) {
    const auto end = bytes.find('\n');
    const std::string_view piece = bytes.substr(0, end);
    // A CR that ends a line is no part of it, so a line may take one byte more than the limit
    // before it is known to be too long.
    if (partial_.size() + piece.size() > MAX_LINE_LENGTH + 1) {
      ++line_number_;
      stop_ = ImportStop::line_too_long;
      return false;
    }
    if (end == std::string_view::npos) {
      partial_.append(piece);
      return true;
    }
    ++line_number_;
    if (partial_.empty()) {
      take_line(piece);
    } else {
      partial_.append(piece);
      take_line(partial_);
      partial_.clear();
    }
    bytes.remove_prefix(end + 1);
  }
  return stop_ == ImportStop::none;
}

bool FortuneImport::end_source() {
  if (stop_ == ImportStop::none && !partial_.empty()) {
    ++line_number_;
    take_line(partial_);
    partial_.clear();
  }
  if (stop_ == ImportStop::none) {
    end_entry();
  }
  return stop_ == ImportStop::none;
}

bool FortuneImport::finish() {
  if (stop_ == ImportStop::none && result_.written > 0) {
    put(SEPARATOR);
  }
  return stop_ == ImportStop::none;
}

void FortuneImport::take_line(std::string_view line) {
  if (!line.empty() && line.back() == '\r') {
    line.remove_suffix(1);
  }
  if (line.size() > MAX_LINE_LENGTH) {
    stop_ = ImportStop::line_too_long;
    return;
  }
  if (line.find('\0') != std::string_view::npos) {
    stop_ = ImportStop::not_text;
    return;
  }
  if (line == UNIX_SEPARATOR_LINE) {
    end_entry();
    return;
  }
  std::string rotated;
  if (rot13_) {
    rotated.assign(line);
    for (char& c : rotated) {
      c = rot13(c);
    }
    line = rotated;
  }
  Cleaned cleaned = clean_line(line);
  ++entry_line_count_;
  entry_has_text_ = entry_has_text_ || !cleaned.line.empty();
  // The check reports a line "*" with a stray blank as a slip, and the program ends an entry
  // at a line "*": either way such an entry is left out.
  entry_has_separator_ =
      entry_has_separator_ || is_separator(cleaned.line) || looks_like_separator(cleaned.line);
  // A cleaned line holds no tab or backspace, so it never takes more columns than bytes:
  // only a line longer than the width needs its columns counted.
  entry_too_wide_ = entry_too_wide_ || (cleaned.line.size() > options_.width &&
                                        display_columns(cleaned.line) > options_.width);
  // An entry longer than the limit is left out, so its further lines need not be kept.
  if (options_.most_lines != 0 && entry_line_count_ > options_.most_lines) {
    return;
  }
  for (const auto& [code_point, times] : cleaned.without_cp437) {
    entry_without_cp437_[code_point] += times;
  }
  entry_not_utf8_ += cleaned.not_utf8;
  entry_control_bytes_ += cleaned.control_bytes;
  entry_lines_.push_back(std::move(cleaned.line));
}

// Writes the entry or counts why it is left out.
void FortuneImport::end_entry() {
  const bool has_text = entry_has_text_;
  const bool separator = entry_has_separator_;
  const bool wide = entry_too_wide_;
  const bool too_long = options_.most_lines != 0 && entry_line_count_ > options_.most_lines;
  std::vector<std::string> lines = std::move(entry_lines_);
  std::map<std::uint32_t, std::size_t> without_cp437 = std::move(entry_without_cp437_);
  const std::size_t not_utf8 = entry_not_utf8_;
  const std::size_t control_bytes = entry_control_bytes_;
  entry_lines_.clear();
  entry_without_cp437_.clear();
  entry_line_count_ = 0;
  entry_has_separator_ = entry_too_wide_ = entry_has_text_ = false;
  entry_not_utf8_ = entry_control_bytes_ = 0;
  if (!has_text) {
    return;
  }
  ++result_.read;
  if (separator) {
    ++result_.holding_separator;
    return;
  }
  if (wide) {
    ++result_.too_wide;
    return;
  }
  if (too_long) {
    ++result_.too_long;
    return;
  }
  ++result_.written;
  if (!put(SEPARATOR) || !put(std::to_string(result_.written) + " " + name_)) {
    return;
  }
  for (const std::string& line : lines) {
    if (!put(line)) {
      return;
    }
  }
  for (const auto& [code_point, times] : without_cp437) {
    result_.without_cp437[code_point] += times;
  }
  result_.not_utf8 += not_utf8;
  result_.control_bytes += control_bytes;
}

bool FortuneImport::put(std::string_view line) {
  if (const std::uint32_t error = out_.put(line); error != 0) {
    write_error_ = error;
    stop_ = ImportStop::write_failed;
    return false;
  }
  return true;
}

ImportResult import_fortunes(const std::vector<FortuneSource>& sources,
                             const ImportOptions& options) {
  std::vector<std::string> lines;
  LinesInMemory out(lines);
  FortuneImport import(options, out);
  for (const FortuneSource& source : sources) {
    import.start_source(source.name, source.rot13);
    import.take(source.bytes);
    import.end_source();
  }
  import.finish();
  ImportResult result = import.result();
  result.lines = std::move(lines);
  result.lines.insert(result.lines.begin(), std::to_string(result.written));
  return result;
}

std::vector<std::string> import_summary(const ImportResult& result, std::string_view target,
                                        const ImportOptions& options) {
  const std::size_t left_out = result.read - result.written;
  std::vector<std::string> summary;
  summary.push_back("read " + grouped(result.read) + (result.read == 1 ? " entry" : " entries") +
                    ", wrote " +
                    (result.written == 0 ? std::string("none")
                                         : grouped(result.written) + " to " + shown_name(target)) +
                    ", left out " + (left_out == 0 ? "none" : grouped(left_out)) +
                    left_out_reasons(result, options) + ".");
  if (!result.decoded.empty()) {
    std::string names;
    for (const std::string& name : result.decoded) {
      names += (names.empty() ? "" : ", ") + shown_name(name);
    }
    summary.push_back("decoded from rot13: " + names + ".");
  }
  if (!result.without_cp437.empty()) {
    summary.push_back(without_cp437_line(result));
  }
  if (result.not_utf8 > 0) {
    summary.push_back(grouped(result.not_utf8) +
                      (result.not_utf8 == 1 ? " byte is" : " bytes are") +
                      " not UTF-8 and became \"?\".");
  }
  if (result.control_bytes > 0) {
    summary.push_back(grouped(result.control_bytes) +
                      (result.control_bytes == 1 ? " control byte was" : " control bytes were") +
                      " left out.");
  }
  return summary;
}

bool target_taken(FileSystem& fs, const std::string& target) {
  int handle = -1;
  const int code = fs.open_read(target, handle);
  if (code == 0) {
    fs.close(handle);
  }
  return code != CODE_FILE_NOT_FOUND && code != CODE_PATH_NOT_FOUND;
}

bool index_says_rotated(std::string_view index) {
  constexpr std::size_t FLAGS_AT = 16;
  constexpr std::uint32_t ROTATED = 0x4;
  return index.size() >= FLAGS_AT + 4 && (big_endian_word(index, FLAGS_AT) & ROTATED) != 0;
}

FortuneFileWriter::FortuneFileWriter(FileSystem& fs, DirectoryCalls& directory, std::string target,
                                     bool replace)
    : fs_(fs), directory_(directory), target_(std::move(target)), replace_(replace) {}

FortuneFileWriter::~FortuneFileWriter() {
  drop(entries_, entries_name_);
  drop(whole_, whole_name_);
}

void FortuneFileWriter::drop(int& handle, std::string& name) {
  if (handle >= 0) {
    fs_.close(handle);
    handle = -1;
  }
  if (!name.empty()) {
    directory_.remove_file(name);
    name.clear();
  }
}

std::string FortuneFileWriter::open() {
  block_.reserve(FORTUNE_WRITE_BLOCK);
  if (const int code = directory_.create_new(target_, entries_, entries_name_); code != 0) {
    entries_ = -1;
    entries_name_.clear();
    return "cannot create a temporary file beside " + shown_name(target_) + ": " +
           error_phrase(error_number_for_code(code));
  }
  return {};
}

std::uint32_t FortuneFileWriter::put(std::string_view line) {
  if (!block_.empty() && block_.size() + line.size() + LINE_END.size() > FORTUNE_WRITE_BLOCK) {
    if (const std::uint32_t error = flush(); error != 0) {
      return error;
    }
  }
  block_.append(line).append(LINE_END);
  return 0;
}

std::uint32_t FortuneFileWriter::flush() {
  const std::uint32_t error = block_.empty() ? 0 : write_block(fs_, entries_, block_);
  block_.clear();
  return error;
}

std::string FortuneFileWriter::write_failure(std::uint32_t error) const {
  return "cannot write " + shown_name(target_) + ": " + error_phrase(error);
}

// Copies the entries, read back from their file, after the count line in `to`.
std::uint32_t FortuneFileWriter::copy_entries(int to) {
  int from = -1;
  if (const int code = fs_.open_read(entries_name_, from); code != 0) {
    return error_number_for_code(code);
  }
  std::string buffer(FORTUNE_WRITE_BLOCK, '\0');
  std::uint32_t error = 0;
  for (;;) {
    std::size_t got = 0;
    if (const int code =
            fs_.read(from, reinterpret_cast<unsigned char*>(buffer.data()), buffer.size(), got);
        code != 0) {
      error = error_number_for_code(code);
      break;
    }
    if (got == 0) {
      break;
    }
    if (error = write_block(fs_, to, std::string_view(buffer.data(), got)); error != 0) {
      break;
    }
  }
  fs_.close(from);
  return error;
}

std::string FortuneFileWriter::finish(std::size_t count) {
  std::uint32_t error = flush();
  const int closed = fs_.close(entries_);
  entries_ = -1;
  if (error == 0 && closed != 0) {
    error = error_number_for_code(closed);
  }
  if (error != 0) {
    return write_failure(error);
  }
  if (const int code = directory_.create_new(target_, whole_, whole_name_); code != 0) {
    whole_ = -1;
    whole_name_.clear();
    return "cannot create a temporary file beside " + shown_name(target_) + ": " +
           error_phrase(error_number_for_code(code));
  }
  // A replaced file keeps who may read it: a board whose files are the sysop's group's, or
  // private to its user, stays so.
  if (replace_) {
    if (const int code = directory_.copy_access(target_, whole_); code != 0) {
      return "cannot give the new " + shown_name(target_) +
             " the permissions of the old: " + error_phrase(error_number_for_code(code));
    }
  }
  const std::string count_line = std::to_string(count) + std::string(LINE_END);
  error = write_block(fs_, whole_, count_line);
  if (error == 0) {
    error = copy_entries(whole_);
  }
  const int whole_closed = fs_.close(whole_);
  whole_ = -1;
  if (error == 0 && whole_closed != 0) {
    error = error_number_for_code(whole_closed);
  }
  if (error != 0) {
    return write_failure(error);
  }
  if (const int code = directory_.rename_file(whole_name_, target_, replace_); code != 0) {
    return code == CODE_FILE_EXISTS
               ? shown_name(target_) + " exists; give --force to replace it"
               : "cannot rename " + shown_name(whole_name_) + " to " + shown_name(target_) + ": " +
                     error_phrase(error_number_for_code(code));
  }
  whole_name_.clear();
  drop(entries_, entries_name_);
  return {};
}

}  // namespace quorlith
