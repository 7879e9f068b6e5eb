// A file is mended in memory, then replaced without a moment in which its name is missing or
// half written: its original and its mended bytes go to two new temporary files beside it,
// each given the file's permissions; the original's is renamed to NAME.orig, which must not
// exist yet, and the mended one over NAME. Any failure removes what the mend made, so the
// board is either as it was or mended, with the original beside it.
//
// The count line is set after the text is mended, from the check run over the mended bytes,
// so that it agrees with what the program will read.
#include "kit/check/check_fix.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include "board/board.h"
#include "kit/check/check_board.h"
#include "kit/check/check_phrases.h"
#include "kit/check/directory_check.h"
#include "kit/common/cp437_cleaning.h"
#include "kit/common/report_text.h"
#include "kit/common/separator_lines.h"
#include "kit/import/fortune_import.h"
#include "kit/import/strfile_index.h"
#include "runtime/text_files.h"

namespace quorlith {
namespace {

constexpr std::string_view LINE_END = "\r\n";
// The collection that an index copied as the fortune file indexes: FILE.dat belongs to FILE.
constexpr std::string_view INDEXED_COLLECTION = "fortunes";
constexpr std::size_t WRITE_BLOCK = 65536;

// ---- Reading and writing through the seam

// All bytes of `name`, up to MOST_MENDED_BYTES; returns 0 or the DOS extended error code,
// with `too_large` set when the file is longer.
int read_input(FileSystem& fs, const std::string& name, std::string& bytes, bool& too_large) {
  int handle = -1;
  if (const int code = fs.open_read(name, handle); code != 0) {
    return code;
  }
  std::string block(WRITE_BLOCK, '\0');
  int code = 0;
  for (;;) {
    std::size_t got = 0;
    code = fs.read(handle, reinterpret_cast<unsigned char*>(block.data()), block.size(), got);
    if (code != 0 || got == 0) {
      break;
    }
    if (bytes.size() + got > MOST_MENDED_BYTES) {
      too_large = true;
      break;
    }
    bytes.append(block.data(), got);
  }
  fs.close(handle);
  return code;
}

// Writes `bytes` whole; returns 0 or the run-time error number, 61 for a short write.
std::uint32_t write_all(FileSystem& fs, int handle, std::string_view bytes) {
  while (!bytes.empty()) {
    const std::string_view block = bytes.substr(0, WRITE_BLOCK);
    std::size_t put = 0;
    if (const int code = fs.write(handle, reinterpret_cast<const unsigned char*>(block.data()),
                                  block.size(), put);
        code != 0) {
      return error_number_for_code(code);
    }
    if (put < block.size()) {
      return ERROR_DISK_FULL;
    }
    bytes.remove_prefix(block.size());
  }
  return 0;
}

// A new file beside `name` with its permissions and `bytes`; returns what failed, or "" with
// the new file's name in `made`.
std::string write_beside(KitPlatform& platform, const std::string& name, std::string_view bytes,
                         std::string& made) {
  int handle = -1;
  if (const int code = platform.directory.create_new(name, handle, made); code != 0) {
    made.clear();
    return "no new file can be made beside it: " + error_phrase(error_number_for_code(code));
  }
  std::uint32_t error = 0;
  if (const int code = platform.directory.copy_access(name, handle); code != 0) {
    error = error_number_for_code(code);
  }
  if (error == 0) {
    error = write_all(platform.files, handle, bytes);
  }
  if (const int closed = platform.files.close(handle); error == 0 && closed != 0) {
    error = error_number_for_code(closed);
  }
  if (error != 0) {
    platform.directory.remove_file(made);
    made.clear();
    return "the mended file cannot be written: " + error_phrase(error);
  }
  return {};
}

// Replaces `name` by `mended`, keeping `original` as NAME.orig; returns what failed, or "".
std::string replace_file(KitPlatform& platform, const std::string& name, std::string_view original,
                         std::string_view mended) {
  const std::string kept = name + std::string(ORIGINAL_SUFFIX);
  std::string original_copy;
  std::string mended_copy;
  std::string failure = write_beside(platform, name, original, original_copy);
  if (failure.empty()) {
    failure = write_beside(platform, name, mended, mended_copy);
  }
  if (failure.empty()) {
    if (const int code = platform.directory.rename_file(original_copy, kept, false); code != 0) {
      failure = code == CODE_FILE_EXISTS
                    ? kept + " exists already; move it away to mend the file again"
                    : "the original cannot be kept as " + kept + ": " +
                          error_phrase(error_number_for_code(code));
    } else {
      original_copy.clear();
      if (const int renamed = platform.directory.rename_file(mended_copy, name, true);
          renamed != 0) {
        failure = "it cannot be replaced: " + error_phrase(error_number_for_code(renamed));
        platform.directory.remove_file(kept);
      } else {
        mended_copy.clear();
      }
    }
  }
  for (const std::string& left : {original_copy, mended_copy}) {
    if (!left.empty()) {
      platform.directory.remove_file(left);
    }
  }
  return failure;
}

// ---- The board as it will read once mended

// The file system with the bytes of one input file replaced by `bytes`, for the check to
// read as the program would read the mended file. Everything else goes to the file system
// beneath, which the check only reads and probes.
class MendedInput : public FileSystem {
 public:
  MendedInput(FileSystem& fs, std::string name, std::string_view bytes)
      : fs_(fs), name_(std::move(name)), bytes_(bytes) {}

