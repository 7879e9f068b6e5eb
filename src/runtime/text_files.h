// DOS text files known by file number, read and written a line at a time, and console lines.
//
// On reading, CR or CR LF ends a line, a lone LF is data, and the byte 0x1A ends the file;
// on writing, every line ends in CR LF. Nothing is buffered on output, so each line is in
// its file as soon as write_line returns. Every failure raises a RunTimeError located at
// the caller's place in the program.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "board/limits.h"
#include "platform/platform.h"
#include "runtime/line_text.h"
#include "runtime/run_time_error.h"

namespace quorlith {

// A file opened for input, with its read block.
class TextReader {
 public:
  TextReader(FileSystem& fs, int handle) : fs_(fs), handle_(handle) {}

  // The next text line, without its line end; never holds 0x0D or 0x1A. Raises 62 when
  // nothing is left to read, 15 as soon as a line grows past MAX_LINE_LENGTH bytes and 7
  // when the line cannot be held. The line is the reader's own buffer: it holds until this
  // reader's next read_line or the close of its file, so a caller that keeps a line across
  // either copies it.
  LineRead read_line(Location where);

  // Reads past the next text line under exactly the rules of read_line, raising what it
  // raises but 7, and keeps none of its bytes: true when the line holds `line`'s bytes. A
  // line that is only compared or skipped costs no copy.
  bool skip_line(std::string_view line, Location where);
  // Skips lines by skip_line, counting those that hold `line`'s bytes up to `most`, until
  // the count after a line is `wanted` (one beyond `most` is never reached): a scan that
  // keeps no line costs no call for each.
  void skip_until_counted(std::string_view line, std::uint32_t wanted, std::uint32_t most,
                          Location where);

 private:
  friend class FileTable;
  // How a scanned line ended: at a CR (taken with one LF after it), or at the end of the data
  // or the 0x1A, which leave the line without its end.
  enum class LineEnd { carriage_return, end_of_data };
  // Walks the next line under the line rules, handing `take` its bytes within each block in
  // one piece each; read_line and skip_line differ only in what they do with the pieces.
  template <typename Take>
  LineEnd scan_line(Take&& take, Location where);
  bool next_block(Location where);
  bool fill_block(std::uint64_t offset, Location where);
  std::size_t offset_in_block(const void* byte) const;

  FileSystem& fs_;
  int handle_;
  std::array<unsigned char, READ_BLOCK_SIZE> block_{};
  std::size_t block_length_ = 0;
  std::size_t block_position_ = 0;
  std::size_t block_text_end_ = 0;  // where the block's first 0x1A stands, or its length
  // 64 bits rather than DOS's 32, so a file over 4 GiB is read on instead of from its start.
  std::uint64_t block_offset_ = 0;
  bool data_ended_ = false;
  // Cleared at each read_line and never shrunk, so after the longest line so far nothing is
  // allocated any more.
  HeldLine line_;
};

// A line template whose marks "&" take `Texts` texts, each mark the next text whole; any other
// byte stands for itself. Only a constant template converts to it, and one with another
// count of marks does not compile, so that no text is ever dropped for want of a mark.
template <std::size_t Texts>
class LineTemplate {
 public:
  // Implicit: a template written out stands for itself.
  consteval LineTemplate(const char* text) : text_(text) {
    std::size_t marks = 0;
    for (const char c : text_) {
      marks += c == '&' ? 1 : 0;
    }
    if (marks != Texts) {
      template_marks_differ_from_texts();
    }
  }
  constexpr std::string_view text() const { return text_; }

 private:
  // Not constexpr: reached in a constant evaluation, it stops the compile.
  static void template_marks_differ_from_texts() {}
  std::string_view text_;
};

// A file opened for output. It keeps no buffer: each piece is handed to the file system
// at once.
class TextWriter {
 public:
  TextWriter(FileSystem& fs, int handle) : fs_(fs), handle_(handle) {}

  // Writes the line template "&" with `text`: the text's bytes, then CR LF.
  void write_line(LineTemplate<1> line_template, std::string_view text, Location where);
  // Writes the line template "&&": the bytes of `first`, those of `second`, then CR LF.
  void write_line(LineTemplate<2> line_template, std::string_view first, LineText second,
                  Location where);
#if defined(QUORLITH_FAR_LINES)
  void write_line(LineTemplate<1> line_template, FarText text, Location where);
#endif

