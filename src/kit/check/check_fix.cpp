// A file is read through the one handle it is opened by, mended in memory, then replaced
// without a moment in which its name is missing or half written: its original and its mended
// bytes go to two new temporary files beside it, each given the permissions (and, for root,
// the owner) that the handle told; the original's is renamed to the first free NAME.orig,
// NAME.orig.1, ..., and the mended one over NAME. Right before each rename the name must still
// hold the file read, unchanged, or the mend stops: an edit made meanwhile is never lost. Any
// failure removes what the mend made, so the board is either as it was or mended, with the
// original beside it.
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
#include "kit/common/board_input.h"
#include "kit/common/cp437_cleaning.h"
#include "kit/common/replaced_file.h"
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

// What --fix read of an input: its bytes, and the facts of the handle they came through.
struct Original {
  std::string bytes;
  FileFacts facts;
};

// Reads `name` whole, opened as a run opens a board file; returns why it cannot be, or "".
// A file larger than MOST_MENDED_BYTES is refused by its size before a byte is read, and one
// that grows past it while it is read stops there.
std::string read_original(KitPlatform& platform, const std::string& name, Original& original) {
  FileSystem& fs = platform.files;
  int handle = -1;
  if (const int code = open_input(fs, name, handle); code != 0) {
    const std::string refusal = refusal_text(fs, name, code);
    return !refusal.empty() ? refusal.substr(name.size() + 1)
                            : "it cannot be read: " + error_phrase(error_number_for_code(code));
  }
  std::string failure;
  if (const int code = platform.directory.describe_handle(handle, original.facts); code != 0) {
    failure = "it cannot be read: " + error_phrase(error_number_for_code(code));
  }
  std::string block(failure.empty() && original.facts.size <= MOST_MENDED_BYTES ? WRITE_BLOCK : 0,
                    '\0');
  while (!block.empty()) {
    std::size_t got = 0;
    if (const int code =
            fs.read(handle, reinterpret_cast<unsigned char*>(block.data()), block.size(), got);
        code != 0) {
      failure = "it cannot be read: " + error_phrase(error_number_for_code(code));
      break;
    }
    if (got == 0) {
      break;
    }
    if (original.bytes.size() + got > MOST_MENDED_BYTES) {
      original.facts.size = MOST_MENDED_BYTES + 1;
      break;
    }
    original.bytes.append(block.data(), got);
  }
  fs.close(handle);
  if (failure.empty() && original.facts.size > MOST_MENDED_BYTES) {
    failure = "it is larger than " + grouped(MOST_MENDED_BYTES) +
              " bytes, more than --fix takes into memory";
  }
  return failure;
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

// A new file beside `name` with `access` and `bytes`; returns what failed, or "" with the new
// file's name in `made`.
std::string write_beside(KitPlatform& platform, const std::string& name, const FileAccess& access,
                         std::string_view bytes, std::string& made) {
  int handle = -1;
  if (const int code = platform.directory.create_new(name, handle, made); code != 0) {
    made.clear();
    return "no new file can be made beside it: " + error_phrase(error_number_for_code(code));
  }
  std::uint32_t error = 0;
  if (const int code = platform.directory.give_access(handle, access); code != 0) {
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

// How many names NAME.orig, NAME.orig.1, ... a mend tries for the original before it gives up.
constexpr int MOST_KEPT_ORIGINALS = 1000;

// Renames `copy` to the first of NAME.orig, NAME.orig.1, ... that is free, never replacing
// one: each is an original that an earlier mend kept. Returns 0 with the name in `kept`, or
// the code of the rename that failed.
int keep_original(DirectoryCalls& directory, const std::string& name, const std::string& copy,
                  std::string& kept) {
  int code = CODE_FILE_EXISTS;
  for (int number = 0; number < MOST_KEPT_ORIGINALS && code == CODE_FILE_EXISTS; ++number) {
    kept = name + std::string(ORIGINAL_SUFFIX) + (number == 0 ? "" : "." + std::to_string(number));
    code = directory.rename_file(copy, kept, false);
  }
  return code;
}

// What became of a replacement.
struct Replacement {
  std::string failure;   // what failed, or ""
  bool changed = false;  // the name no longer held the file read, so nothing was replaced
  std::string kept;      // the name the original is kept as
  bool owner_left = false;
};

constexpr std::string_view CHANGED =
    "it changed while --fix worked on it, so nothing is replaced; run --fix again";

// Puts `mended_copy` in the place of `name` by swapping the two in one step, so that the file
// taken from the name is the very one checked: when it is not the file read, unchanged, the
// two are swapped back and nothing is replaced. The file read itself, not a copy, is kept
// under the next free NAME.orig, so that even a write through a handle another program held
// open on it is not lost. False when the file system cannot swap names, with nothing changed.
bool replace_by_exchange(KitPlatform& platform, const std::string& name, const Original& original,
                         std::string& mended_copy, Replacement& done) {
  DirectoryCalls& directory = platform.directory;
  const int code = directory.exchange_files(mended_copy, name);
  if (code == FAILED_WITHOUT_CODE) {
    return false;
  }
  if (code != 0) {
    done.failure = "it cannot be replaced: " + error_phrase(error_number_for_code(code));
    return true;
  }
  // `mended_copy` now names what stood at the name.
  const std::string taken = std::exchange(mended_copy, {});
  if (!still_the_file_read(directory, taken, original.facts)) {
    done.changed = true;
    done.failure = CHANGED;
  } else if (const int kept = keep_original(directory, name, taken, done.kept); kept != 0) {
    done.failure = "the original cannot be kept as " + done.kept + ": " +
                   error_phrase(error_number_for_code(kept));
  } else {
    return true;
  }
  if (directory.exchange_files(taken, name) == 0) {
    mended_copy = taken;  // the mended file again, to be removed
  }
  return true;
}

// Where names cannot be swapped: a copy of the original is kept under the next free
// NAME.orig, and the mended file renamed over the name, each only while the name still holds
// the file read.
void replace_by_rename(KitPlatform& platform, const std::string& name, const FileAccess& access,
                       const Original& original, std::string& mended_copy, Replacement& done) {
  std::string original_copy;
  done.failure = write_beside(platform, name, access, original.bytes, original_copy);
  const auto changed = [&] {
    done.changed = !still_the_file_read(platform.directory, name, original.facts);
    if (done.changed) {
      done.failure = CHANGED;
    }
    return done.changed;
  };
  if (done.failure.empty() && !changed()) {
    if (const int code = keep_original(platform.directory, name, original_copy, done.kept);
        code != 0) {
      done.failure = "the original cannot be kept as " + done.kept + ": " +
                     error_phrase(error_number_for_code(code));
    } else {
      original_copy.clear();
      if (changed()) {
        platform.directory.remove_file(done.kept);
      } else if (const int renamed = platform.directory.rename_file(mended_copy, name, true);
                 renamed != 0) {
        done.failure = "it cannot be replaced: " + error_phrase(error_number_for_code(renamed));
        platform.directory.remove_file(done.kept);
      } else {
        mended_copy.clear();
      }
    }
  }
  if (!original_copy.empty()) {
    platform.directory.remove_file(original_copy);
  }
}

// Replaces `name` by `mended`, keeping the original under the next free NAME.orig, only
// while the name still holds the file read.
Replacement replace_file(KitPlatform& platform, const std::string& name, const Original& original,
                         std::string_view mended) {
  Replacement done;
  const FileAccess access = access_for(platform.directory, name, original.facts,
                                       platform.process.runs_as_superuser(), done.owner_left);
  std::string mended_copy;
  done.failure = write_beside(platform, name, access, mended, mended_copy);
  if (done.failure.empty()) {
    if (!still_the_file_read(platform.directory, name, original.facts)) {
      done.changed = true;
      done.failure = CHANGED;
    } else if (!replace_by_exchange(platform, name, original, mended_copy, done)) {
      replace_by_rename(platform, name, access, original, mended_copy, done);
    }
  }
  if (!mended_copy.empty()) {
    platform.directory.remove_file(mended_copy);
  }
  return done;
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
    default:
      return false;
  }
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
    Original source;
    if (!read_original(platform, collection, source).empty()) {
      return {{},
              "it is the index of a Unix fortune collection, not the collection; make the "
              "fortune file from the collection with quorlith-import"};
    }
    auto [made, sentence] = imported(source.bytes, collection, index_says_rotated(bytes));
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

// The line for `name`, or "" when it needs none; `changed` is set when the file changed while
// it was mended.
std::string fix_file(KitPlatform& platform, const std::string& name, bool& changed) {
  const auto not_mended = [&name](std::string_view why) {
    return name + ": Not mended by --fix: " + std::string(why) + ".";
  };
  NameFacts facts;
  if (const int code = platform.files.look_up_name(name, facts); code == FAILED_WITHOUT_CODE) {
    // A file system that cannot tell kinds apart: the open decides what is read, and
    // nothing is written through the name even so, since the mend only creates and renames.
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
  Original original;
  if (const std::string failure = read_original(platform, name, original); !failure.empty()) {
    return not_mended(failure);
  }
  const Mend mend = mend_file(platform, name, original.bytes);
  if (mend.bytes.empty()) {
    return mend.what.empty() ? std::string() : not_mended(mend.what);
  }
  const Replacement done = replace_file(platform, name, original, mend.bytes);
  changed = changed || done.changed;
  if (!done.failure.empty()) {
    return not_mended(done.failure);
  }
  std::string line =
      name + ": Mended by --fix: " + mend.what + "; the original is kept as " + done.kept + ".";
  if (done.owner_left) {
    line += " " + owner_left_text(name, original.facts) + ".";
  }
  return line;
}

}  // namespace

FixReport fix_board(KitPlatform& platform) {
  std::vector<bool> has_findings(INPUT_FILES.size(), false);
  for (const Finding& finding : check_directory(platform.files)) {
    for (std::size_t i = 0; i < INPUT_FILES.size(); ++i) {
      has_findings[i] = has_findings[i] || finding.file == INPUT_FILES[i];
    }
  }
  FixReport report;
  for (std::size_t i = 0; i < INPUT_FILES.size(); ++i) {
    if (!has_findings[i]) {
      continue;
    }
    if (std::string line = fix_file(platform, std::string(INPUT_FILES[i]), report.changed);
        !line.empty()) {
      report.lines.push_back(std::move(line));
    }
  }
  return report;
}

}  // namespace quorlith