  int open_read(const std::string& name, int& handle) override {
    if (name != name_) {
      return fs_.open_read(name, handle);
    }
    handle = OWN_HANDLES + next_++;
    positions_.emplace_back(handle, 0);
    return 0;
  }
  int open_write(const std::string& name, int& handle) override {
    return name == name_ ? CODE_ACCESS_DENIED : fs_.open_write(name, handle);
  }
  int create(const std::string& name, int& handle) override {
    return name == name_ ? CODE_ACCESS_DENIED : fs_.create(name, handle);
  }
  int read(int handle, unsigned char* buffer, std::size_t size, std::size_t& got) override {
    std::uint64_t* position = position_of(handle);
    if (position == nullptr) {
      return fs_.read(handle, buffer, size, got);
    }
    const std::size_t at =
        static_cast<std::size_t>(std::min<std::uint64_t>(*position, bytes_.size()));
    got = std::min(size, bytes_.size() - at);
    std::copy_n(bytes_.data() + at, got, buffer);
    *position = at + got;
    return 0;
  }
  int write(int handle, const unsigned char* data, std::size_t size, std::size_t& put) override {
    return position_of(handle) != nullptr ? CODE_ACCESS_DENIED : fs_.write(handle, data, size, put);
  }
  int seek(int handle, std::uint64_t offset) override {
    std::uint64_t* position = position_of(handle);
    if (position == nullptr) {
      return fs_.seek(handle, offset);
    }
    *position = offset;
    return 0;
  }
  int set_length(int handle, std::uint64_t length) override {
    return position_of(handle) != nullptr ? CODE_ACCESS_DENIED : fs_.set_length(handle, length);
  }
  int close(int handle) override {
    const auto own = std::find_if(positions_.begin(), positions_.end(),
                                  [handle](const auto& open) { return open.first == handle; });
    if (own == positions_.end()) {
      return fs_.close(handle);
    }
    positions_.erase(own);
    return 0;
  }
  int lock_for_writing(int handle) override {
    return position_of(handle) != nullptr ? CODE_ACCESS_DENIED : fs_.lock_for_writing(handle);
  }
  int identify_handle(int handle, FileId& id) override {
    return position_of(handle) != nullptr ? fs_.identify_name(name_, id)
                                          : fs_.identify_handle(handle, id);
  }
  int identify_name(const std::string& name, FileId& id) override {
    return fs_.identify_name(name, id);
  }
  int look_up_name(const std::string& name, NameFacts& facts) override {
    return fs_.look_up_name(name, facts);
  }
  int may_create(const std::string& name) override { return fs_.may_create(name); }

 private:
  // Far above the handles a real file system gives, so the two never meet.
  static constexpr int OWN_HANDLES = 0x3FFF0000;

  std::uint64_t* position_of(int handle) {
    for (auto& [own, position] : positions_) {
      if (own == handle) {
        return &position;
      }
    }
    return nullptr;
  }