 private:
  friend class FileTable;
  // Writes the template with its "&"s replaced by the `count` near texts, then `line` when
  // there is one.
  void write_template(std::string_view line_template, const std::string_view* texts,
                      std::size_t count, const LineText* line, Location where);
  void write_piece(std::string_view piece, Location where);
#if defined(QUORLITH_FAR_LINES)
  void write_piece(FarText piece, Location where);
#endif
  // Counts the `put` bytes of a write of `size`; raises the write's failure, or 61 when the
  // file system took fewer bytes than it was given.
  void written(int code, std::size_t put, std::size_t size, Location where);

  FileSystem& fs_;
  int handle_;
  std::uint64_t position_ = 0;
};

// The open files by file number, newest first. One table serves the whole program.
class FileTable {
 public:
  explicit FileTable(FileSystem& fs) : fs_(fs) {}
  FileTable(const FileTable&) = delete;
  FileTable& operator=(const FileTable&) = delete;
  ~FileTable();

  // Opens an existing file for reading and reads its first block. Raises 64 for an empty
  // name or one holding "*" or "?", 55 when `number` is open, 53 for a missing file, 65 when
  // the name passes through a link another account owns, 68 for a device, FIFO or socket
  // (the null device reads as an empty file) and 75 for a directory.
  TextReader& open_input(int number, std::string_view name, Location where);
  // Opens the file for writing, creating it if it does not exist, and empties it. Raises
  // 64 and 55 as open_input; 75 for a file that cannot be written. Before emptying it the
  // run becomes its only writer until it is closed, waiting for a run that has it, and
  // raises 70 when that run keeps it too long or when the file is one of the `inputs` (the
  // same file under another name, by a link); the file is then left as it is. Raises 65 and
  // 68 as open_input before anything is written (the null device takes every line).
  TextWriter& open_output(int number, std::string_view name, Location where,
                          std::span<const std::string_view> inputs = {});
  // Raises the refusal that open_input of `name` would raise for a link another account owns
  // (65) or for a device, FIFO or socket (68), without keeping the file open; any other
  // failure is left for open_input to raise. A run asks before it empties a display file whose
  // generator reads `name` after opening it, so such a refusal leaves the display file as it
  // was.
  void refuse_untrusted_input(std::string_view name, Location where);
  // The reader or writer open under `number`: raises 52 for a free number, 54 for one open
  // in the other mode.
  TextReader& reader(int number, Location where);
  TextWriter& writer(int number, Location where);
  // Closes `number`; a free number is no error. The entry is gone even when closing fails.
  void close_file(int number, Location where);
  // Closes every open file, newest first; stops quietly at the first failure.
  void close_all_files() noexcept;

  bool is_open(int number) const;

 private:
  struct Entry {
    int number;
    std::unique_ptr<TextReader> input;
    std::unique_ptr<TextWriter> output;
  };
  std::vector<Entry>::iterator find(int number);
  std::string checked_name(int number, std::string_view name, Location where);

  FileSystem& fs_;
  std::vector<Entry> entries_;  // oldest first; the newest stands last
};

// Why the file open for writing under `handle` may not be emptied as one of `inputs`:
// CODE_SHARING_VIOLATION when it is one of them under another name (a link), with `which` set
// to that input; the code of the failure when the file system cannot tell which file the
// handle has; 0 otherwise. open_output raises its error number for any but 0, so a sysop's
// tool that asks this question foresees the run's end.
int refusal_as_input(FileSystem& fs, int handle, std::span<const std::string_view> inputs,
                     std::string_view* which = nullptr);

// True when both lines hold the same bytes.
bool lines_equal(std::string_view a, std::string_view b);

// A copy of `line` that outlives the reader's buffer; raises 7 when it cannot be held.
std::string copy_line(std::string_view line, Location where);

#if defined(QUORLITH_FAR_LINES)
bool lines_equal(FarText a, std::string_view b);
FarLine copy_line(FarText line, Location where);
#endif

// Shows `text` as one line on the console.
void write_console_line(Console& console, std::string_view text);

// The highest DOS extended error code that error_number_for_code tells apart: every code
// above it gives 75, access denied.
inline constexpr int HIGHEST_TOLD_CODE = 33;

// The run-time error number for a DOS extended error code.
std::uint32_t error_number_for_code(int extended_code);

}  // namespace quorlith
