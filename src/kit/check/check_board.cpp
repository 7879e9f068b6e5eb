#include "kit/check/check_board.h"

#include <algorithm>
#include <array>
#include <new>

#include "board/board.h"
#include "board/text_format.h"
#include "runtime/run_time_error.h"
#include "runtime/text_files.h"

namespace quorlith {

namespace {

// The file system as the reader sees it, watching the bytes it reads for the first 0x1A,
// where the reader's data ends: the line it stands on and its offset.
class EndOfTextWatch : public FileSystem {
 public:
  explicit EndOfTextWatch(FileSystem& fs) : fs_(fs) {}
  bool seen = false;
  std::uint64_t offset = 0;    // of the 0x1A, once seen
  std::size_t line_ends = 0;   // carriage returns before it
  std::uint64_t position = 0;  // the watched handle's read position

  int open_read(const std::string& name, int& handle) override {
    return fs_.open_read(name, handle);
  }
  int open_write(const std::string& name, int& handle) override {
    return fs_.open_write(name, handle);
  }
  int create(const std::string& name, int& handle) override { return fs_.create(name, handle); }
  // The reader opens the board's files as a run does, with every refusal of a run's open.
  int open_board_file(const std::string& name, BoardOpen how, int& handle) override {
    return fs_.open_board_file(name, how, handle);
  }
  int read(int handle, unsigned char* buffer, std::size_t size, std::size_t& got) override {
    const int code = fs_.read(handle, buffer, size, got);
    for (std::size_t i = 0; code == 0 && !seen && i < got; ++i) {
      if (buffer[i] == END_OF_TEXT) {
        seen = true;
        offset = position + i;
      } else if (buffer[i] == CR) {
        ++line_ends;
      }
    }
    position += code == 0 ? got : 0;
    return code;
  }
  int write(int handle, const unsigned char* data, std::size_t size, std::size_t& put) override {
    return fs_.write(handle, data, size, put);
  }
  int seek(int handle, std::uint64_t to) override {
    position = to;
    return fs_.seek(handle, to);
  }
  int set_length(int handle, std::uint64_t length) override {
    return fs_.set_length(handle, length);
  }
  int close(int handle) override { return fs_.close(handle); }
  int lock_for_writing(int handle) override { return fs_.lock_for_writing(handle); }
  int identify_handle(int handle, FileId& id) override { return fs_.identify_handle(handle, id); }
  int identify_name(const std::string& name, FileId& id) override {
    return fs_.identify_name(name, id);
  }

 private:
  FileSystem& fs_;
};

// The bytes after the 0x1A at `offset`, read a block at a time and never more than
// MOST_BYTES_AFTER_END of them.
void look_after_end(FileSystem& fs, const std::string& name, std::uint64_t offset,
                    BoardFile& file) {
  int handle = -1;
  if (fs.open_board_file(name, BoardOpen::read, handle) != 0) {
    return;
  }
  std::array<unsigned char, READ_BLOCK_SIZE * 32> block{};
  if (fs.seek(handle, offset + 1) == 0) {
    for (;;) {
      std::size_t got = 0;
      if (fs.read(handle, block.data(), block.size(), got) != 0 || got == 0) {
        break;
      }
      for (std::size_t i = 0; i < got; ++i) {
        const unsigned char byte = block[i];
        file.text_after_end = file.text_after_end || (byte != END_OF_TEXT && byte != CR &&
                                                      byte != LF && byte != ' ' && byte != '\t');
      }
      file.bytes_after_end += got;
      if (file.bytes_after_end >= MOST_BYTES_AFTER_END) {
        file.more_after_end = file.bytes_after_end > MOST_BYTES_AFTER_END;
        if (!file.more_after_end) {
          unsigned char one = 0;
          file.more_after_end = fs.read(handle, &one, 1, got) == 0 && got == 1;
        }
        file.bytes_after_end = MOST_BYTES_AFTER_END;
        break;
      }
    }
  }
  fs.close(handle);
}

// The file layer turns a failed allocation into the program's error 7, and nothing on a board
// makes the program run short of memory: that error is the check's own shortage, not a
// finding about the board, so it leaves the check as the shortage it is.
std::uint32_t check_own_shortage(const RunTimeError& error) {
  if (error.number == ERROR_OUT_OF_MEMORY) {
    throw std::bad_alloc();
  }
  return error.number;
}

}  // namespace

BoardFile read_board_file(FileSystem& fs, std::string_view name, std::size_t most_lines,
                          std::size_t kept_lines, const LineVisitor& visit) {
  BoardFile file;
  EndOfTextWatch watch(fs);
  FileTable files(watch);
  TextReader* reader = nullptr;
  try {
    reader = &files.open_input(1, name, UNREPORTED);
  } catch (const RunTimeError& error) {
    file.open_error = check_own_shortage(error);
    return file;
  }
  try {
    while (file.line_count < most_lines) {
      std::string line = reader->read_line(UNREPORTED);
      const std::size_t index = file.line_count++;
      const bool go_on = !visit || visit(index, line);
      if (index < kept_lines) {
        file.lines.push_back(std::move(line));
      }
      if (!go_on) {
        break;
      }
    }
  } catch (const RunTimeError& error) {
    file.end_error = check_own_shortage(error);
  }
  files.close_all_files();
  if (file.end_error == ERROR_READ_PAST_END && watch.seen) {
    file.end_of_text_line = watch.line_ends + 1;
    look_after_end(fs, std::string(name), watch.offset, file);
  }
  return file;
}

std::size_t working_entries(const FortuneFile& fortunes) {
  // Past 2^24 an entry number is no longer a single of its own, and no scan reaches it. The
  // entries that can be shown are the first ones: all but the last two are closed.
  const auto countable = static_cast<std::uint64_t>(LAST_COUNTABLE_ENTRY);
  std::uint64_t entries = std::min(fortunes.layout.separators(), countable);
  while (entries > 0 &&
         !fortunes.layout.stop_of(single_of_whole(static_cast<std::int32_t>(entries))).closed) {
    --entries;
  }
  return static_cast<std::size_t>(entries);
}

}  // namespace quorlith
