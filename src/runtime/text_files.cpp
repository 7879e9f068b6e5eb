// The line reader takes bytes from a 128-byte read block and refills it, after setting the
// file position to the byte that follows the old block, whenever the block is used up. A CR
// completes the line and takes one LF after it, which may be the first byte of the next
// block: the refill happens before that byte is looked at. The byte 0x1A completes the line
// without being consumed, so the reader stays on it and every later read finds the file
// ended. A block is searched for its first 0x1A once, when it is read; a line's bytes within
// a block are found by one search for CR and appended to the line in one piece.
#include "runtime/text_files.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "board/board.h"
#include "board/text_format.h"
#include "runtime/run_time_error.h"

namespace quorlith {
namespace {

constexpr std::size_t MAX_NAME_LENGTH = 255;

// The run-time error number of each DOS extended error code from 0 to HIGHEST_TOLD_CODE.
constexpr std::array<std::uint32_t, HIGHEST_TOLD_CODE + 1> ERROR_FOR_CODE = {
    ERROR_INTERNAL,             // 0, no reason given
    ERROR_ACCESS_DENIED,        // 1, invalid function
    ERROR_FILE_NOT_FOUND,       // 2, file not found
    ERROR_PATH_NOT_FOUND,       // 3, path not found
    ERROR_TOO_MANY_FILES,       // 4, too many open files
    ERROR_ACCESS_DENIED,        // 5, access denied
    ERROR_INTERNAL,             // 6, invalid handle
    ERROR_MEMORY_DAMAGED,       // 7, memory control blocks destroyed
    ERROR_OUT_OF_MEMORY,        // 8, insufficient memory
    ERROR_MEMORY_DAMAGED,       // 9, invalid memory block address
    ERROR_MEMORY_DAMAGED,       // 10, invalid environment
    ERROR_INTERNAL,             // 11, invalid format
    ERROR_INTERNAL,             // 12, invalid access code
    ERROR_INTERNAL,             // 13, invalid data
    ERROR_DEVICE_UNAVAILABLE,   // 14, reserved
    ERROR_DEVICE_UNAVAILABLE,   // 15, invalid drive
    ERROR_ACCESS_DENIED,        // 16, attempt to remove the current directory
    ERROR_NOT_SAME_DISK,        // 17, not the same device
    ERROR_FILE_NOT_FOUND,       // 18, no more files
    ERROR_PROTECTED_OR_IN_USE,  // 19, write-protected disk
    ERROR_DEVICE_UNAVAILABLE,   // 20, unknown unit
    ERROR_DISK_NOT_READY,       // 21, drive not ready
    ERROR_INTERNAL,             // 22, unknown command
    ERROR_DEVICE_IO,            // 23, data error (CRC)
    ERROR_INTERNAL,             // 24, bad request structure length
    ERROR_DEVICE_IO,            // 25, seek error
    ERROR_DEVICE_IO,            // 26, unknown media type
    ERROR_DEVICE_IO,            // 27, sector not found
    ERROR_OUT_OF_PAPER,         // 28, printer out of paper
    ERROR_DEVICE_IO,            // 29, write fault
    ERROR_DEVICE_IO,            // 30, read fault
    ERROR_GENERAL_FAILURE,      // 31, general failure
    ERROR_PROTECTED_OR_IN_USE,  // 32, sharing violation
    ERROR_PROTECTED_OR_IN_USE,  // 33, lock violation
};

void check(int code, Location where) {
  if (code != 0) {
    raise_error(error_number_for_code(code), where);
  }
}

}  // namespace

std::uint32_t error_number_for_code(int extended_code) {
  if (extended_code == FAILED_WITHOUT_CODE) {
    return ERROR_FOR_CODE[0];
  }
  if (extended_code == CODE_LINK_REFUSED) {
    return ERROR_LINK_REFUSED;
  }
  if (extended_code < 0 || static_cast<std::size_t>(extended_code) >= ERROR_FOR_CODE.size()) {
    return ERROR_ACCESS_DENIED;
  }
  return ERROR_FOR_CODE[static_cast<std::size_t>(extended_code)];
}

// ---- Reading ------------------------------------------------------------------------

bool TextReader::fill_block(std::uint64_t offset, Location where) {
  std::size_t got = 0;
  check(fs_.read(handle_, block_.data(), block_.size(), got), where);
  block_offset_ = offset;
  block_length_ = got;
  block_position_ = 0;
  const void* end_of_text = std::memchr(block_.data(), END_OF_TEXT, got);
  block_text_end_ = end_of_text == nullptr ? got : offset_in_block(end_of_text);
  data_ended_ = got == 0;
  return !data_ended_;
}

// Refills the used-up block with the bytes after it; false once the file's data has ended,
// after which the file is not asked again.
bool TextReader::next_block(Location where) {
  if (data_ended_) {
    return false;
  }
  const std::uint64_t next = block_offset_ + block_length_;
  check(fs_.seek(handle_, next), where);
  return fill_block(next, where);
}

std::size_t TextReader::offset_in_block(const void* byte) const {
  return static_cast<std::size_t>(static_cast<const unsigned char*>(byte) - block_.data());
}

template <typename Take>
TextReader::LineEnd TextReader::scan_line(Take&& take, Location where) {
  std::size_t length = 0;
  for (;;) {
    if (block_position_ == block_length_ && !next_block(where)) {
      return LineEnd::end_of_data;
    }
    if (block_position_ == block_text_end_) {
      return LineEnd::end_of_data;  // on the 0x1A, which stays unread
    }
    // The line's bytes in this block: up to its next CR, or all of the text left in it.
    const unsigned char* const start = block_.data() + block_position_;
    const std::size_t text_left = block_text_end_ - block_position_;
    const void* const cr = std::memchr(start, CR, text_left);
    const std::size_t run = cr == nullptr ? text_left : offset_in_block(cr) - block_position_;
    const std::size_t room = MAX_LINE_LENGTH - length;
    if (run > room) {
      // The line is refused when its first byte past the limit arrives, with that byte
      // taken, before any further block is read.
      block_position_ += room + 1;
      raise_error(ERROR_LINE_TOO_LONG, where);
    }
    take(std::string_view(reinterpret_cast<const char*>(start), run));
    length += run;
    block_position_ += run;
    if (cr == nullptr) {
      continue;
    }
    // The CR ends the line and takes one LF after it, refilling the block to look at it.
    ++block_position_;
    if ((block_position_ < block_length_ || next_block(where)) && block_[block_position_] == LF) {
      ++block_position_;
    }
    return LineEnd::carriage_return;
  }
}

namespace {

#if defined(QUORLITH_FAR_LINES)
// DOS says when it has no memory for a far line; it raises 7 here, at the read that needed it.
void append_piece(FarLine& line, std::string_view piece, Location where) {
  if (!line.append(piece)) {
    raise_shortage(where);
  }
}
#else
// A shortage of the free store raises 7 through read_line's with_memory.
void append_piece(std::string& line, std::string_view piece, Location /*where*/) {
  line.append(piece);
}
#endif

}  // namespace

LineRead TextReader::read_line(Location where) {
  return with_memory(where, [this, where]() -> LineRead {
    line_.clear();
    const LineEnd end = scan_line(
        [this, where](std::string_view piece) { append_piece(line_, piece, where); }, where);
    if (end == LineEnd::end_of_data && line_.empty()) {
      raise_error(ERROR_READ_PAST_END, where);
    }
    return line_;
  });
}

namespace {

// A scanned line's pieces held against `line`, none of them kept.
struct LineMatch {
  std::string_view line;
  std::size_t length = 0;
  bool same = true;

