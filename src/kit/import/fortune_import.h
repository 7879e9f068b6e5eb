// quorlith-import: turns fortune files in the Unix format (entries between lines holding "%"
// alone) into a fortune file for the program, cleaned for an 80-column CP437 screen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "kit/common/cp437_cleaning.h"
#include "kit/import/entry_filter.h"

namespace quorlith {

struct FortuneSource {
  std::string name;    // as the labels show it: the file's base name, or "stdin"
  std::string bytes;   // the file as stored
  bool rot13 = false;  // the text is rotated by 13 letters, as offensive collections are
};

struct ImportResult {
  // The fortune file, when import_fortunes made it: the count line, then for each entry a
  // separator line, a label line (its number and the source's name) and its text lines, then
  // the closing separator.
  std::vector<std::string> lines;
  std::size_t read = 0;     // entries found; empty ones are no entries, as for the Unix tools
  std::size_t written = 0;  // equals the count line
  // Entries left out, each for the first of these reasons that holds.
  std::size_t holding_separator = 0;  // a line "*" alone, or one the check takes for it
  std::size_t too_wide = 0;
  std::size_t too_long = 0;
  // In the entries written: characters that CP437 lacks, by code point, with how often each
  // was met; bytes that are no UTF-8, written as "?"; control bytes, left out.
  std::map<std::uint32_t, std::size_t> without_cp437;
  std::size_t not_utf8 = 0;
  std::size_t control_bytes = 0;
  std::vector<std::string> decoded;  // the sources read as rot13, by their label names
};

// Where an import puts the lines of the fortune file after its count line, each without its
// line end.
class FortuneLines {
 public:
  virtual ~FortuneLines() = default;
  // Returns 0, or the run-time error number of a write that failed.
  virtual std::uint32_t put(std::string_view line) = 0;
};

// Why an import stopped before the end of its sources.
enum class ImportStop {
  none,
  line_too_long,  // a source line is longer than MAX_LINE_LENGTH bytes
  not_text,       // a source holds a NUL byte, which no text file does
  write_failed,   // the lines could not be put
};

// An import that takes its sources piece by piece, so that it holds no more than one entry
// of one source at a time. Each line is cleaned: UTF-8 becomes CP437 (a near ASCII form, such
// as "'" for a curly quote, or "?" where CP437 has no such character), backspace overstrikes
// are resolved to the character that remains visible, tabs are expanded to 8-column stops,
// other control bytes are left out, and trailing blanks are dropped.
class FortuneImport {
 public:
  FortuneImport(const ImportOptions& options, FortuneLines& out);
  // Starts the next source, whose labels show `name`.
  void start_source(std::string_view name, bool rot13);
  // Takes the next bytes of the current source; false once the import has stopped.
  bool take(std::string_view bytes);
  // Ends the current source: its last line needs no line end. False once stopped.
  bool end_source();
  // After the last source: puts the closing separator when an entry was written.
  bool finish();

  ImportStop stopped() const { return stop_; }
  std::size_t stop_line() const { return line_number_; }  // the source line it stopped at
  std::uint32_t write_error() const { return write_error_; }
  const ImportResult& result() const { return result_; }

 private:
  void take_line(std::string_view line);
  void end_entry();
  void write_entry();
  bool put(std::string_view line);

  FortuneLines& out_;
  ImportResult result_;
  std::string name_;
  bool rot13_ = false;
  std::string partial_;  // the start of a line that the next bytes go on with
  std::size_t line_number_ = 0;
  ImportStop stop_ = ImportStop::none;
  std::uint32_t write_error_ = 0;
  EntryFilter entry_;
  CleanedLine cleaned_;  // the line being cleaned, in room an earlier line left
};

// The whole import of sources held in memory, its fortune file in `lines`.
ImportResult import_fortunes(const std::vector<FortuneSource>& sources,
                             const ImportOptions& options);

}  // namespace quorlith
