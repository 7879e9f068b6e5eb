// Each source line is decoded from UTF-8 and laid out on a row of character cells the way a
// terminal would print it: a tab moves the cursor to the next stop, a backspace moves it
// back, and a character printed over another keeps whichever shows ink. The row's cells are
// the cleaned line.
#include "kit/fortune_import.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

#include "board/board.h"
#include "kit/cp437.h"
#include "runtime/run_time_error.h"
#include "runtime/text_files.h"

namespace quorlith {
namespace {

constexpr std::string_view UNIX_SEPARATOR_LINE = "%";
constexpr std::string_view SEPARATOR = "*";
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

// The lines of a Unix text file: LF ends a line, a CR before it is dropped, and a last line
// needs no line end.
std::vector<std::string_view> unix_lines(std::string_view bytes) {
  std::vector<std::string_view> lines;
  while (!bytes.empty()) {
    const auto end = bytes.find('\n');
    std::string_view line = bytes.substr(0, end);
    if (!line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    lines.push_back(line);
    bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
  }
  return lines;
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

struct Entry {
  std::vector<Cleaned> lines;
};

bool is_empty(const Entry& entry) {
  for (const Cleaned& line : entry.lines) {
    if (!line.line.empty()) {
      return false;
    }
  }
  return true;
}

// Writes the entry or counts why it is left out; a written entry's lines move to `result`.
void take_entry(Entry& entry, const std::string& name, const ImportOptions& options,
                ImportResult& result) {
  if (is_empty(entry)) {
    return;
  }
  ++result.read;
  bool separator = false;
  bool wide = false;
  for (const Cleaned& line : entry.lines) {
    separator = separator || lines_equal(line.line, SEPARATOR);
    // A cleaned line holds no tab or backspace, so it never takes more columns than bytes:
    // only a line longer than the width needs its columns counted.
    wide = wide || line.line.size() > MAX_LINE_LENGTH ||
           (line.line.size() > options.width && display_columns(line.line) > options.width);
  }
  if (separator) {
    ++result.holding_separator;
    return;
  }
  if (wide) {
    ++result.too_wide;
    return;
  }
  if (options.most_lines != 0 && entry.lines.size() > options.most_lines) {
    ++result.too_long;
    return;
  }
  ++result.written;
  result.lines.emplace_back(SEPARATOR);
  result.lines.push_back(std::to_string(result.written) + " " + name);
  for (Cleaned& line : entry.lines) {
    result.lines.push_back(std::move(line.line));
    for (const auto& [code_point, times] : line.without_cp437) {
      result.without_cp437[code_point] += times;
    }
    result.not_utf8 += line.not_utf8;
    result.control_bytes += line.control_bytes;
  }
}

std::string left_out_reasons(const ImportResult& result, const ImportOptions& options) {
  std::vector<std::string> reasons;
  if (result.holding_separator > 0) {
    reasons.push_back(grouped(result.holding_separator) + " with a line \"*\" alone");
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
      named += (named.empty() ? "" : ", ") + code_point_text(code_point) + " " +
               utf8_of(code_point) + " as " + cp437_form(code_point) + " (" + grouped(times) + ")";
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

// The lines as a DOS text file, gathered into blocks of FORTUNE_WRITE_BLOCK bytes so that a
// collection of megabytes takes tens of writes rather than two for each line. A line is never
// split: a block is written when the next line would not fit, and a line longer than a block
// goes out in a block of its own.
std::uint32_t write_dos_lines(FileSystem& fs, int handle, const std::vector<std::string>& lines) {
  std::string block;
  block.reserve(FORTUNE_WRITE_BLOCK);
  for (const std::string& line : lines) {
    if (!block.empty() && block.size() + line.size() + LINE_END.size() > FORTUNE_WRITE_BLOCK) {
      if (const std::uint32_t error = write_block(fs, handle, block); error != 0) {
        return error;
      }
      block.clear();
    }
    block.append(line).append(LINE_END);
  }
  return block.empty() ? 0 : write_block(fs, handle, block);
}

}  // namespace

ImportResult import_fortunes(const std::vector<FortuneSource>& sources,
                             const ImportOptions& options) {
  ImportResult result;
  // Each entry gains a separator and a label line and loses its "%" line, so the fortune file
  // has at most twice the sources' lines; room for them all is made once, and the pages of
  // room left unused are never touched.
  std::size_t source_lines = 0;
  for (const FortuneSource& source : sources) {
    source_lines +=
        static_cast<std::size_t>(std::count(source.bytes.begin(), source.bytes.end(), '\n')) + 1;
  }
  result.lines.reserve(2 * source_lines + 2);
  for (const FortuneSource& source : sources) {
    const std::string name = label_name(source.name);
    Entry entry;
    for (const std::string_view line : unix_lines(source.bytes)) {
      if (line == UNIX_SEPARATOR_LINE) {
        take_entry(entry, name, options, result);
        entry.lines.clear();
      } else {
        entry.lines.push_back(clean_line(line));
      }
    }
    take_entry(entry, name, options, result);
  }
  if (result.written > 0) {
    result.lines.emplace_back(SEPARATOR);
  }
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
                                         : grouped(result.written) + " to " + std::string(target)) +
                    ", left out " + (left_out == 0 ? "none" : grouped(left_out)) +
                    left_out_reasons(result, options) + ".");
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

std::string temporary_name(const std::string& target, std::uint32_t process) {
  const auto slash = target.find_last_of('/');
  const std::size_t base = slash == std::string::npos ? 0 : slash + 1;
  return target.substr(0, base) + "." + target.substr(base) + "." + std::to_string(process) +
         ".tmp";
}

std::string write_fortune_file(FileSystem& fs, DirectoryCalls& directory,
                               const std::vector<std::string>& lines, const std::string& target,
                               const std::string& temporary, bool replace) {
  int handle = -1;
  if (const int code = fs.create(temporary, handle); code != 0) {
    return "cannot create " + temporary + ": " + error_phrase(error_number_for_code(code));
  }
  // create keeps what a file of that name held, so it is emptied first.
  const int emptied = fs.set_length(handle, 0);
  std::uint32_t error =
      emptied != 0 ? error_number_for_code(emptied) : write_dos_lines(fs, handle, lines);
  const int closed = fs.close(handle);
  if (error == 0 && closed != 0) {
    error = error_number_for_code(closed);
  }
  if (error != 0) {
    directory.remove_file(temporary);
    return "cannot write " + target + ": " + error_phrase(error);
  }
  if (const int code = directory.rename_file(temporary, target, replace); code != 0) {
    directory.remove_file(temporary);
    return code == CODE_FILE_EXISTS ? target + " exists; give --force to replace it"
                                    : "cannot rename " + temporary + " to " + target + ": " +
                                          error_phrase(error_number_for_code(code));
  }
  return {};
}

}  // namespace quorlith