  void operator()(std::string_view piece) {
    // While the line is the same so far, `length` is within `line`.
    same = same && piece.size() <= line.size() - length &&
           std::equal(piece.begin(), piece.end(), line.begin() + length);
    length += piece.size();
  }
  bool matched() const { return same && length == line.size(); }
};

}  // namespace

// The scan is inlined in both, so a scan of many lines makes no call for each.
bool TextReader::skip_line(std::string_view line, Location where) {
  LineMatch match{line};
  if (scan_line(match, where) == LineEnd::end_of_data && match.length == 0) {
    raise_error(ERROR_READ_PAST_END, where);
  }
  return match.matched();
}

void TextReader::skip_until_counted(std::string_view line, std::uint32_t wanted, std::uint32_t most,
                                    Location where) {
  std::uint32_t count = 0;
  do {
    LineMatch match{line};
    if (scan_line(match, where) == LineEnd::end_of_data && match.length == 0) {
      raise_error(ERROR_READ_PAST_END, where);
    }
    if (match.matched() && count < most) {
      ++count;
    }
  } while (count != wanted);
}

// ---- Writing ------------------------------------------------------------------------

void TextWriter::written(int code, std::size_t put, std::size_t size, Location where) {
  position_ += put;
  check(code, where);
  if (put < size) {
    raise_error(ERROR_DISK_FULL, where);
  }
}

void TextWriter::write_piece(std::string_view piece, Location where) {
  if (piece.empty()) {
    return;
  }
  std::size_t put = 0;
  const int code =
      fs_.write(handle_, reinterpret_cast<const unsigned char*>(piece.data()), piece.size(), put);
  written(code, put, piece.size(), where);
}

#if defined(QUORLITH_FAR_LINES)
// An empty piece is never written: a write of no bytes cuts a DOS file at its position.
void TextWriter::write_piece(FarText piece, Location where) {
  if (piece.empty()) {
    return;
  }
  std::size_t put = 0;
  const int code = fs_.write_far(handle_, piece, put);
  written(code, put, piece.size(), where);
}
#endif

// Each "&" takes the next text whole; any other byte of the template stands for itself.
void TextWriter::write_template(std::string_view line_template, const std::string_view* texts,
                                std::size_t count, const LineText* line, Location where) {
  std::size_t next_text = 0;
  std::size_t literal_start = 0;
  for (std::size_t i = 0; i <= line_template.size(); ++i) {
    if (i < line_template.size() && line_template[i] != '&') {
      continue;
    }
    write_piece(line_template.substr(literal_start, i - literal_start), where);
    literal_start = i + 1;
    if (i < line_template.size() && next_text < count) {
      write_piece(texts[next_text++], where);
    } else if (i < line_template.size() && line != nullptr) {
      write_piece(*line, where);
      line = nullptr;
    }
  }
  write_piece(LINE_END, where);
}

void TextWriter::write_line(LineTemplate<1> line_template, std::string_view text, Location where) {
  write_template(line_template.text(), &text, 1, nullptr, where);
}

void TextWriter::write_line(LineTemplate<2> line_template, std::string_view first, LineText second,
                            Location where) {
  write_template(line_template.text(), &first, 1, &second, where);
}

#if defined(QUORLITH_FAR_LINES)
void TextWriter::write_line(LineTemplate<1> line_template, FarText text, Location where) {
  write_template(line_template.text(), nullptr, 0, &text, where);
}
#endif

// ---- The file table -----------------------------------------------------------------

FileTable::~FileTable() {
  close_all_files();
}

std::vector<FileTable::Entry>::iterator FileTable::find(int number) {
  return std::find_if(entries_.begin(), entries_.end(),
                      [number](const Entry& entry) { return entry.number == number; });
}

bool FileTable::is_open(int number) const {
  return std::any_of(entries_.begin(), entries_.end(),
                     [number](const Entry& entry) { return entry.number == number; });
}

// The name as the file system receives it: at most 255 bytes. The DOS name check looks at
// the name in capitals; the lower-case name itself is what is opened.
std::string FileTable::checked_name(int number, std::string_view name, Location where) {
  name = name.substr(0, std::min(name.size(), MAX_NAME_LENGTH));
  if (name.empty() || name.find_first_of("*?") != std::string_view::npos) {
    raise_error(ERROR_BAD_FILE_NAME, where);
  }
  if (is_open(number)) {
    raise_error(ERROR_FILE_ALREADY_OPEN, where);
  }
  return copy_line(name, where);
}

TextReader& FileTable::open_input(int number, std::string_view name, Location where) {
  const std::string path = checked_name(number, name, where);
  int handle = -1;
  check(fs_.open_board_file(path, BoardOpen::read, handle), where);
  TextReader* result = nullptr;
  RunTimeError error{};
  const bool opened = guarded(
      [&] {
        with_memory(where, [&] {
          auto reader = std::make_unique<TextReader>(fs_, handle);
          reader->fill_block(0, where);
          entries_.reserve(entries_.size() + 1);
          result = reader.get();
          entries_.push_back(Entry{number, std::move(reader), nullptr});
        });
      },
      error);
  if (!opened) {
    fs_.close(handle);
    raise_again(error);
  }
  return *result;
}

// Emptying a file that a link makes one of the run's own inputs would destroy that input, so
// the run refuses it as DOS refuses a file another program has open. An input that is not
// there cannot be harmed; its own open reports it.
int refusal_as_input(FileSystem& fs, int handle, std::span<const std::string_view> inputs,
                     std::string_view* which) {
  if (inputs.empty()) {
    return 0;
  }
  FileId display;
  if (const int code = fs.identify_handle(handle, display); code != 0) {
    return code;
  }
  for (const std::string_view input : inputs) {
    FileId id;
    if (fs.identify_name(std::string(input), id) == 0 && id == display) {
      if (which != nullptr) {
        *which = input;
      }
      return CODE_SHARING_VIOLATION;
    }
  }
  return 0;
}

TextWriter& FileTable::open_output(int number, std::string_view name, Location where,
                                   std::span<const std::string_view> inputs) {
  const std::string path = checked_name(number, name, where);
  int handle = -1;
  int code = fs_.open_board_file(path, BoardOpen::write, handle);
  if (code == CODE_FILE_NOT_FOUND) {
    code = fs_.open_board_file(path, BoardOpen::create, handle);
  }
  check(code, where);
  TextWriter* result = nullptr;
  RunTimeError error{};
  const bool opened = guarded(
      [&] {
        with_memory(where, [&] {
          check(refusal_as_input(fs_, handle, inputs), where);
          // Runs on the nodes of one board rewrite the same display files; one writer at a
          // time keeps each file one run's output, not one run's lines over another's hole.
          check(fs_.lock_for_writing(handle), where);
          check(fs_.set_length(handle, 0), where);
          auto writer = std::make_unique<TextWriter>(fs_, handle);
          entries_.reserve(entries_.size() + 1);
          result = writer.get();
          entries_.push_back(Entry{number, nullptr, std::move(writer)});
        });
      },
      error);
  if (!opened) {
    fs_.close(handle);
    raise_again(error);
  }
  return *result;
}

void FileTable::refuse_untrusted_input(std::string_view name, Location where) {
  int handle = -1;
  const int code = fs_.open_board_file(copy_line(name, where), BoardOpen::read, handle);
  if (code == 0) {
    check(fs_.close(handle), where);
  } else if (code == CODE_LINK_REFUSED || code == CODE_NOT_A_FILE) {
    check(code, where);
  }
}

TextReader& FileTable::reader(int number, Location where) {
  const auto entry = find(number);
  if (entry == entries_.end()) {
    raise_error(ERROR_BAD_FILE_NUMBER, where);
  }
  if (!entry->input) {
    raise_error(ERROR_BAD_FILE_MODE, where);
  }
  return *entry->input;
}

TextWriter& FileTable::writer(int number, Location where) {
  const auto entry = find(number);
  if (entry == entries_.end()) {
    raise_error(ERROR_BAD_FILE_NUMBER, where);
  }
  if (!entry->output) {
    raise_error(ERROR_BAD_FILE_MODE, where);
  }
  return *entry->output;
}

void FileTable::close_file(int number, Location where) {
  const auto entry = find(number);
  if (entry == entries_.end()) {
    return;
  }
  const Entry closing = std::move(*entry);
  entries_.erase(entry);
  if (closing.output) {
    const int code = fs_.set_length(closing.output->handle_, closing.output->position_);
    if (code != 0) {
      fs_.close(closing.output->handle_);
      check(code, where);
    }
    check(fs_.close(closing.output->handle_), where);
  } else {
    check(fs_.close(closing.input->handle_), where);
  }
}

void FileTable::close_all_files() noexcept {
  RunTimeError error{};
  // When the file system fails, whatever is still open is closed when the process ends.
  guarded(
      [this] {
        while (!entries_.empty()) {
          close_file(entries_.back().number, UNREPORTED);
        }
      },
      error);
}

// ---- Lines and the console ----------------------------------------------------------

bool lines_equal(std::string_view a, std::string_view b) {
  return a == b;
}

std::string copy_line(std::string_view line, Location where) {
  return with_memory(where, [line] { return std::string(line); });
}

#if defined(QUORLITH_FAR_LINES)
bool lines_equal(FarText a, std::string_view b) {
  return far_equals(a, b);
}

FarLine copy_line(FarText line, Location where) {
  FarLine copy;
  if (!copy.assign(line)) {
    raise_shortage(where);
  }
  return copy;
}
#endif

void write_console_line(Console& console, std::string_view text) {
  console.write_line(text);
}

}  // namespace quorlith
