// quorlith-import: turns fortune files in the Unix format (entries between lines holding "%"
// alone) into a fortune file for the program, cleaned for an 80-column CP437 screen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "kit/common/report_text.h"
#include "platform/platform.h"

namespace quorlith {

// Entries of more lines than fit a 24-line screen beside the header, the two frames and the
// clear are left out unless the sysop asks for more.
inline constexpr std::size_t SCREEN_ENTRY_LINES = 21;

struct ImportOptions {
  std::size_t width = SCREEN_COLUMNS;           // entries with a wider line are left out
  std::size_t most_lines = SCREEN_ENTRY_LINES;  // entries with more lines are left out; 0: any
};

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
  bool put(std::string_view line);

  ImportOptions options_;
  FortuneLines& out_;
  ImportResult result_;
  std::string name_;
  bool rot13_ = false;
  std::string partial_;  // the start of a line that the next bytes go on with
  std::size_t line_number_ = 0;
  ImportStop stop_ = ImportStop::none;
  std::uint32_t write_error_ = 0;
  std::vector<std::string> entry_lines_;
  std::size_t entry_line_count_ = 0;
  bool entry_has_separator_ = false;
  bool entry_too_wide_ = false;
  bool entry_has_text_ = false;
  std::map<std::uint32_t, std::size_t> entry_without_cp437_;
  std::size_t entry_not_utf8_ = 0;
  std::size_t entry_control_bytes_ = 0;
};

// The whole import of sources held in memory, its fortune file in `lines`.
ImportResult import_fortunes(const std::vector<FortuneSource>& sources,
                             const ImportOptions& options);

// The lines of the summary on standard error, without their line ends. Every character a
// line names is shown so that a terminal prints it and acts on none.
std::vector<std::string> import_summary(const ImportResult& result, std::string_view target,
                                        const ImportOptions& options);

// True when a file of the name `target` exists (also when it cannot be read).
bool target_taken(FileSystem& fs, const std::string& target);

// True when the strfile index `index` (the bytes of FILE.dat beside a collection FILE: a
// big-endian header of version, count, longest, shortest and flags) says that FILE is
// rotated by 13 letters.
bool index_says_rotated(std::string_view index);

// The fortune file reaches the file system in writes of at most this many bytes; a line is
// never split between writes, so only a line longer than this makes a longer one.
inline constexpr std::size_t FORTUNE_WRITE_BLOCK = 65536;

// The fortune file on its way to the disk. The entries go to a new temporary file beside the
// target as they come; once their count is known, the count line and those entries go to a
// second one, which is renamed to the target. No name but the target's is left when the
// writer ends, whatever failed; the target is as it was unless finish succeeded.
class FortuneFileWriter : public FortuneLines {
 public:
  FortuneFileWriter(FileSystem& fs, DirectoryCalls& directory, std::string target, bool replace);
  ~FortuneFileWriter() override;
  FortuneFileWriter(const FortuneFileWriter&) = delete;
  FortuneFileWriter& operator=(const FortuneFileWriter&) = delete;

  // Creates the file for the entries; returns what failed, or "".
  std::string open();
  std::uint32_t put(std::string_view line) override;
  // Writes the fortune file of `count` entries and renames it to the target, replacing an
  // existing file only when the writer was made to (it then keeps that file's permissions,
  // and its owner where the platform allows). Returns what failed, or "".
  std::string finish(std::size_t count);
  // What a failed put means for the target.
  std::string write_failure(std::uint32_t error) const;

 private:
  std::uint32_t flush();
  std::uint32_t copy_entries(int to);
  void drop(int& handle, std::string& name);

  FileSystem& fs_;
  DirectoryCalls& directory_;
  std::string target_;
  bool replace_;
  std::string block_;
  int entries_ = -1;
  std::string entries_name_;
  int whole_ = -1;
  std::string whole_name_;
};

}  // namespace quorlith