  FileSystem& fs_;
  std::string name_;
  std::string_view bytes_;
  std::vector<std::pair<int, std::uint64_t>> positions_;
  int next_ = 0;
};

bool is_count_kind(Kind kind) {
  switch (kind) {
    case Kind::count_too_large:
    case Kind::count_empty:
    case Kind::count_not_a_number:
    case Kind::count_reads_as_zero:
    case Kind::count_negative:
    case Kind::count_not_whole:
    case Kind::count_differs_from_entries:
    case Kind::entries_never_drawn:
      return true;
    case Kind::cannot_open:
    case Kind::cannot_open_for_writing:
    case Kind::line_feeds:
    case Kind::hidden_by_end_of_text:
    case Kind::separator_look_alike:
    case Kind::byte_order_mark:
    case Kind::utf8_text:
    case Kind::input_not_a_file:
    case Kind::cannot_create:
    case Kind::display_is_input:
    case Kind::display_is_link:
    case Kind::display_not_a_file:
    case Kind::no_run_mode_line:
    case Kind::run_mode_too_large:
    case Kind::run_mode_out_of_range:
    case Kind::run_mode_writes_nothing:
    case Kind::run_mode_not_whole:
    case Kind::run_mode_written_oddly:
    case Kind::configuration_line_short:
    case Kind::header_too_wide:
    case Kind::frame_too_wide:
    case Kind::no_count_line:
    case Kind::skipped_line_is_separator:
    case Kind::entry_not_closed:
    case Kind::reading_stops:
    case Kind::unix_separators:
    case Kind::unix_fortune_file:
    case Kind::unix_collection_too_long:
    case Kind::strfile_index:
    case Kind::entry_too_tall:
    case Kind::entry_without_text:
    case Kind::entry_line_too_wide:
    case Kind::template_line_too_wide:
    case Kind::template_not_ended:
    case Kind::template_reading_stops:
    case Kind::link_refused:
    case Kind::display_not_identified:
    case Kind::directory_open_to_others:
      return false;
  }
  return false;
}

// The entries that the fortune file in `fs` can show, as the check counts them.
std::size_t entries_in(FileSystem& fs) {
  FortuneOutline outline;
  const BoardFile file = read_board_file(fs, FORTUNE_FILE, ALL_LINES, 1,
                                         [&outline](std::size_t index, const std::string& line) {
                                           if (index > 0 && is_separator(line)) {
                                             outline.see_separator(index);
                                           }
                                           return true;
                                         });
  outline.end(file.line_count);
  return working_entries(FortuneFile{file, outline});
}

// The number that the count line of the fortune file `bytes` must be for no draw to fail, if
// it is not already; none when no entry can be shown.
std::optional<std::size_t> mended_count(FileSystem& fs, std::string_view bytes) {
  MendedInput mended(fs, std::string(FORTUNE_FILE), bytes);
  for (const Finding& finding : check_directory(mended)) {
    if (finding.file == FORTUNE_FILE && finding.line == 1 && is_count_kind(finding.kind) &&
        (!finding.failing.empty() || finding.kind == Kind::count_too_large)) {
      const std::size_t entries = entries_in(mended);
      return entries > 0 ? std::optional<std::size_t>(entries) : std::nullopt;
    }
  }
  return std::nullopt;
}

// `bytes` with its first line, the count line, made `count`.
std::string with_count(std::string_view bytes, std::size_t count, std::string& old) {
  const std::size_t end = std::min(bytes.find_first_of("\r\x1A"), bytes.size());
  old = std::string(bytes.substr(0, end));
  return std::to_string(count) + std::string(bytes.substr(end));
}

// ---- The import of a collection

class LinesInBytes : public FortuneLines {
 public:
  std::uint32_t put(std::string_view line) override {
    bytes.append(line).append(LINE_END);
    return 0;
  }
  std::string bytes;
};

// The fortune file that quorlith-import makes of `collection` with its default options, and
// the sentence on it; empty bytes when it makes none.
std::pair<std::string, std::string> imported(std::string_view collection, std::string_view label,
                                             bool rot13) {
  LinesInBytes lines;
  FortuneImport import(ImportOptions{}, lines);
  import.start_source(label, rot13);
  const bool whole = import.take(collection) && import.end_source() && import.finish();
  const ImportResult& result = import.result();
  if (!whole) {
    return {{},
            import.stopped() == ImportStop::line_too_long
                ? "a line of it is longer than " + grouped(MAX_LINE_LENGTH) + " bytes"
                : "it holds a NUL byte, which no text file does"};
  }
  if (result.written == 0) {
    return {{}, "the import leaves none of its entries, since none fits a caller's screen"};
  }
  const std::size_t left_out = result.read - result.written;
  std::string sentence = "with " + count_of(result.written, "entry", "entries");
  if (left_out > 0) {
    sentence += " (" + grouped(left_out) + " left out as the import leaves them out)";
  }
  return {std::to_string(result.written) + std::string(LINE_END) + lines.bytes, sentence};
}

// ---- The files

struct Mend {
  std::string bytes;  // the mended file; empty when nothing is to change
  std::string what;   // the changes in words, or why the file is not mended
};

std::string text_changes(const TextMending& done) {
  std::vector<std::string> pieces;
  if (done.byte_order_mark) {
    pieces.emplace_back("the byte order mark removed");
  }
  if (done.line_feeds > 0) {
    pieces.push_back(count_of(done.line_feeds, "LF-only line end", "LF-only line ends") +
                     " made CR LF");
  }
  if (done.utf8_lines > 0) {
    pieces.push_back(count_of(done.utf8_lines, "line", "lines") +
                     " of UTF-8 text written in CP437");
  }
  std::string text;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    text += (i == 0 ? "" : i + 1 == pieces.size() ? " and " : ", ") + pieces[i];
  }
  return text;
}

Mend mend_fortune_file(KitPlatform& platform, const std::string& bytes) {
  if (is_unix_collection(bytes)) {
    auto [made, sentence] = imported(bytes, FORTUNE_FILE, false);
    return made.empty() ? Mend{{}, "it is a Unix fortune collection, but " + sentence}
                        : Mend{made,
                               "made again by the import from the Unix fortune collection "
                               "it held, " +
                                   sentence};
  }
  if (is_collection_index(bytes)) {
    const std::string collection(INDEXED_COLLECTION);
    NameFacts facts;
    std::string source;
    bool too_large = false;
    if (platform.files.look_up_name(collection, facts) != 0 ||
        facts.kind != NameKind::regular_file ||
        read_input(platform.files, collection, source, too_large) != 0 || too_large) {
      return {{},
              "it is the index of a Unix fortune collection, not the collection; make the "
              "fortune file from the collection with quorlith-import"};
    }
    auto [made, sentence] = imported(source, collection, index_says_rotated(bytes));
    return made.empty()
               ? Mend{{},
                      "it is the index of the collection \"" + collection + "\", but " + sentence}
               : Mend{made, "made again by the import from the collection \"" + collection +
                                "\" that it was the index of, " + sentence};
  }
  TextMending done;
  std::string mended = mend_text(bytes, done);
  std::string changes = text_changes(done);
  if (const auto count = mended_count(platform.files, mended)) {
    std::string old;
    mended = with_count(mended, *count, old);
    changes += (changes.empty() ? "" : " and ") + std::string("the count line set from ") +
               quoted(old) + " to " + grouped(*count) + ", the number of entries";
  }
  return changes.empty() ? Mend{} : Mend{mended, changes};
}

Mend mend_file(KitPlatform& platform, const std::string& name, const std::string& bytes) {
  if (name == FORTUNE_FILE) {
    return mend_fortune_file(platform, bytes);
  }
  TextMending done;
  std::string mended = mend_text(bytes, done);
  return mended == bytes ? Mend{} : Mend{std::move(mended), text_changes(done)};
}

// The line for `name`, or "" when it needs none.
std::string fix_file(KitPlatform& platform, const std::string& name) {
  const auto not_mended = [&name](const std::string& why) {
    return name + ": Not mended by --fix: " + why + ".";
  };
  NameFacts facts;
  if (const int code = platform.files.look_up_name(name, facts); code == FAILED_WITHOUT_CODE) {
    // A file system that cannot tell kinds apart: every name that opens is taken for a file.
    // Nothing is written through the name even so, since the mend only creates and renames.
    facts.kind = NameKind::regular_file;
  } else if (code != 0) {
    return not_mended("what the name is cannot be told: " +
                      error_phrase(error_number_for_code(code)));
  }
  if (facts.kind == NameKind::symbolic_link) {
    return not_mended(
        "it is a symbolic link, which --fix does not follow; mend the file it leads to");
  }
  if (facts.kind != NameKind::regular_file) {
    return {};  // missing, or a FIFO or device, which the check's findings name
  }
  std::string bytes;
  bool too_large = false;
  if (const int code = read_input(platform.files, name, bytes, too_large); code != 0) {
    return not_mended("it cannot be read: " + error_phrase(error_number_for_code(code)));
  }
  if (too_large) {
    return not_mended("it is larger than " + grouped(MOST_MENDED_BYTES) +
                      " bytes, more than --fix takes into memory");
  }
  const Mend mend = mend_file(platform, name, bytes);
  if (mend.bytes.empty()) {
    return mend.what.empty() ? std::string() : not_mended(mend.what);
  }
  if (const std::string failure = replace_file(platform, name, bytes, mend.bytes);
      !failure.empty()) {
    return not_mended(failure);
  }
  return name + ": Mended by --fix: " + mend.what + "; the original is kept as " + name +
         std::string(ORIGINAL_SUFFIX) + ".";
}

}  // namespace

std::vector<std::string> fix_board(KitPlatform& platform) {
  std::vector<bool> has_findings(INPUT_FILES.size(), false);
  for (const Finding& finding : check_directory(platform.files)) {
    for (std::size_t i = 0; i < INPUT_FILES.size(); ++i) {
      has_findings[i] = has_findings[i] || finding.file == INPUT_FILES[i];
    }
  }
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < INPUT_FILES.size(); ++i) {
    if (!has_findings[i]) {
      continue;
    }
    if (std::string line = fix_file(platform, std::string(INPUT_FILES[i])); !line.empty()) {
      lines.push_back(std::move(line));
    }
  }
  return lines;
}

}  // namespace quorlith
